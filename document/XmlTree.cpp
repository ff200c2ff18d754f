#include "document/XmlTree.h"

#include <cstring>
#include <exception>
#include <fstream>
#include <limits>
#include <unordered_map>
#include <vector>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include "document/Commands.h"
#include "morphology/Tokenizer.h"

const char* CXmlTree::xError::what() const noexcept {
    return "Dokument se ne može pročitati (the document cannot be read or is not well-formed).";
}

// Parser state of one parse() call; the libxml2 callbacks reach it through the user data.
struct CXmlTree::Reader {
    CXmlTree& tree;
    xmlParserCtxtPtr ctxt = nullptr;
    std::vector<CNode*> openNodes;
    std::string pendingText;
    int64_t position = 0;
    std::string currentHtmlTag;
    int32_t inStyles = 0;
    bool failed = false;
    std::exception_ptr error;
    std::vector<CToken> tokens;
    CPodaci record;
    // Word as written -> its dictionary entry (entries never move while the dictionary lives).
    std::unordered_map<std::string, const CDict::FormEntry*> spellings;

    explicit Reader(CXmlTree& t) : tree(t) {}

    // Stops the parse; parse() reports it.
    void fail(std::exception_ptr e = nullptr) {
        failed = true;
        if (e && !error) {
            error = e;
        }
        if (ctxt) {
            xmlStopParser(ctxt);
        }
    }

    void append(CNode* node) {
        CNode* parent = openNodes.back();
        if (parent->lastChild) {
            parent->lastChild->nextSibling = node;
        } else {
            parent->firstChild = node;
        }
        parent->lastChild = node;
    }

    int32_t pos() const { return static_cast<int32_t>(position); }

    void flush() {
        if (inStyles != 0 || pendingText.empty()) {
            return;
        }
        tokenize(pendingText, tokens);
        for (CToken& t : tokens) {
            CData* data = tree.newData();
            data->type = t.kind;
            if (t.kind == CToken::word) {
                // Every occurrence of a form has the same lookup result: count repeats
                // without looking the form up again. Most repeats are spelt the same way, so
                // the spelling finds the entry without lower-casing or a search of the
                // dictionary.
                const CDict::FormEntry* seen = nullptr;
                if (const auto hit = spellings.find(t.text); hit != spellings.end()) {
                    seen = hit->second;
                } else {
                    record.word = CStringUtils::ToLowerIso(t.text);
                    seen = tree.dict->findForm(record.word);
                    if (seen) {
                        spellings.emplace(t.text, seen);
                    }
                }
                if (seen) {
                    if (seen->second.unknown) {
                        data->type = unknownWord;
                    }
                    tree.dict->addRepeat(*seen);
                    data->dictEntry = seen;
                } else {
                    record.lemmaPatterns.clear();
                    record.extraStrings.clear();
                    record.lemmas.clear();
                    const bool found = tree.lexicon->lookup(record.word, record);
                    if (!found) {
                        data->type = unknownWord;
                    }
                    data->dictEntry = tree.dict->addWord(record, !found);
                    spellings.emplace(t.text, data->dictEntry);
                }
            }
            const std::size_t length = t.text.size();
            data->text = std::move(t.text);
            append(tree.newNode(data, pos()));
            position += static_cast<int64_t>(length);
        }
        if (currentHtmlTag != "span") {
            position += 2;
        }
        pendingText.clear();
        if (position > std::numeric_limits<int32_t>::max()) {
            fail();
        }
    }
};

namespace {

using Reader = CXmlTree::Reader;

void quietMessage(void*, const char*, ...) {}

xmlEntityPtr onEntity(void*, const xmlChar* name) {
    // Only the five predefined entities; nothing a document declares is ever expanded.
    return xmlGetPredefinedEntity(name);
}

// Strict decimal integer; false for anything else.
bool toInt(const char* s, int32_t& out) {
    const char* p = s;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (*p == '\0') {
        return false;
    }
    int64_t n = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        n = n * 10 + (*p - '0');
        if (n > int64_t{std::numeric_limits<int32_t>::max()} + 1) {
            return false;
        }
    }
    n = negative ? -n : n;
    if (n > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    out = static_cast<int32_t>(n);
    return true;
}

} // namespace

// Callbacks: no exception may cross libxml2, so failures stop the parser and are rethrown
// by parse().
struct ReaderCallbacks {
    static void startElement(void* user, const xmlChar* name, const xmlChar** attrs) {
        auto* r = static_cast<Reader*>(user);
        if (r->failed) {
            return;
        }
        try {
            r->flush();
            const char* elementName = reinterpret_cast<const char*>(name);
            if (std::strcmp(elementName, "styles") == 0) {
                ++r->inStyles;
            }
            int32_t styleNum = -1;
            for (const xmlChar** a = attrs; a && a[0]; a += 2) {
                if (xmlStrcmp(a[0], reinterpret_cast<const xmlChar*>("styleNum")) != 0) {
                    continue;
                }
                const char* value = a[1] ? reinterpret_cast<const char*>(a[1]) : "";
                if (!toInt(value, styleNum)) {
                    r->fail(std::make_exception_ptr(CXmlTree::xError()));
                    return;
                }
                // Style numbers count from 1; any other number names no style.
                const StyleClass& style = r->tree.commands->item(styleNum > 0 ? styleNum - 1 : -1);
                r->currentHtmlTag.assign(style.htmlTag.c_str(),
                                         static_cast<std::size_t>(style.htmlTag.length()));
            }
            r->pendingText.clear();
            if (r->inStyles != 0) {
                return;
            }
            CXmlTree::CData* data = r->tree.newData();
            data->type = CXmlTree::element;
            data->text = elementName;
            data->styleNum = styleNum;
            CXmlTree::CNode* node = r->tree.newNode(data, r->pos());
            r->append(node);
            r->openNodes.push_back(node);
        } catch (...) {
            r->fail(std::current_exception());
        }
    }

    static void endElement(void* user, const xmlChar*) {
        auto* r = static_cast<Reader*>(user);
        if (r->failed) {
            return;
        }
        try {
            r->flush();
            if (r->inStyles == 0 && r->openNodes.size() > 1) {
                r->openNodes.pop_back();
            }
        } catch (...) {
            r->fail(std::current_exception());
        }
    }

    static void characters(void* user, const xmlChar* text, int length) {
        auto* r = static_cast<Reader*>(user);
        if (r->failed || r->inStyles != 0 || length <= 0) {
            return;
        }
        try {
            r->pendingText += r->tree.toIso->Convert(
                std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
        } catch (...) {
            r->fail(std::current_exception());
        }
    }
};

CXmlTree::CXmlTree(const Commands& tableOfStyles, const CPopuni& lexiconToUse)
    : commands(&tableOfStyles), lexicon(&lexiconToUse),
      toIso(std::make_unique<CStringUtils::CStringConverter>("UTF-8", "ISO-8859-2")) {
    leafHead.position = -1;
}

CXmlTree::~CXmlTree() = default;

CXmlTree::CData* CXmlTree::newData() {
    datas.emplace_back();
    return &datas.back();
}

CXmlTree::CNode* CXmlTree::newNode(CData* data, int32_t position) {
    nodes.emplace_back();
    CNode* node = &nodes.back();
    node->data = data;
    node->position = position;
    return node;
}

void CXmlTree::parse(const std::string& fileName, CDict& targetDict) {
    dict = &targetDict;
    Reader reader(*this);
    reader.openNodes.push_back(&root);

    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    // The plain (non-namespace) element events; parse errors are reported by the result,
    // not printed.
    sax.initialized = 1;
    sax.getEntity = onEntity;
    sax.startElement = ReaderCallbacks::startElement;
    sax.endElement = ReaderCallbacks::endElement;
    sax.characters = ReaderCallbacks::characters;
    sax.warning = quietMessage;
    sax.error = quietMessage;
    sax.fatalError = quietMessage;

    // The file is read here, not by libxml2, so a name is never taken for a URL.
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        throw xError();
    }
    std::vector<char> chunk(1u << 16);
    in.read(chunk.data(), 4);
    const auto head = static_cast<int>(in.gcount());
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, &reader, chunk.data(), head, nullptr);
    if (!ctxt) {
        throw xError();
    }
    // No network, no DTD loading, no entity substitution.
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET);
    reader.ctxt = ctxt;
    bool ok = true;
    while (ok && !reader.failed && in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<int>(in.gcount());
        if (got > 0) {
            ok = xmlParseChunk(ctxt, chunk.data(), got, 0) == 0;
        }
    }
    if (ok && !reader.failed) {
        ok = in.eof() && xmlParseChunk(ctxt, nullptr, 0, 1) == 0;
    }
    const bool wellFormed = ok && ctxt->wellFormed != 0 && !reader.failed;
    reader.ctxt = nullptr;
    if (ctxt->myDoc) {
        xmlFreeDoc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
    }
    xmlFreeParserCtxt(ctxt);
    if (reader.error) {
        std::rethrow_exception(reader.error);
    }
    if (!wellFormed) {
        throw xError();
    }
    chainLeaves();
}

void CXmlTree::chainLeaves() {
    CNode* last = &leafHead;
    std::vector<CNode*> stack;
    if (root.firstChild) {
        stack.push_back(root.firstChild);
    }
    while (!stack.empty()) {
        CNode* node = stack.back();
        stack.pop_back();
        if (node->nextSibling) {
            stack.push_back(node->nextSibling);
        }
        if (node->firstChild) {
            stack.push_back(node->firstChild);
        } else {
            last->nextLeaf = node;
            last = node;
        }
    }
    last->nextLeaf = nullptr;
}

const CXmlTree::CNode* CXmlTree::find(int32_t mode, int32_t fromPosition,
                                      const std::string& searchText, bool caseSensitive) const {
    // Start at the last node, level by level, that begins at or before fromPosition.
    const CNode* node = root.firstChild;
    while (node) {
        const CNode* chosen = node;
        for (const CNode* s = node; s; s = s->nextSibling) {
            if (s->position <= fromPosition) {
                chosen = s;
            } else {
                break;
            }
        }
        if (!chosen->firstChild) {
            node = chosen;
            break;
        }
        node = chosen->firstChild;
    }
    for (const CNode* leaf = node; leaf; leaf = leaf->nextLeaf) {
        // Positions grow along the chain; a word that begins before the start position was
        // found by the previous search.
        if (leaf->position < fromPosition || !leaf->data || leaf->data->type != knownWord) {
            continue;
        }
        const CData& d = *leaf->data;
        bool match = false;
        switch (mode) {
        case 1:
            match = d.dictEntry && dict->formHasLemma(*d.dictEntry, searchText);
            break;
        case 2:
            match = d.dictEntry && dict->formHasPattern(*d.dictEntry, searchText);
            break;
        case 3:
            match = caseSensitive ? d.text == searchText
                                  : d.dictEntry && d.dictEntry->first == searchText;
            break;
        default:
            break;
        }
        if (match) {
            return leaf;
        }
    }
    return nullptr;
}

void CTreeTraversal::run(const CXmlTree& walkTree, const CDict& dictionary) {
    tree = &walkTree;
    walkDict = &dictionary;
    begin();
    // Iterative depth-first walk: enter, children, leave.
    struct Frame {
        const CXmlTree::CNode* node;
        bool entered;
    };
    std::vector<Frame> stack;
    if (walkTree.top()) {
        stack.push_back({walkTree.top(), false});
    }
    while (!stack.empty()) {
        Frame& f = stack.back();
        const CXmlTree::CNode* node = f.node;
        if (!f.entered) {
            f.entered = true;
            current = node;
            if (node->data) {
                enter(*node->data);
            }
            if (node->firstChild) {
                stack.push_back({node->firstChild, false});
            }
            continue;
        }
        stack.pop_back();
        current = node;
        if (node->data) {
            leave(*node->data);
        }
        if (node->nextSibling) {
            stack.push_back({node->nextSibling, false});
        }
    }
    current = nullptr;
    end();
}
