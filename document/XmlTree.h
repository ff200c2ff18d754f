#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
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
// is used, and only the five predefined entities are resolved. A document may be plain or
// gzip-compressed (util's reader tells them apart by content).
class CXmlTree {
public:
    // The document cannot be read, is not well-formed, or has a "styleNum" that is not an
    // integer. what() says so in Croatian (UTF-8), with the cause when it is known.
    class xError : public std::runtime_error {
    public:
        xError();
        explicit xError(const std::string& cause);
        // The cause in English, for the command line; empty when the document is simply not
        // well-formed.
        const std::string& reason() const { return english; }

    protected:
        struct Whole {
            std::string message;
            std::string english;
        };
        explicit xError(Whole whole)
            : std::runtime_error(whole.message), english(std::move(whole.english)) {}

    private:
        std::string english;
    };
    // What the document is refused for when it is well-formed or might be: one start tag with
    // more attributes than SafeXml::kMostAttributes, or a style table that cannot be read
    // whole.
    class xRefused : public xError {
    public:
        xRefused(const std::string& cause, std::string englishReason);
    };
    // The file cannot be opened at all; `reason()` is the system's cause ("No such file or
    // directory", "not a regular file"), what() says it in Croatian when a user can act on it.
    class xNotOpened : public xError {
    public:
        explicit xNotOpened(const std::string& systemReason);
    };

    static constexpr int32_t element = 0;
    static constexpr int32_t knownWord = 1;
    static constexpr int32_t separator = 2;
    static constexpr int32_t unknownWord = 3;

    // What a node stands for, read from the tree's records; `text` points into the tree.
    struct CData {
        int32_t type = element;
        int32_t styleNum = -1; // the element's "styleNum"; -1 when absent and for tokens
        std::string_view text; // element name, or the token as written (ISO-8859-2)
        const CDict::FormEntry* dictEntry = nullptr; // word tokens only
    };

    // One node: a record of a few bytes, in document order (an element before what it
    // holds). A token's text lies in the tree's one text buffer; the tree answers for the
    // rest (data(), firstChild(), nextSibling(), nextLeaf()). Nodes stay where they are
    // until the tree is destroyed or parses again.
    class CNode {
    public:
        int32_t position = 0;

    private:
        friend class CXmlTree;
        uint32_t textStart = 0; // where the token's text begins; its end is the next node's
        uint32_t ref = 0;       // kind (2 bits), last child (1 bit), index (29 bits)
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
    const CNode* top() const { return nodes.size() != 0 ? nodes.data() : nullptr; }
    const CNode* firstChild(const CNode* node) const;
    const CNode* nextSibling(const CNode* node) const;
    // First leaf of the leaf chain (null before a successful parse), and the one after it:
    // the nodes without children, in document order.
    const CNode* firstLeaf() const;
    const CNode* nextLeaf(const CNode* node) const;
    CData data(const CNode* node) const;
    int32_t type(const CNode* node) const { return static_cast<int32_t>(node->ref >> kindShift); }
    std::string_view text(const CNode* node) const;
    // Number of nodes read (elements and tokens), a size hint for walks over the tree.
    std::size_t nodeCount() const { return nodes.size(); }
    // Bytes of token text read, a size hint for writers.
    std::size_t textBytes() const { return tokenText.size(); }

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
    friend class CTreeTraversal;

private:
    // A growing array of plain records. It grows in place where the system can (realloc),
    // so a large document never holds its old and its new copy at once.
    template <class T> class CRecords {
    public:
        CRecords() = default;
        ~CRecords() { std::free(items); }
        CRecords(const CRecords&) = delete;
        CRecords& operator=(const CRecords&) = delete;
        void push_back(const T& item) {
            if (count == room) {
                grow(count + 1);
            }
            items[count++] = item;
        }
        void append(const T* from, std::size_t n) {
            if (count + n > room) {
                grow(count + n);
            }
            std::memcpy(items + count, from, n * sizeof(T));
            count += n;
        }
        T& operator[](std::size_t i) { return items[i]; }
        const T& operator[](std::size_t i) const { return items[i]; }
        T* data() { return items; }
        const T* data() const { return items; }
        std::size_t size() const { return count; }

    private:
        void grow(std::size_t needed);
        T* items = nullptr;
        std::size_t count = 0;
        std::size_t room = 0;
    };

    // An element: its name, its "styleNum" and the node after the last it holds.
    struct CElement {
        uint32_t name;
        int32_t styleNum;
        uint32_t end;
    };

    static constexpr uint32_t kindShift = 30;
    static constexpr uint32_t lastChildFlag = 1u << 29;
    static constexpr uint32_t indexMask = lastChildFlag - 1;

    void read(const std::string& fileName, CDict& dict, Reader& reader);
    // A new node of `type` at `position`; `index` names its element or its word's entry.
    void addNode(int32_t type, int32_t position, uint32_t index);
    void addText(const char* text, std::size_t length);
    uint32_t elementName(std::string_view name);
    const CElement& elementOf(const CNode* node) const { return elements[node->ref & indexMask]; }
    bool isElement(const CNode* node) const { return type(node) == element; }
    // The index of the node after the last that `node` holds.
    std::size_t subtreeEnd(const CNode* node) const {
        return isElement(node) ? elementOf(node).end : indexOf(node) + 1;
    }
    std::size_t indexOf(const CNode* node) const {
        return static_cast<std::size_t>(node - nodes.data());
    }
    bool matches(const CNode* node, int32_t mode, const std::string& searchText,
                 bool caseSensitive) const;

    const Commands* commands;
    const CPopuni* lexicon;
    CDict* dict = nullptr;
    CRecords<CNode> nodes;
    CRecords<char> tokenText;
    std::vector<CElement> elements;
    std::vector<std::string> names;                   // distinct element names
    std::vector<const CDict::FormEntry*> wordEntries; // one per distinct spelling
    bool chained = false;                             // a parse succeeded: the leaves form a chain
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
