#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "morphology/Dict.h"
#include "morphology/Popuni.h"
#include "text/StringUtils.h"

class Commands;
struct ReaderCallbacks;

// A document read into a tree: elements keep their structure, text becomes word and
// separator tokens, every word is looked up in the lexicon and counted in the dictionary.
//
// Positions: a node takes the running position at which it starts. A text run adds its byte
// length, plus 2 (the paragraph break the RTF writer starts) unless the last style met has
// the HTML tag "span" exactly.
//
// Reading is safe on documents from outside: no DTD or external entity is loaded, no network
// is used, and only the five predefined entities are resolved.
class CXmlTree {
public:
    // The document cannot be read, is not well-formed, or has a "styleNum" that is not an
    // integer. what() says so in Croatian (UTF-8), with the cause when it is known.
    class xError : public std::runtime_error {
    public:
        xError();
        explicit xError(const std::string& cause);
    };
    // What the document is refused for when it is well-formed or might be: one start tag with
    // more attributes than SafeXml::kMostAttributes, or a style table that cannot be read
    // whole. `reason()` says it in English, for the command line.
    class xRefused : public xError {
    public:
        xRefused(const std::string& cause, std::string englishReason)
            : xError(cause), english(std::move(englishReason)) {}
        const std::string& reason() const { return english; }

    private:
        std::string english;
    };

    static constexpr int32_t element = 0;
    static constexpr int32_t knownWord = 1;
    static constexpr int32_t separator = 2;
    static constexpr int32_t unknownWord = 3;

    struct CData {
        int32_t type = element;
        int32_t styleNum = -1;
        std::string text; // element name, or the token as written (ISO-8859-2)
        const CDict::FormEntry* dictEntry = nullptr; // word tokens only
    };

    struct CNode {
        CData* data = nullptr; // null for the root and the leaf-chain head
        CNode* firstChild = nullptr;
        CNode* nextSibling = nullptr;
        CNode* nextLeaf = nullptr;
        int32_t position = 0;
    };

    CXmlTree(const Commands& commands, const CPopuni& lexicon);
    ~CXmlTree();
    CXmlTree(const CXmlTree&) = delete;
    CXmlTree& operator=(const CXmlTree&) = delete;

    // Reads the document in `fileName`, filling `dict`. Throws xError on failure.
    void parse(const std::string& fileName, CDict& dict);
    // parse() and, in the same pass, the style table: `styles`, the table this tree was made
    // with, becomes what Commands(fileName) reads, and the tree is what parse() builds with
    // that table. False, with a partial tree and dictionary to be dropped, for a document
    // whose positions come so near the 32-bit limit that they cannot be told before the
    // table is known: read the table first and parse() then.
    bool parseWithStyles(const std::string& fileName, CDict& dict, Commands& styles);

    // The node of the document's root element, or null.
    const CNode* top() const { return root.firstChild; }
    static const CNode* firstChild(const CNode* node) { return node->firstChild; }
    static const CNode* nextSibling(const CNode* node) { return node->nextSibling; }
    // First leaf of the leaf chain (null before a successful parse).
    const CNode* firstLeaf() const { return leafHead.nextLeaf; }
    // Number of nodes read (elements and tokens), a size hint for walks over the tree.
    std::size_t nodeCount() const { return cellCount; }
    // Bytes of token text read, a size hint for writers.
    std::size_t textBytes() const { return tokenBytes; }

    // The first known word (type 1) that begins at or after `fromPosition` and matches:
    // mode 1 a lemma equal to `searchText`, mode 2 a lemma pattern equal to or standing for
    // `searchText`, mode 3 the word form (as written when `caseSensitive`, else lower-cased).
    // A word that begins before `fromPosition` is never returned, so searching again from the
    // end of a found word moves on to the next match. Null when there is none.
    const CNode* find(int32_t mode, int32_t fromPosition, const std::string& searchText,
                      bool caseSensitive) const;
    // Every word that repeated find() calls visit from position 0, each search starting at
    // the end of the word found before, up to where they would come round again: one walk
    // along the leaves, in document order.
    std::vector<const CNode*> findAll(int32_t mode, const std::string& searchText,
                                      bool caseSensitive) const;

    // Used by the parser callbacks.
    struct Reader;
    friend struct ReaderCallbacks;

private:
    // A node with its data, allocated together: walks read both.
    struct Cell {
        CNode node;
        CData data;
    };

    void read(const std::string& fileName, CDict& dict, Reader& reader);
    void finishLeaves(Reader& reader, bool hadDocument);
    CNode* newNode(int32_t type, int32_t position);
    // Sets the text of a node made by newNode.
    void setText(CData& data, const char* text, std::size_t length);
    bool matches(const CData& data, int32_t mode, const std::string& searchText,
                 bool caseSensitive) const;
    void chainLeaves();

    const Commands* commands;
    const CPopuni* lexicon;
    CDict* dict = nullptr;
    CNode root;
    CNode leafHead;
    // Cells in blocks that never move; nodes point into them. A text kept in its string's own
    // buffer owns nothing, so of the cells only those whose text went to the heap are
    // destroyed (heapTexts): dropping a document does not walk all its nodes.
    struct Block {
        Cell* cells;
        std::size_t size;
    };
    std::vector<Block> blocks;
    std::vector<CData*> heapTexts;
    Cell* nextCell = nullptr;
    Cell* blockEnd = nullptr;
    std::size_t cellCount = 0;
    std::size_t tokenBytes = 0;
    std::unique_ptr<CStringUtils::CStringConverter> toIso;
};

// A walk over a document tree: begin, then enter and leave for every node from top() and its
// following siblings (depth first, document order), then end.
class CTreeTraversal {
public:
    virtual ~CTreeTraversal() = default;

    void run(const CXmlTree& tree, const CDict& dict);

protected:
    virtual void begin() = 0;
    virtual void enter(const CXmlTree::CData& data) = 0;
    virtual void leave(const CXmlTree::CData& data) = 0;
    virtual void end() = 0;

    // The node whose data enter or leave was called for.
    const CXmlTree::CNode* currentNode() const { return current; }

    const CXmlTree* tree = nullptr;
    const CDict* walkDict = nullptr;

private:
    const CXmlTree::CNode* current = nullptr;
};
