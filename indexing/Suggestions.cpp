#include "indexing/Suggestions.h"

#include "document/Commands.h"
#include "text/StringUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kHeadingWeight = 1.5;

bool IsWord(const CXmlTree::CData& data) {
    return data.type == CXmlTree::knownWord || data.type == CXmlTree::unknownWord;
}

bool IsToken(const CXmlTree& tree, const CXmlTree::CNode* node) {
    return tree.type(node) != CXmlTree::element;
}

// Punctuation no term spans: the run of words ends there.
bool EndsRun(char c) {
    return std::strchr(".!?;:()[]", c) != nullptr && c != '\0';
}

} // namespace

// Collects the runs of words of each paragraph and matches them as they end.
class CSuggestions::Walker : public CTreeTraversal {
public:
    Walker(const CTermIndex& termIndex, const Commands& styleTable, std::vector<Occurrence>& output)
        : index(termIndex), commands(styleTable), out(output) {}

protected:
    void begin() override {}
    void end() override { EndBlock(); }

    void enter(const CXmlTree::CData& data) override {
        if (data.type == CXmlTree::element) {
            if (!Inline(data)) {
                EndBlock();
                headings.push_back(Heading(data));
            }
            return;
        }
        const CXmlTree::CNode* node = currentNode();
        if (!blockFirst) {
            blockFirst = node;
        }
        blockLast = node;
        if (IsWord(data)) {
            runWords.push_back(node);
        } else if (!data.text.empty() && EndsRun(data.text[0])) {
            EndRun();
        }
    }

    void leave(const CXmlTree::CData& data) override {
        if (data.type == CXmlTree::element && !Inline(data)) {
            EndBlock();
            if (!headings.empty()) {
                headings.pop_back();
            }
        }
    }

private:
    struct Span {
        int32_t start;
        int32_t length;
        uint32_t node;
    };

    const StyleClass* Style(const CXmlTree::CData& data) const {
        return data.styleNum > 0 && data.styleNum <= commands.count()
                   ? &commands.item(data.styleNum - 1)
                   : nullptr;
    }
    bool Inline(const CXmlTree::CData& data) const {
        const StyleClass* style = Style(data);
        return style && std::strcmp(style->htmlTag.c_str(), "span") == 0;
    }
    bool Heading(const CXmlTree::CData& data) const {
        const StyleClass* style = Style(data);
        const char* tag = style ? style->htmlTag.c_str() : "";
        return (tag[0] == 'h' || tag[0] == 'H') && tag[1] >= '1' && tag[1] <= '6' && !tag[2];
    }

    // The keys of a document word, worked out once per distinct form (and capitalisation).
    const std::vector<uint32_t>& KeysOf(const CXmlTree::CNode* node) {
        const CXmlTree::CData data = tree->data(node);
        const CDict::FormEntry* entry = data.dictEntry;
        const std::string_view text = data.text;
        const bool capital =
            !text.empty() && CStringUtils::isoLower[static_cast<unsigned char>(text[0])] !=
                                 static_cast<unsigned char>(text[0]);
        const bool capitals = CTermIndex::InCapitals(text);
        auto& cache = formKeys[capitals ? 2 : capital ? 1 : 0];
        auto it = cache.find(entry);
        if (it != cache.end()) {
            return it->second;
        }
        std::vector<uint32_t> keys;
        auto add = [&keys](uint32_t key) {
            if (key != CTermIndex::noKey &&
                std::find(keys.begin(), keys.end(), key) == keys.end()) {
                keys.push_back(key);
            }
        };
        if (entry) {
            const bool lemmas =
                index.matchesLemmas() && !entry->second.unknown && !entry->second.lemmaRefs.empty();
            if (lemmas) {
                for (const CElemDict* lemma : entry->second.lemmaRefs) {
                    add(index.lemmaKey(lemma->text, false));
                    if (capital) {
                        add(index.lemmaKey(lemma->text, true));
                    }
                }
            } else {
                add(index.formKey(entry->first, false));
            }
            if (capitals) {
                add(index.formKey(entry->first, true));
            }
        }
        return cache.emplace(entry, std::move(keys)).first->second;
    }

    void EndBlock() {
        EndRun();
        for (std::size_t i = blockStart; i < out.size(); ++i) {
            out[i].blockFirst = blockFirst;
            out[i].blockLast = blockLast;
        }
        blockStart = out.size();
        blockFirst = nullptr;
        blockLast = nullptr;
    }

    void EndRun() {
        if (!runWords.empty()) {
            Match();
        }
        runWords.clear();
    }

    void Match() {
        const auto n = static_cast<int32_t>(runWords.size());
        runKeys.clear();
        for (const CXmlTree::CNode* node : runWords) {
            runKeys.push_back(&KeysOf(node));
        }
        spans.clear();
        for (int32_t i = 0; i < n; ++i) {
            frontier.assign(1, CTermIndex::root);
            for (int32_t j = i; j < n && j - i < index.longestTerm() && !frontier.empty(); ++j) {
                next.clear();
                for (const uint32_t node : frontier) {
                    for (const uint32_t key : *runKeys[static_cast<std::size_t>(j)]) {
                        const uint32_t child = index.next(node, key);
                        if (child != 0 &&
                            std::find(next.begin(), next.end(), child) == next.end()) {
                            next.push_back(child);
                        }
                    }
                }
                for (const uint32_t node : next) {
                    if (!index.termsAt(node).empty()) {
                        spans.push_back({i, j - i + 1, node});
                    }
                }
                frontier.swap(next);
            }
        }
        if (spans.empty()) {
            return;
        }
        // Longest first, then the earlier: an occurrence overlapping one already taken is
        // a shorter (or later) reading of the same words.
        std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
            if (a.length != b.length) {
                return a.length > b.length;
            }
            if (a.start != b.start) {
                return a.start < b.start;
            }
            return a.node < b.node;
        });
        taken.assign(static_cast<std::size_t>(n), false);
        const std::size_t firstNew = out.size();
        for (std::size_t s = 0; s < spans.size();) {
            std::size_t e = s;
            while (e < spans.size() && spans[e].start == spans[s].start &&
                   spans[e].length == spans[s].length) {
                ++e;
            }
            const Span& span = spans[s];
            const auto from = taken.begin() + span.start;
            if (std::find(from, from + span.length, true) == from + span.length) {
                std::fill(from, from + span.length, true);
                Emit(s, e);
            }
            s = e;
        }
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(firstNew), out.end(),
                  [](const Occurrence& a, const Occurrence& b) {
                      return a.position != b.position ? a.position < b.position
                                                      : a.descriptor < b.descriptor;
                  });
    }

    // One occurrence per descriptor for the spans [s, e), which cover the same words.
    void Emit(std::size_t s, std::size_t e) {
        const Span& span = spans[s];
        const CXmlTree::CNode* first = runWords[static_cast<std::size_t>(span.start)];
        const CXmlTree::CNode* last =
            runWords[static_cast<std::size_t>(span.start + span.length - 1)];
        const std::size_t before = out.size();
        for (std::size_t k = s; k < e; ++k) {
            for (const int32_t term : index.termsAt(spans[k].node)) {
                const int32_t descriptor = index.terms()[static_cast<std::size_t>(term)].descriptor;
                const bool seen =
                    std::any_of(out.begin() + static_cast<std::ptrdiff_t>(before), out.end(),
                                [&](const Occurrence& o) { return o.descriptor == descriptor; });
                if (seen) {
                    continue;
                }
                Occurrence o;
                o.descriptor = descriptor;
                o.term = term;
                o.position = first->position;
                o.endPosition = last->position + static_cast<int32_t>(tree->text(last).size());
                o.words = span.length;
                o.heading = !headings.empty() && headings.back();
                o.first = first;
                o.tree = tree;
                o.last = last;
                out.push_back(o);
            }
        }
    }

    const CTermIndex& index;
    const Commands& commands;
    std::vector<Occurrence>& out;
    std::vector<bool> headings;                   // of the open paragraph-level elements
    std::vector<const CXmlTree::CNode*> runWords; // the run being collected
    const CXmlTree::CNode* blockFirst = nullptr;
    const CXmlTree::CNode* blockLast = nullptr;
    std::size_t blockStart = 0;
    // form -> keys, of a word in small letters, capitalised, in capitals
    std::unordered_map<const CDict::FormEntry*, std::vector<uint32_t>> formKeys[3];
    std::vector<const std::vector<uint32_t>*> runKeys;
    std::vector<Span> spans;
    std::vector<uint32_t> frontier;
    std::vector<uint32_t> next;
    std::vector<bool> taken;
};

CSuggestions::CSuggestions(const CTermIndex& index, const CXmlTree& tree,
                           const Commands& commands) {
    CDict unused; // the walk reads only the tree
    Walker walker(index, commands, found);
    walker.run(tree, unused);

    struct Sum {
        int32_t count = 0;
        double weight = 0;
        int32_t firstPosition = 0;
    };
    std::unordered_map<int32_t, Sum> sums;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Occurrence& o = found[i];
        byDescriptor[o.descriptor].push_back(static_cast<int32_t>(i));
        Sum& sum = sums[o.descriptor];
        if (sum.count++ == 0) {
            sum.firstPosition = o.position;
        }
        sum.weight += index.terms()[static_cast<std::size_t>(o.term)].weight *
                      (o.heading ? kHeadingWeight : 1.0);
    }
    ranked.reserve(sums.size());
    for (const auto& [id, sum] : sums) {
        Candidate c;
        c.id = id;
        c.count = sum.count;
        c.score = sum.weight / sum.count * (1.0 + std::log(static_cast<double>(sum.count)));
        c.firstPosition = sum.firstPosition;
        ranked.push_back(c);
    }
    std::sort(ranked.begin(), ranked.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) {
            return a.score > b.score;
        }
        if (a.firstPosition != b.firstPosition) {
            return a.firstPosition < b.firstPosition;
        }
        return a.id < b.id;
    });
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        rankOf.emplace(ranked[i].id, static_cast<int32_t>(i));
    }
}

std::vector<const CSuggestions::Occurrence*> CSuggestions::occurrencesOf(int32_t descriptor) const {
    std::vector<const Occurrence*> list;
    const auto it = byDescriptor.find(descriptor);
    if (it != byDescriptor.end()) {
        for (const int32_t i : it->second) {
            list.push_back(&found[static_cast<std::size_t>(i)]);
        }
    }
    return list;
}

const CSuggestions::Candidate* CSuggestions::candidate(int32_t descriptor) const {
    const auto it = rankOf.find(descriptor);
    return it == rankOf.end() ? nullptr : &ranked[static_cast<std::size_t>(it->second)];
}

int32_t CSuggestions::rank(int32_t descriptor) const {
    const auto it = rankOf.find(descriptor);
    return it == rankOf.end() ? 0 : it->second + 1;
}

CSuggestions::Concordance CSuggestions::concordance(const Occurrence& occurrence, int32_t chars) {
    Concordance c;
    const CXmlTree& tree = *occurrence.tree;
    auto append = [&tree](std::string& to, const CXmlTree::CNode* node) {
        for (const char ch : tree.text(node)) {
            to += ch == '\n' || ch == '\r' || ch == '\t' ? ' ' : ch;
        }
    };
    const CXmlTree::CNode* node = occurrence.blockFirst ? occurrence.blockFirst : occurrence.first;
    for (; node && node != occurrence.first; node = tree.nextLeaf(node)) {
        if (IsToken(tree, node)) {
            append(c.left, node);
        }
    }
    for (node = occurrence.first; node; node = tree.nextLeaf(node)) {
        if (IsToken(tree, node)) {
            append(c.found, node);
        }
        if (node == occurrence.last) {
            break;
        }
    }
    if (occurrence.blockLast && occurrence.blockLast != occurrence.last) {
        for (node = tree.nextLeaf(occurrence.last); node; node = tree.nextLeaf(node)) {
            if (IsToken(tree, node)) {
                append(c.right, node);
            }
            if (node == occurrence.blockLast || c.right.size() >= static_cast<std::size_t>(chars)) {
                break;
            }
        }
    }
    // ISO-8859-2: one byte a character.
    const auto limit = static_cast<std::size_t>(std::max(chars, 0));
    if (c.left.size() > limit) {
        c.left.erase(0, c.left.size() - limit);
    }
    if (c.right.size() > limit) {
        c.right.resize(limit);
    }
    return c;
}
