// The term index and the matcher: the input's lines are the terms of a thesaurus (a line
// starting with a TAB is a UF of the descriptor before it, one starting with ">" a
// non-descriptor that refers to it), and the same bytes as a document's paragraphs are
// matched against them in both languages, with every concordance line.
#include "document/Commands.h"
#include "document/XmlTree.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/MemoryBound.h"
#include "fuzz/SmallLexicon.h"
#include "indexing/Suggestions.h"
#include "indexing/TermIndex.h"
#include "morphology/Dict.h"
#include "morphology/Popuni.h"
#include "thesaurus/EurovocTree.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Set by LLVMFuzzerInitialize, which libFuzzer calls before the first input. Not owned here.
const CPopuni* lexicon = nullptr;

// The constructor fills the tree from the text, so Load has nothing to do.
class LineTree : public CEurovocTree {
public:
    void Load(const std::string&, const ProgressFunction&, int32_t) override {}
    explicit LineTree(std::string_view text) {
        Add(1, 1, "FIELD");
        int32_t id = 10;
        // An index into nodes and not a pointer, since each Add may move the vector's storage. It
        // is -1 until a descriptor exists; a TAB or ">" line before that becomes a descriptor
        // itself, mark included.
        int32_t descriptor = -1;
        for (std::size_t from = 0; from < text.size() && id < 4096;) {
            std::size_t end = text.find('\n', from);
            end = end == std::string_view::npos ? text.size() : end;
            const std::string line(text.substr(from, end - from));
            from = end + 1;
            if (line.empty()) {
                continue;
            }
            if (line[0] == '\t' && descriptor >= 0) {
                // The language comes from the next free id. After descriptor 10 the id is 11, so
                // its UFs go to language 1; a ">" line in between takes 11 and sends later UFs to
                // language 0.
                nodes[static_cast<std::size_t>(descriptor)].uf[id % 2].push_back(line.substr(1));
            } else if (line[0] == '>' && descriptor >= 0) {
                Add(id++, 0, line.substr(1)).vidi = nodes[static_cast<std::size_t>(descriptor)].id;
            } else {
                descriptor = static_cast<int32_t>(nodes.size());
                // Levels run from 3 to 5: id 10 gets 4, 11 gets 5 and 12 gets 3.
                Add(id, 3 + id % 3, line);
                ++id;
            }
        }
        BuildHierarchy();
    }

private:
    // The term is the same in both languages. The returned reference holds only until the next
    // Add.
    CNode& Add(int32_t id, int32_t level, const std::string& term) {
        CNode node;
        node.id = id;
        node.level = level;
        node.term[0] = term;
        node.term[1] = term;
        nodes.push_back(node);
        return nodes.back();
    }
};

// A newline ends the paragraph and opens another. Other control characters except TAB are dropped,
// as XML 1.0 forbids them. Bytes from 0x80 up pass unchecked, so the parser may still refuse the
// text.
std::string Escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '<') {
            out += "&lt;";
        } else if (c == '&') {
            out += "&amp;";
        } else if (c == '\n') {
            out += "</p>\n<p styleNum=\"1\">";
        } else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') {
            out += c;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lexicon = &fuzz::SmallLexicon();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The tree, the index's trie (a few paths a term word), the document and its occurrences.
    const fuzz::MemoryBound bound(size, 2048, int64_t{32} << 20);
    LineTree tree(text);
    const std::string path = fuzz::WriteInput(
        "doc.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<d><p styleNum=\"1\">" +
                       Escaped(text) +
                       "</p><styles><class><htmlTag>p</htmlTag></class></styles></d>");
    const Commands commands(path);
    CDict dict;
    CXmlTree document(commands, *lexicon);
    try {
        document.parse(path, dict);
    } catch (const CXmlTree::xError&) {
        return 0;
    }
    for (int32_t language = 0; language < 2; ++language) {
        // Set before the index is built from the tree, and the index is built anew for each
        // language; the document is parsed once for both.
        tree.language = language;
        const CTermIndex index(tree, *lexicon);
        const CSuggestions suggestions(index, document, commands);
        for (const CSuggestions::Occurrence& o : suggestions.occurrences()) {
            // A found term must already be resolved to its descriptor, not to a non-descriptor,
            // and its span must not run backwards.
            if (index.descriptorOf(o.descriptor) != o.descriptor || o.endPosition < o.position) {
                fuzz::Finding("an occurrence names no descriptor of the index");
            }
            const CSuggestions::Concordance line = CSuggestions::concordance(o, 40);
            if (line.left.size() > 40 || line.right.size() > 40) {
                fuzz::Finding("a concordance line longer than asked");
            }
        }
        for (const CSuggestions::Candidate& c : suggestions.candidates()) {
            (void)suggestions.evidence(index, c.id);
        }
    }
    return 0;
}
