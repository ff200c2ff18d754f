/*
 * Turns a document tree into RTF text and remembers where each token lands in the text a reader
 * sees. A run calls begin(), then enter() and leave() for the nodes, then end(), which converts
 * the gathered ISO-8859-2 bytes to CP1250 and replaces the file. The output buffer and the view
 * counter must advance together: whatever adds visible text also adds to the counter. The lookups
 * at the bottom binary-search the positions of the last run, so they need tokens recorded in
 * document order and tree nodes that still exist.
 */
#include "document/RtfTraversal.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "document/Charsets.h"
#include "document/Commands.h"
#include "morphology/Dict.h"
#include "util/AtomicFile.h"
#include "util/ParseInteger.h"

const char* CRtfTraversal::WriteException::what() const noexcept {
    return "Privremena RTF datoteka se ne može zapisati (cannot write the RTF file).";
}

// Keeps only the addresses of the style table and the dictionary, so both must outlive the writer.
CRtfTraversal::CRtfTraversal(std::string file, const Commands& table, const CDict& dictionary)
    : fileName(std::move(file)), commands(&table), dict(&dictionary),
      toCp1250("ISO-8859-2", "CP1250") {}

void CRtfTraversal::render(const CXmlTree& document, const CDict& dictionary, Mode mode) {
    current = std::move(mode);
    run(document, dictionary);
}

bool CRtfTraversal::inHighlightedRun(int32_t position) {
    // Tokens come in document order, so the runs are walked once per render.
    const auto& runs = current.runs;
    // Runs are half-open. With runs [3, 8) and [12, 20), position 8 steps past the first run and
    // gives false, because the second begins at 12. The index never moves back within a run, so
    // positions must not decrease from call to call.
    while (nextRun < runs.size() && runs[nextRun].second <= position) {
        ++nextRun;
    }
    return nextRun < runs.size() && runs[nextRun].first <= position;
}

// Leaves the space owing instead of writing it: another control word may follow directly, but
// letters would be read as part of this one ("\qc" before "abc" would become "\qcabc").
void CRtfTraversal::control(const char* word) {
    output += word;
    needDelimiter = true;
}

void CRtfTraversal::controlSpaced(const char* word) {
    output += word;
    needDelimiter = false;
}

void CRtfTraversal::paragraph() {
    control("\\par\\li200\\ri200\\sb200\\sa100");
    ++viewCount;
}

void CRtfTraversal::word(std::string_view t, std::size_t from, std::size_t to) {
    // A word token is letters and digits only: nothing to escape, no line break to leave out.
    to = std::min(to, t.size());
    // An empty range returns before the delimiter is written, so a space still owed stays owed to
    // the next text.
    if (from >= to) {
        return;
    }
    if (needDelimiter) {
        output += ' ';
        needDelimiter = false;
    }
    output.append(t.data() + from, to - from);
    viewCount += static_cast<int32_t>(to - from);
}

void CRtfTraversal::text(std::string_view t, std::size_t from, std::size_t to) {
    to = std::min(to, t.size());
    if (from >= to) {
        return;
    }
    if (needDelimiter) {
        output += ' ';
        needDelimiter = false;
    }
    // Bytes are copied in runs; an escaped byte ends a run.
    const char* p = t.data();
    std::size_t run = from;
    std::size_t shown = to - from;
    for (std::size_t i = from; i < to; ++i) {
        const char c = p[i];
        if (c == '\\' || c == '{' || c == '}') {
            output.append(p + run, i - run);
            output += '\\';
            // The new run starts at the escaped byte itself, so the next append copies it after
            // the backslash. For "a{b" followed by a line feed, the output gets "a\{b" and the
            // line feed, while the view counter grows by 3.
            run = i;
        } else if (c == '\r' || c == '\n') {
            // RTF ignores raw line breaks; they are not part of the shown text.
            --shown;
        }
    }
    output.append(p + run, to - run);
    viewCount += static_cast<int32_t>(shown);
}

void CRtfTraversal::begin() {
    output.clear();
    positions.clear();
    if (tree) {
        positions.reserve(tree->nodeCount());
        output.reserve(tree->textBytes() + tree->textBytes() / 4 + 4096);
    }
    // The same writer runs many times. A run index left over from the last render would skip the
    // highlighted runs at the start of this one.
    viewCount = 0;
    endPosition = 0;
    nextRun = 0;
    needDelimiter = false;
    // The colour table holds greyColour and highlightColour.
    output += "{\\rtf1\\ansi\\deff0\\viewkind1 "
              "{\\colortbl ;\\red240\\green240\\blue240;\\red248\\green133\\blue136;}";
}

void CRtfTraversal::enter(const CXmlTree::CData& data) {
    if (data.type == CXmlTree::element) {
        if (data.styleNum != -1) {
            // Style numbers count from 1; any other number names no style.
            const StyleClass& style = commands->item(data.styleNum > 0 ? data.styleNum - 1 : -1);
            static const MyString span("span");
            static const MyString left("left");
            static const MyString center("center");
            static const MyString right("right");
            static const MyString justify("justify");
            // A span continues the current paragraph; an element with any other tag opens a new
            // one, before its alignment is written.
            if (!style.htmlTag.equalsIgnoreCase(span)) {
                paragraph();
            }
            if (style.align.equalsIgnoreCase(left)) {
                control("\\ql");
            } else if (style.align.equalsIgnoreCase(center)) {
                control("\\qc");
            } else if (style.align.equalsIgnoreCase(right)) {
                control("\\qr");
            } else if (style.align.equalsIgnoreCase(justify)) {
                control("\\qj");
            }
            // A size of "12" is written as \fs22. The space that follows is the delimiter, so none
            // is owed afterwards.
            const int64_t n =
                util::ParseLeading(style.fontSize.c_str(), util::Sign::None, 0, 1000000000).value;
            output += "\\fs";
            output += std::to_string(n + 10);
            output += ' ';
            // With no style table to consult, paragraphs are recognised by element name instead.
            needDelimiter = false;
        } else if (commands->count() == 0 && (data.text == "p" || data.text == "HEAD")) {
            paragraph();
        }
        return;
    }

    const CXmlTree::CNode* node = currentNode();
    if (node) {
        // Recorded before the token is written, so the offset is that of its first byte. The end
        // position is summed in 64 bits, where adding the text size cannot overflow.
        positions.emplace_back(node, viewCount);
        endPosition = std::max<int64_t>(endPosition, int64_t{node->position} +
                                                         static_cast<int64_t>(data.text.size()));
    }
    if (data.type == CXmlTree::knownWord && data.dictEntry) {
        knownWord(data, node);
        return;
    }
    const bool isWord = data.type == CXmlTree::unknownWord;
    if (current.kind == Mode::greyStopWords) {
        controlSpaced("\\cf1 ");
        isWord ? word(data.text) : text(data.text);
        controlSpaced("\\cf0 ");
    } else if (current.kind == Mode::highlightRuns && node && inHighlightedRun(node->position)) {
        control("\\highlight2");
        text(data.text);
        controlSpaced("\\highlight ");
    } else {
        isWord ? word(data.text) : text(data.text);
    }
}

// Writes a word that has a dictionary entry. Grey mode leaves it as plain text, since there only
// the other tokens are greyed.
void CRtfTraversal::knownWord(const CXmlTree::CData& data, const CXmlTree::CNode* node) {
    const std::string& form = data.dictEntry->first;
    bool highlight = false;
    switch (current.kind) {
    case Mode::markLemmas: {
        const std::string lemma = dict->firstPattern(*data.dictEntry);
        std::size_t k = 0;
        // Compares the dictionary form, not the text as written, so a capital letter in the
        // document does not end the match; the text's own length still bounds the cut. Form "kuće"
        // with a lemma beginning "kuća" gives k = 3: "kuć" is highlighted and "e" is not.
        while (k < data.text.size() && k < lemma.size() && k < form.size() && form[k] == lemma[k]) {
            ++k;
        }
        control("\\highlight2");
        word(data.text, 0, k);
        controlSpaced("\\highlight ");
        word(data.text, k);
        return;
    }
    case Mode::plain:
    case Mode::greyStopWords:
        break;
    case Mode::highlightForm:
        highlight = form == current.word;
        break;
    case Mode::highlightLemma:
        // A lemma pattern, as the lemma list gives it, marks the words its search finds.
        highlight = CDict::isPattern(current.word)
                        ? dict->formHasPattern(*data.dictEntry, current.word)
                        : dict->formHasLemma(*data.dictEntry, current.word);
        break;
    case Mode::highlightRuns:
        highlight = node && inHighlightedRun(node->position);
        break;
    }
    if (highlight) {
        control("\\highlight2");
        word(data.text);
        controlSpaced("\\highlight ");
    } else {
        word(data.text);
    }
}

// enter() opens no RTF group for an element, so there is nothing to close here; its alignment and
// size stay in force until a later element sets others.
void CRtfTraversal::leave(const CXmlTree::CData&) {}

void CRtfTraversal::end() {
    output += "\\par \\par \\par}";
    viewCount += 3;
    converted.clear();
    converted.reserve(output.size());
    DocumentCharsets::appendIsoToCp1250(output, toCp1250, converted);

    // The steps run in order and the first failure skips the rest. The converted bytes are already
    // stored by then, so rtf() returns the new text even when this throws.
    CAtomicFile out{std::filesystem::path(fileName)};
    if (!out.Open() || !out.Write(converted) || !out.Commit()) {
        throw WriteException(out.Error());
    }
}

int32_t CRtfTraversal::viewOffsetOf(const CXmlTree::CNode* node) const {
    if (!node) {
        return -1;
    }
    // Several nodes can share one tree position, so the search finds the first of them and the
    // loop picks the node by address.
    auto it = std::lower_bound(
        positions.begin(), positions.end(), node->position,
        [](const ViewPosition& p, int32_t position) { return p.first->position < position; });
    for (; it != positions.end() && it->first->position == node->position; ++it) {
        if (it->first == node) {
            return it->second;
        }
    }
    return -1;
}

int32_t CRtfTraversal::treePositionAt(int32_t viewOffset) const {
    // Offsets never decrease, but a token of line breaks alone shares its offset with the next
    // one; the earlier token then wins. With tokens at offsets 0, 5 and 6, offset 3 gives the
    // token at 5.
    auto it =
        std::lower_bound(positions.begin(), positions.end(), viewOffset,
                         [](const ViewPosition& p, int32_t offset) { return p.second < offset; });
    if (it == positions.end()) {
        return static_cast<int32_t>(std::min<int64_t>(endPosition, INT32_MAX));
    }
    return it->first->position;
}

std::pair<int32_t, int32_t> CRtfTraversal::viewSpan(int32_t from, int32_t to) const {
    const auto byPosition = [](const ViewPosition& p, int32_t position) {
        return p.first->position < position;
    };
    const auto first = std::lower_bound(positions.begin(), positions.end(), from, byPosition);
    // Searching on from the first match makes an empty or reversed range end where it starts,
    // which gives {-1, -1}.
    const auto end = std::lower_bound(first, positions.end(), to, byPosition);
    if (first == end) {
        return {-1, -1};
    }
    const ViewPosition& last = *(end - 1);
    // Raw line breaks of the last token are not shown.
    const std::string_view text = tree != nullptr ? tree->text(last.first) : std::string_view();
    // The end is the last token's offset plus its visible length, counted as text() counts it: a
    // token of CR, LF and two spaces at offset 7 ends at 9.
    const auto shown = static_cast<int32_t>(
        text.size() - static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
            return c == '\r' || c == '\n';
        })));
    return {first->second, last.second + shown};
}
