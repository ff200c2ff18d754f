#include "document/XmlTree.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include "document/Charsets.h"
#include "document/Commands.h"
#include "document/StyleTableReader.h"
#include "morphology/Tokenizer.h"
#include "util/ParseInteger.h"
#include "xml/SafeXml.h"

CXmlTree::xError::xError() : std::runtime_error("Dokument se ne može pročitati.") {}

CXmlTree::xError::xError(const std::string& cause)
    : std::runtime_error("Dokument se ne može pročitati: " + cause) {}

namespace {

// Word as written -> its dictionary entry (entries never move while the dictionary lives),
// with the occurrences not yet counted in the dictionary. Open addressing over a power-of-two
// table of small slots; the records and spellings sit in dense arrays, so a lookup stays in a
// few cache lines.
class SpellingCache {
public:
    struct Record {
        const CDict::FormEntry* entry;
        std::size_t offset; // of the spelling in the byte store
        uint32_t length;
        int32_t pending; // repeats to count
        bool unknown;
    };

    static uint32_t hash(std::string_view s) {
        uint64_t h = 0x243F6A8885A308D3ull ^ s.size();
        std::size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            uint64_t chunk;
            std::memcpy(&chunk, s.data() + i, 8);
            h = (h ^ chunk) * 0x9E3779B97F4A7C15ull;
            h ^= h >> 29;
        }
        uint64_t tail = 0;
        std::memcpy(&tail, s.data() + i, s.size() - i);
        h = (h ^ tail) * 0x9E3779B97F4A7C15ull;
        return static_cast<uint32_t>(h >> 32);
    }

    Record* find(std::string_view s, uint32_t h) {
        if (slots.empty()) {
            return nullptr;
        }
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot slot = slots[i];
            if (slot.index == 0) {
                return nullptr;
            }
            if (slot.hash == h) {
                Record& r = records[slot.index - 1];
                if (r.length == s.size() &&
                    std::memcmp(keys.data() + r.offset, s.data(), s.size()) == 0) {
                    return &r;
                }
            }
        }
    }

    // `s` is not in the cache yet.
    void insert(std::string_view s, uint32_t h, const CDict::FormEntry* entry, int32_t pending) {
        if ((records.size() + 1) * 2 > slots.size()) {
            grow();
        }
        records.push_back(Record{entry, keys.size(), static_cast<uint32_t>(s.size()), pending,
                                 entry->second.unknown});
        keys.append(s);
        place(Slot{h, static_cast<uint32_t>(records.size())});
    }

    const std::vector<Record>& all() const { return records; }

private:
    struct Slot {
        uint32_t hash;
        uint32_t index; // 1-based into records; 0 for a free slot
    };

    void place(const Slot& slot) {
        const std::size_t mask = slots.size() - 1;
        std::size_t i = slot.hash & mask;
        while (slots[i].index != 0) {
            i = (i + 1) & mask;
        }
        slots[i] = slot;
    }

    void grow() {
        std::vector<Slot> old(slots.empty() ? 4096 : slots.size() * 2);
        old.swap(slots);
        for (const Slot& slot : old) {
            if (slot.index != 0) {
                place(slot);
            }
        }
    }

    std::vector<Slot> slots;
    std::vector<Record> records;
    std::string keys;
};

} // namespace

// Parser state of one parse() call; the libxml2 callbacks reach it through the user data.
struct CXmlTree::Reader {
    CXmlTree& tree;
    xmlParserCtxtPtr ctxt = nullptr;
    // Open elements with their last child so far, the append point.
    struct Open {
        CNode* node;
        CNode* lastChild;
    };
    std::vector<Open> openNodes;
    std::string pendingText;
    int64_t position = 0;
    std::string currentHtmlTag;
    int32_t inStyles = 0;
    // Reading the style table in the same pass (parseWithStyles): the table is not known
    // yet, so every text run counts its 2 and the runs under a style that may turn out to be
    // "span" are noted, to be taken back once the table is known.
    StyleTableReader::CStream* styles = nullptr;
    int32_t currentStyle = 0; // the last "styleNum" met, 0 before any
    struct SpanCandidate {
        std::size_t cells; // nodes made up to the end of the run
        int32_t style;
    };
    std::vector<SpanCandidate> candidates;
    bool undecided = false; // too long to tell the positions before the table is known
    bool failed = false;
    std::exception_ptr error;
    CPodaci record;
    SpellingCache spellings;
    // Leaves in document order: a token node when it is made, an element when it closes
    // without children.
    CNode chainHead;
    CNode* lastLeaf = &chainHead;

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
        Open& parent = openNodes.back();
        if (parent.lastChild) {
            parent.lastChild->nextSibling = node;
        } else {
            parent.node->firstChild = node;
        }
        parent.lastChild = node;
    }

    void addLeaf(CNode* node) {
        lastLeaf->nextLeaf = node;
        lastLeaf = node;
    }

    int32_t pos() const { return static_cast<int32_t>(position); }

    const CDict::FormEntry* lookUp(std::string_view spelling, int32_t& type) {
        // Every occurrence of a form has the same lookup result: repeats are counted in the
        // dictionary at the end (countRepeats) without looking the form up again. Most
        // repeats are spelt the same way, so the spelling finds the entry without lower-casing
        // or a search of the dictionary.
        const uint32_t h = SpellingCache::hash(spelling);
        if (SpellingCache::Record* seen = spellings.find(spelling, h)) {
            ++seen->pending;
            if (seen->unknown) {
                type = unknownWord;
            }
            return seen->entry;
        }
        record.word.resize(spelling.size());
        for (std::size_t i = 0; i < spelling.size(); ++i) {
            record.word[i] =
                static_cast<char>(CStringUtils::isoLower[static_cast<unsigned char>(spelling[i])]);
        }
        const CDict::FormEntry* entry = tree.dict->findForm(record.word);
        int32_t pending = 1;
        if (!entry) {
            record.lemmaPatterns.clear();
            record.extraStrings.clear();
            record.lemmas.clear();
            const bool found = tree.lexicon->lookup(record.word, record);
            entry = tree.dict->addWord(record, !found);
            pending = 0;
        }
        spellings.insert(spelling, h, entry, pending);
        if (entry->second.unknown) {
            type = unknownWord;
        }
        return entry;
    }

    // The dictionary as if every repeat had been counted when it was read.
    void countRepeats() {
        for (const SpellingCache::Record& r : spellings.all()) {
            tree.dict->addRepeats(*r.entry, r.pending);
        }
    }

    CNode* addToken(int32_t kind) {
        CNode* node = tree.newNode(kind, pos());
        append(node);
        addLeaf(node);
        return node;
    }

    void addWord(std::size_t from, std::size_t length) {
        const std::string_view text(pendingText.data() + from, length);
        CData* data = addToken(CToken::word)->data;
        data->dictEntry = lookUp(text, data->type);
        tree.setText(*data, text.data(), text.size());
        position += static_cast<int64_t>(length);
    }

    void addSeparator(char c) {
        addToken(CToken::separator)->data->text.assign(1, c);
        ++position;
    }

    void flush() {
        if (inStyles != 0 || pendingText.empty()) {
            return;
        }
        forEachToken(pendingText, [this](int32_t kind, std::size_t offset, std::size_t length) {
            if (kind == CToken::word) {
                addWord(offset, length);
            } else {
                addSeparator(pendingText[offset]);
            }
        });
        if (styles) {
            position += 2;
            if (currentStyle > 0) {
                candidates.push_back({tree.cellCount, currentStyle});
            }
        } else if (currentHtmlTag != "span") {
            position += 2;
        }
        tree.tokenBytes += pendingText.size();
        pendingText.clear();
        if (position > std::numeric_limits<int32_t>::max()) {
            if (!candidates.empty()) {
                // The true positions may still fit: read again with the table known.
                undecided = true;
                fail();
            } else {
                fail(std::make_exception_ptr(xError("dokument je predugačak.")));
            }
        }
    }
};

namespace {

using Reader = CXmlTree::Reader;

// A string whose bytes sit in its own (small-string) buffer has no memory of its own.
bool ownsNothing(const std::string& s) {
    const auto* self = reinterpret_cast<const char*>(&s);
    const std::less<const char*> before;
    return !before(s.data(), self) && before(s.data(), self + sizeof s);
}

// Strict decimal integer; false for anything else.
bool toInt(const char* s, int32_t& out) {
    const std::optional<int64_t> value =
        util::ParseWhole(s, util::Sign::PlusMinus, std::numeric_limits<int32_t>::min(),
                         std::numeric_limits<int32_t>::max());
    if (!value) {
        return false;
    }
    out = static_cast<int32_t>(*value);
    return true;
}

// At most a few dozen bytes of `text` for a message, cut before a UTF-8 sequence.
std::string shortened(const char* text) {
    constexpr std::size_t limit = 40;
    std::string s(text, strnlen(text, limit + 1));
    if (s.size() > limit) {
        std::size_t end = limit;
        while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) {
            --end;
        }
        s.resize(end);
        s += "...";
    }
    return s;
}

// The common faults of a document as an indexer would say them; empty for the others, which
// keep libxml2's own words.
std::string croatianCause(const xmlError& error) {
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on "literal" + string.
    const auto tag = [](const char* open, const char* text, const char* close) {
        std::string s = open;
        s += shortened(text);
        s += close;
        return s;
    };
    const auto name = [&tag](const char* text) {
        return text ? tag("<", text, ">") : std::string("elementa");
    };
    switch (error.code) {
    case XML_ERR_DOCUMENT_EMPTY:
        return "dokument je prazan";
    case XML_ERR_DOCUMENT_END:
        return "iza kraja dokumenta ima još sadržaja";
    case XML_ERR_TAG_NAME_MISMATCH:
        return "završna oznaka " + (error.str2 ? tag("</", error.str2, "> ") : std::string()) +
               "ne odgovara početnoj " + name(error.str1);
    case XML_ERR_TAG_NOT_FINISHED:
        return "dokument završava prije završne oznake " +
               (error.str1 ? tag("</", error.str1, ">") : std::string("elementa"));
    case XML_ERR_GT_REQUIRED:
        return "početna oznaka " + name(error.str1) + " nije zatvorena znakom '>'";
    case XML_ERR_LTSLASH_REQUIRED:
    case XML_ERR_NOT_WELL_BALANCED:
        return "elementi nisu ispravno ugniježđeni";
    case XML_ERR_NAME_REQUIRED:
        return "nedostaje ime oznake ili entiteta (znakovi '<' i '&' u tekstu pišu se &lt; i "
               "&amp;)";
    case XML_ERR_UNDECLARED_ENTITY:
        return "entitet " + (error.str1 ? "&" + shortened(error.str1) + "; " : std::string()) +
               "nije definiran";
    case XML_ERR_ENTITYREF_SEMICOL_MISSING:
        return "entitetu nedostaje ';' (znak '&' u tekstu piše se &amp;)";
    case XML_ERR_INVALID_ENCODING:
        return "tekst nije u kodnoj stranici koju dokument navodi";
    case XML_ERR_INVALID_CHAR:
        return "znak koji XML ne dopušta, ili tekst koji nije u kodnoj stranici dokumenta";
    case XML_ERR_UNSUPPORTED_ENCODING:
        return "kodna stranica dokumenta nije podržana";
    case XML_ERR_INVALID_HEX_CHARREF:
    case XML_ERR_INVALID_DEC_CHARREF:
    case XML_ERR_INVALID_CHARREF:
        return "neispravna brojčana oznaka znaka";
    case XML_ERR_LT_IN_ATTRIBUTE:
        return "znak '<' u vrijednosti atributa";
    case XML_ERR_ATTRIBUTE_NOT_STARTED:
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE:
        return "vrijednost atributa nije u navodnicima";
    case XML_ERR_ATTRIBUTE_REDEFINED:
        return "atribut " + (error.str1 ? shortened(error.str1) + " " : std::string()) +
               "naveden je dvaput";
    case XML_ERR_RESERVED_XML_NAME:
        return "XML deklaracija smije stajati samo na početku dokumenta";
    default:
        return {};
    }
}

// What libxml2 found wrong, with its line.
std::string parseErrorCause(xmlParserCtxtPtr ctxt) {
    const xmlError* error = xmlCtxtGetLastError(ctxt);
    if (error == nullptr || error->message == nullptr) {
        return "nije ispravan XML.";
    }
    std::string message = croatianCause(*error);
    if (message.empty()) {
        message = error->message;
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
            message.pop_back();
        }
    }
    return "nije ispravan XML (redak " + std::to_string(error->line) + ": " + message + ").";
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
            if (r->styles) {
                r->styles->start(name, attrs);
            }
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
                    r->fail(std::make_exception_ptr(CXmlTree::xError(
                        "styleNum \"" + shortened(value) + "\" nije cijeli broj.")));
                    return;
                }
                if (r->styles) {
                    r->currentStyle = styleNum;
                    continue;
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
            CXmlTree::CNode* node = r->tree.newNode(CXmlTree::element, r->pos());
            r->tree.setText(*node->data, elementName, std::strlen(elementName));
            node->data->styleNum = styleNum;
            r->append(node);
            r->openNodes.push_back({node, nullptr});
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
            if (r->styles) {
                r->styles->end();
            }
            r->flush();
            if (r->inStyles == 0 && r->openNodes.size() > 1) {
                CXmlTree::CNode* closed = r->openNodes.back().node;
                r->openNodes.pop_back();
                if (!closed->firstChild) {
                    r->addLeaf(closed);
                }
            }
        } catch (...) {
            r->fail(std::current_exception());
        }
    }

    static void characters(void* user, const xmlChar* text, int length) {
        auto* r = static_cast<Reader*>(user);
        if (r->styles && !r->failed) {
            r->styles->text(text, length);
        }
        documentText(r, text, length);
    }

    // The events only the style table needs.
    static void cdataBlock(void* user, const xmlChar* text, int length) {
        auto* r = static_cast<Reader*>(user);
        if (!r->failed) {
            r->styles->cdata(text, length);
        }
        documentText(r, text, length); // CDATA is document text, as characters
    }
    static void ignorableWhitespace(void* user, const xmlChar* text, int length) {
        auto* r = static_cast<Reader*>(user);
        if (!r->failed) {
            r->styles->text(text, length);
        }
    }
    static void comment(void* user, const xmlChar*) { static_cast<Reader*>(user)->styles->other(); }
    static void processingInstruction(void* user, const xmlChar*, const xmlChar*) {
        static_cast<Reader*>(user)->styles->other();
    }
    static void internalSubset(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
        static_cast<Reader*>(user)->styles->decline();
    }

    static void documentText(Reader* r, const xmlChar* text, int length) {
        if (r->failed || r->inStyles != 0 || length <= 0) {
            return;
        }
        try {
            // Each run converts on its own, as a whole: a character the conversion refuses
            // ends the run's text.
            DocumentCharsets::appendUtf8ToIso(std::string_view(reinterpret_cast<const char*>(text),
                                                               static_cast<std::size_t>(length)),
                                              *r->tree.toIso, r->pendingText);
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

CXmlTree::~CXmlTree() {
    for (CData* data : heapTexts) {
        std::destroy_at(&data->text);
    }
    for (const Block& block : blocks) {
        std::allocator<Cell>().deallocate(block.cells, block.size);
    }
}

CXmlTree::CNode* CXmlTree::newNode(int32_t type, int32_t position) {
    if (nextCell == blockEnd) {
        // Blocks grow with the document, up to a fixed size.
        const std::size_t size = std::min<std::size_t>(std::max<std::size_t>(cellCount, 256), 8192);
        blocks.reserve(blocks.size() + 1);
        blocks.push_back({std::allocator<Cell>().allocate(size), size});
        nextCell = blocks.back().cells;
        blockEnd = nextCell + size;
    }
    Cell* cell = new (nextCell) Cell();
    ++nextCell;
    ++cellCount;
    cell->node.data = &cell->data;
    cell->node.position = position;
    cell->data.type = type;
    return &cell->node;
}

void CXmlTree::setText(CData& data, const char* text, std::size_t length) {
    // Listed first, so that the text is destroyed even when the assignment throws.
    heapTexts.push_back(&data);
    data.text.assign(text, length);
    if (ownsNothing(data.text)) {
        heapTexts.pop_back();
    }
}

void CXmlTree::parse(const std::string& fileName, CDict& targetDict) {
    Reader reader(*this);
    const bool hadDocument = root.firstChild != nullptr;
    read(fileName, targetDict, reader);
    finishLeaves(reader, hadDocument);
}

bool CXmlTree::parseWithStyles(const std::string& fileName, CDict& targetDict, Commands& styles) {
    Reader reader(*this);
    StyleTableReader::CStream stream;
    reader.styles = &stream;
    const bool hadDocument = root.firstChild != nullptr;
    read(fileName, targetDict, reader);
    if (reader.undecided) {
        return false;
    }
    StyleTableReader::Table table;
    if (!stream.finish(table)) {
        table = StyleTableReader::readTree(fileName);
    }
    styles = Commands(table.count, std::move(table.styles), std::move(table.problem));

    // Each run under a "span" style gives its 2 back, in every node made after it.
    std::vector<std::size_t> spans;
    for (const Reader::SpanCandidate& c : reader.candidates) {
        const MyString& tag = styles.item(c.style - 1).htmlTag;
        if (tag.length() == 4 && std::memcmp(tag.c_str(), "span", 4) == 0) {
            spans.push_back(c.cells);
        }
    }
    if (!spans.empty()) {
        std::size_t index = 0;
        std::size_t next = 0;
        int32_t taken = 0;
        for (const Block& block : blocks) {
            for (std::size_t i = 0; i < block.size && index < cellCount; ++i, ++index) {
                while (next < spans.size() && spans[next] <= index) {
                    taken += 2;
                    ++next;
                }
                block.cells[i].node.position -= taken;
            }
        }
    }
    finishLeaves(reader, hadDocument);
    return true;
}

void CXmlTree::read(const std::string& fileName, CDict& targetDict, Reader& reader) {
    dict = &targetDict;
    // A second document hangs beside the first.
    CNode* rootLast = root.firstChild;
    while (rootLast && rootLast->nextSibling) {
        rootLast = rootLast->nextSibling;
    }
    reader.openNodes.push_back({&root, rootLast});

    // The plain (non-namespace) element events; only the five predefined entities, nothing a
    // document declares is ever expanded; parse errors are reported by the result.
    xmlSAXHandler sax;
    SafeXml::InitHandler(sax, SafeXml::OtherEntities::kUndefined);
    sax.initialized = 1; // the SAX1 events, qualified names as written
    sax.startElement = ReaderCallbacks::startElement;
    sax.endElement = ReaderCallbacks::endElement;
    sax.characters = ReaderCallbacks::characters;
    if (reader.styles) {
        sax.cdataBlock = ReaderCallbacks::cdataBlock;
        sax.ignorableWhitespace = ReaderCallbacks::ignorableWhitespace;
        sax.comment = ReaderCallbacks::comment;
        sax.processingInstruction = ReaderCallbacks::processingInstruction;
        sax.internalSubset = ReaderCallbacks::internalSubset;
    }

    // The file is read here, not by libxml2, so a name is never taken for a URL.
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        throw xError("datoteka ne postoji ili se ne može otvoriti.");
    }
    std::vector<char> chunk(1u << 16);
    in.read(chunk.data(), 4);
    const auto head = static_cast<int>(in.gcount());
    SafeXml::CAttributeLimit attributes;
    attributes.Scan(chunk.data(), static_cast<std::size_t>(head));
    SafeXml::CErrors errors;
    SafeXml::CParseScope scope(errors);
    xmlParserCtxtPtr ctxt = SafeXml::NewPushParser(sax, &reader, chunk.data(), head);
    if (!ctxt) {
        throw xError("parser se ne može pokrenuti.");
    }
    reader.ctxt = ctxt;
    bool ok = true;
    while (ok && !reader.failed && in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<int>(in.gcount());
        if (!attributes.Scan(chunk.data(), static_cast<std::size_t>(std::max(got, 0)))) {
            ok = false; // refused before libxml2 spends minutes on it
        } else if (got > 0) {
            ok = xmlParseChunk(ctxt, chunk.data(), got, 0) == 0;
        }
    }
    bool readError = false;
    if (ok && !reader.failed) {
        readError = !in.eof();
        ok = !readError && xmlParseChunk(ctxt, nullptr, 0, 1) == 0;
    }
    const bool wellFormed = ok && ctxt->wellFormed != 0 && !reader.failed;
    std::string cause;
    if (!wellFormed && !reader.error) {
        cause = attributes.Exceeded() ? "jedan element ima više od " +
                                            std::to_string(SafeXml::kMostAttributes) + " atributa."
                : readError ? "datoteka se ne može pročitati do kraja."
                            : parseErrorCause(ctxt);
    }
    reader.ctxt = nullptr;
    SafeXml::FreeContext(ctxt);
    reader.countRepeats();
    if (reader.undecided) {
        return;
    }
    if (reader.error) {
        std::rethrow_exception(reader.error);
    }
    if (!wellFormed) {
        if (attributes.Exceeded()) {
            throw xRefused(cause, SafeXml::CAttributeLimit::Message());
        }
        throw xError(cause);
    }
}

void CXmlTree::finishLeaves(Reader& reader, bool hadDocument) {
    if (hadDocument) {
        // A second document hangs beside the first: chain the leaves of both.
        chainLeaves();
        return;
    }
    // Nodes still open (the style table began inside them) close now; only the innermost
    // can be without children, and nothing was read after it.
    if (reader.openNodes.size() > 1 && !reader.openNodes.back().node->firstChild) {
        reader.addLeaf(reader.openNodes.back().node);
    }
    reader.lastLeaf->nextLeaf = nullptr;
    leafHead.nextLeaf = reader.chainHead.nextLeaf;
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
        if (leaf->position >= fromPosition && leaf->data &&
            matches(*leaf->data, mode, searchText, caseSensitive)) {
            return leaf;
        }
    }
    return nullptr;
}

std::vector<const CXmlTree::CNode*> CXmlTree::findAll(int32_t mode, const std::string& searchText,
                                                      bool caseSensitive) const {
    std::vector<const CNode*> found;
    int64_t from = 0;
    for (const CNode* leaf = firstLeaf(); leaf; leaf = leaf->nextLeaf) {
        if (leaf->position < from || !leaf->data ||
            !matches(*leaf->data, mode, searchText, caseSensitive)) {
            continue;
        }
        // A chain whose positions start again (a second document beside the first) would
        // bring find() round to a word already visited.
        if (!found.empty() && leaf->position <= found.back()->position) {
            break;
        }
        found.push_back(leaf);
        from = int64_t{leaf->position} + static_cast<int64_t>(leaf->data->text.size());
    }
    return found;
}

bool CXmlTree::matches(const CData& d, int32_t mode, const std::string& searchText,
                       bool caseSensitive) const {
    if (d.type != knownWord) {
        return false;
    }
    switch (mode) {
    case 1:
        return d.dictEntry && dict->formHasLemma(*d.dictEntry, searchText);
    case 2:
        return d.dictEntry && dict->formHasPattern(*d.dictEntry, searchText);
    case 3:
        return caseSensitive ? d.text == searchText
                             : d.dictEntry && d.dictEntry->first == searchText;
    default:
        return false;
    }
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
