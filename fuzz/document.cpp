// The document opened as the window and lumo-cli open it (COpenDocument::open: the body and
// its style table in one pass, plain or gzip-compressed), then what the window does with a
// document that opened: fill the word lists, write the RTF view in a display mode and search.
// The input's last byte chooses the display mode.
#include "document/Commands.h"
#include "document/OpenDocument.h"
#include "document/RtfTraversal.h"
#include "document/XmlTree.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/Gzip.h"
#include "fuzz/MemoryBound.h"
#include "fuzz/SmallLexicon.h"
#include "morphology/Dict.h"
#include "morphology/Popuni.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

const CPopuni* lexicon = nullptr;

// Writes the view in the mode picked by the remainder of the byte: a document ending in '>' (62)
// gives 62 % 6 = 2, the lemma view. Then it checks that tree positions and view offsets map to
// each other within range.
void Render(COpenDocument& document, uint8_t mode, const std::string& word,
            const std::string& lemma) {
    switch (mode % 6) {
    case 1:
        document.render(CRtfTraversal::Mode::grey());
        break;
    case 2:
        document.render(CRtfTraversal::Mode::lemmas());
        break;
    case 3:
        document.render(CRtfTraversal::Mode::form(word));
        break;
    case 4:
        document.render(CRtfTraversal::Mode::lemma(lemma));
        break;
    case 5:
        // These spans are fixed, so on a short document they can lie beyond its text.
        document.render(CRtfTraversal::Mode::spans({{0, 40}, {60, 200}}));
        break;
    default:
        document.render();
        break;
    }
    const CRtfTraversal& writer = document.writer();
    const int32_t viewLength = static_cast<int32_t>(writer.rtf().size());
    for (const auto& [node, offset] : writer.viewPositions()) {
        if (offset < 0 || writer.viewOffsetOf(node) < 0) {
            fuzz::Finding("a written token has no view position");
        }
        (void)writer.treePositionAt(offset);
    }
    (void)writer.treePositionAt(-1);
    const auto& tokens = writer.viewPositions();
    // Samples neighbouring pairs, tokens 0 and 1, then 7 and 8, and so on. Writing the test as i +
    // 1 < size keeps an empty list from wrapping below zero.
    for (std::size_t i = 0; i + 1 < tokens.size(); i += 7) {
        const auto [first, end] =
            writer.viewSpan(tokens[i].first->position, tokens[i + 1].first->position + 1);
        // An empty span, with first equal to end, is accepted.
        if (first < 0 || end < first || end > viewLength) {
            fuzz::Finding("a span of tokens maps outside the view");
        }
    }
    (void)writer.treePositionAt(viewLength + 1);
}

} // namespace

// libFuzzer calls this once before the first input, so building the lexicon does not count towards
// any input's memory bound.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lexicon = &fuzz::SmallLexicon();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string path =
        fuzz::WriteInput("doc.xml", std::string_view(reinterpret_cast<const char*>(data), size));
    // A node and its token per byte of text at worst (a gzip-compressed input's text is what
    // it unpacks to), the dictionary, and the RTF view.
    const std::size_t textBytes = std::max(size, fuzz::Gunzip(path).size());
    // Made after the unpacked copy above is freed, so that copy is not counted. The check runs on
    // every return below, a refused document included. For 1000 bytes of text the limit is 512000
    // + 33554432 = 34066432 bytes.
    const fuzz::MemoryBound bound(textBytes, 512, int64_t{32} << 20);
    std::unique_ptr<COpenDocument> document;
    try {
        // A refused document is a normal outcome, and the catch also takes the classes derived
        // from xError. Any other exception escapes and ends the run as a crash.
        document = COpenDocument::open(path, *lexicon, fuzz::PathFor("view.rtf"));
    } catch (const CXmlTree::xError&) {
        return 0;
    }
    const Commands& commands = document->commands();
    const CDict& dict = document->dict();
    const CXmlTree& tree = document->tree();
    // Starts one below the first index and runs up to count() itself, so item() is also asked for
    // indexes outside the table: with 3 styles, -1 to 3.
    for (int32_t i = -1; i <= commands.count() && i < 64; ++i) {
        const StyleClass& style = commands.item(i);
        (void)style.htmlTag.equalsIgnoreCase(MyString("span"));
        (void)style.fontSize.trim(" \t");
    }

    std::vector<CDict::ListEntry> list;
    dict.listKnownForms(list);
    (void)dict.countKnownForms();
    std::vector<CDict::ListEntry> patterns;
    dict.listPatterns(patterns);
    (void)dict.countPatterns();
    // The fallback word lets the rendering and searches below run even when the document has no
    // known words.
    std::string word = list.empty() ? "dan" : list.front().key;
    std::string lemma = patterns.empty() ? "dan" : patterns.front().key;
    for (const auto& [form, entry] : dict.forms()) {
        (void)dict.formHasLemma(*dict.findForm(form), lemma);
        (void)dict.firstPattern(*dict.findForm(form));
    }

    // The view goes to this process's own work folder, so a write failure is reported rather than
    // tolerated. An empty input has no last byte and takes mode 0.
    try {
        Render(*document, size > 0 ? data[size - 1] : 0, word, lemma);
    } catch (const CRtfTraversal::WriteException&) {
        fuzz::Finding("the view file could not be written");
    }

    int found = 0;
    for (int32_t mode = 1; mode <= 3; ++mode) {
        const std::string& text = mode == 3 ? word : lemma;
        int32_t from = 0;
        for (int step = 0; step < 16; ++step) {
            const CXmlTree::CNode* node = tree.find(mode, from, text, step % 2 == 0);
            if (node == nullptr) {
                break;
            }
            if (node->position < from) {
                fuzz::Finding("a search went backwards");
            }
            // Moving one past the start of the match is enough to exclude it: after a word at 12
            // the next search begins at 13, so each step must advance.
            from = node->position + 1;
            ++found;
        }
    }
    // Follows the leaf chain to its end, without a cap, unlike the searches above.
    for (const CXmlTree::CNode* leaf = tree.firstLeaf(); leaf != nullptr;
         leaf = tree.nextLeaf(leaf)) {
        if (tree.firstChild(leaf) != nullptr) {
            fuzz::Finding("a leaf with children");
        }
    }
    (void)found;
    return 0;
}
