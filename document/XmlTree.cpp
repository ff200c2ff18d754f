#include "document/XmlTree.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include "document/Charsets.h"
#include "document/Commands.h"
#include "document/StyleTableReader.h"
#include "morphology/Tokenizer.h"
#include "util/FlatTable.h"
#include "util/Gzip.h"
#include "util/ParseInteger.h"
#include "util/SystemCause.h"
#include "xml/SafeXml.h"

CXmlTree::xError::xError() : std::runtime_error("Dokument se ne može pročitati.") {}

CXmlTree::xError::xError(const std::string& cause)
    : std::runtime_error("Dokument se ne može pročitati: " + cause) {}

CXmlTree::xRefused::xRefused(const std::string& cause, std::string englishReason)
    : xError(Whole{"Dokument se ne može pročitati: " + cause, std::move(englishReason)}) {}

namespace {

std::string NotOpenedMessage(const std::string& systemReason) {
    const std::string croatian = util::CroatianCause(systemReason);
    return croatian.empty()
               ? "Dokument se ne može pročitati: datoteka ne postoji ili se ne može otvoriti."
               : "Dokument se ne može pročitati. " + croatian;
}

} // namespace

CXmlTree::xNotOpened::xNotOpened(const std::string& systemReason)
    : xError(Whole{NotOpenedMessage(systemReason), systemReason}) {}

namespace {

// Word as written -> its dictionary entry (entries never move while the dictionary lives),
// with the occurrences not yet counted in the dictionary. The table holds small entries; the
// records and spellings sit in dense arrays, so a lookup stays in a few cache lines.
class SpellingCache {
public:
    struct Record {
        const CDict::FormEntry* entry;
        uint32_t word;      // index of the spelling among the tree's words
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
        const Slot* slot = slots.find(h, [&](const Slot& taken) {
            if (taken.hash != h) {
                return false;
            }
            const Record& r = records[taken.index - 1];
            return r.length == s.size() &&
                   std::memcmp(keys.data() + r.offset, s.data(), s.size()) == 0;
        });
        return slot == nullptr ? nullptr : &records[slot->index - 1];
    }

    // `s` is not in the cache yet.
    void insert(std::string_view s, uint32_t h, const CDict::FormEntry* entry, uint32_t word,
                int32_t pending) {
        records.push_back(Record{entry, word, keys.size(), static_cast<uint32_t>(s.size()), pending,
                                 entry->second.unknown});
        keys.append(s);
        bool added = false;
        slots.findOrAdd(
            h, [](const Slot&) { return false; }, added) =
            Slot{h, static_cast<uint32_t>(records.size())};
    }

    const std::vector<Record>& all() const { return records; }

private:
    struct Slot {
        uint32_t hash;
        uint32_t index; // 1-based into records; 0 for a free slot
    };
    struct Traits {
        static Slot Free() { return {0, 0}; }
        static bool IsFree(const Slot& slot) { return slot.index == 0; }
        uint64_t HashOf(const Slot& slot) const { return slot.hash; }
    };

    util::CFlatTable<Slot, Traits> slots{Traits(), 2048};
    std::vector<Record> records;
    std::string keys;
};

} // namespace

// Parser state of one parse() call; the libxml2 callbacks reach it through the user data.
struct CXmlTree::Reader {
    CXmlTree& tree;
    xmlParserCtxtPtr ctxt = nullptr;
    // Open elements with their last child so far (indexes of nodes; none for the root's
    // place and for no child yet).
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    struct Open {
        std::size_t node;
        std::size_t lastChild;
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
        std::size_t nodes; // nodes made up to the end of the run
        int32_t style;
    };
    std::vector<SpanCandidate> candidates;
    bool undecided = false; // too long to tell the positions before the table is known
    bool failed = false;
    std::exception_ptr error;
    CPodaci record;
    SpellingCache spellings;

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

    // A new node as the last child of the innermost open element.
    void append(int32_t type, uint32_t index) {
        Open& parent = openNodes.back();
        if (parent.lastChild != none) {
            // Only the root's place is reopened: a second document hangs beside the first.
            tree.nodes[parent.lastChild].ref &= ~lastChildFlag;
        }
        parent.lastChild = tree.nodes.size();
        tree.addNode(type, pos(), index);
    }

    void close() {
        const Open& closed = openNodes.back();
        if (closed.lastChild != none) {
            tree.nodes[closed.lastChild].ref |= lastChildFlag;
        }
        if (closed.node != none) {
            tree.elements[tree.nodes[closed.node].ref & indexMask].end =
                static_cast<uint32_t>(tree.nodes.size());
        }
        openNodes.pop_back();
    }

    int32_t pos() const { return static_cast<int32_t>(position); }

    void openElement(std::string_view name, int32_t styleNum) {
        const auto index = static_cast<uint32_t>(tree.elements.size());
        if (index > indexMask) {
            throw xError("dokument je predugačak.");
        }
        tree.elements.push_back({tree.elementName(name), styleNum, 0});
        const std::size_t node = tree.nodes.size();
        append(element, index);
        openNodes.push_back({node, none});
    }

    // The index of the spelling's entry among the tree's words.
    uint32_t lookUp(std::string_view spelling, int32_t& type) {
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
            return seen->word;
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
        const auto word = static_cast<uint32_t>(tree.wordEntries.size());
        if (word > indexMask) {
            throw xError("dokument je predugačak.");
        }
        tree.wordEntries.push_back(entry);
        spellings.insert(spelling, h, entry, word, pending);
        if (entry->second.unknown) {
            type = unknownWord;
        }
        return word;
    }

    // The dictionary as if every repeat had been counted when it was read.
    void countRepeats() {
        for (const SpellingCache::Record& r : spellings.all()) {
            tree.dict->addRepeats(*r.entry, r.pending);
        }
    }

    void addWord(std::size_t from, std::size_t length) {
        const std::string_view text(pendingText.data() + from, length);
        int32_t type = CToken::word;
        const uint32_t word = lookUp(text, type);
        append(type, word);
        tree.addText(text.data(), text.size());
        position += static_cast<int64_t>(length);
    }

    void addSeparator(char c) {
        append(CToken::separator, 0);
        tree.addText(&c, 1);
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
                candidates.push_back({tree.nodes.size(), currentStyle});
            }
        } else if (currentHtmlTag != "span") {
            position += 2;
        }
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
            r->openElement(elementName, styleNum);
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
                r->close();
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
      toIso(std::make_unique<CStringUtils::CStringConverter>("UTF-8", "ISO-8859-2")) {}

CXmlTree::~CXmlTree() = default;

template <class T> void CXmlTree::CRecords<T>::grow(std::size_t needed) {
    static_assert(std::is_trivially_copyable_v<T>);
    const std::size_t grown = std::max({needed, room + room / 2, std::size_t{4096}});
    void* moved = std::realloc(items, grown * sizeof(T));
    if (!moved) {
        throw std::bad_alloc();
    }
    items = static_cast<T*>(moved);
    room = grown;
}

void CXmlTree::addNode(int32_t type, int32_t position, uint32_t index) {
    // Node indexes, and the text offsets below the 32-bit positions, fit in 32 bits.
    if (nodes.size() >= std::numeric_limits<uint32_t>::max() - 1) {
        throw xError("dokument je predugačak.");
    }
    CNode node;
    node.position = position;
    node.textStart = static_cast<uint32_t>(tokenText.size());
    node.ref = static_cast<uint32_t>(type) << kindShift | index;
    nodes.push_back(node);
}

void CXmlTree::addText(const char* text, std::size_t length) {
    // One document's text is below its 32-bit positions; documents read one after another
    // into the same tree could together pass the offsets' 32 bits.
    if (length >= std::numeric_limits<uint32_t>::max() - tokenText.size()) {
        throw xError("dokument je predugačak.");
    }
    tokenText.append(text, length);
}

uint32_t CXmlTree::elementName(std::string_view name) {
    // Documents use a handful of names; the last few are looked at first.
    for (std::size_t i = names.size(); i > 0; --i) {
        if (names[i - 1] == name) {
            return static_cast<uint32_t>(i - 1);
        }
    }
    names.emplace_back(name);
    return static_cast<uint32_t>(names.size() - 1);
}

void CXmlTree::parse(const std::string& fileName, CDict& targetDict) {
    Reader reader(*this);
    read(fileName, targetDict, reader);
    chained = true; // a whole document: its leaves form the chain
}

bool CXmlTree::parseWithStyles(const std::string& fileName, CDict& targetDict, Commands& styles) {
    Reader reader(*this);
    StyleTableReader::CStream stream;
    reader.styles = &stream;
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
            spans.push_back(c.nodes);
        }
    }
    if (!spans.empty()) {
        std::size_t next = 0;
        int32_t taken = 0;
        for (std::size_t index = 0; index < nodes.size(); ++index) {
            while (next < spans.size() && spans[next] <= index) {
                taken += 2;
                ++next;
            }
            nodes[index].position -= taken;
        }
    }
    chained = true; // a whole document: its leaves form the chain
    return true;
}

void CXmlTree::read(const std::string& fileName, CDict& targetDict, Reader& reader) {
    dict = &targetDict;
    // A second document hangs beside the first.
    std::size_t rootLast = Reader::none;
    for (const CNode* n = top(); n; n = nextSibling(n)) {
        rootLast = indexOf(n);
    }
    reader.openNodes.push_back({Reader::none, rootLast});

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

    // The file is read here, not by libxml2, so a name is never taken for a URL; zlib reads
    // a gzip-compressed document and a plain one alike.
    CGzipReader in;
    if (!in.Open(fileName)) {
        throw xNotOpened(in.Reason());
    }
    std::vector<char> chunk(1u << 16);
    const int64_t first = in.Read(chunk.data(), 4);
    bool readError = first < 0;
    const int head = readError ? 0 : static_cast<int>(first);
    SafeXml::CAttributeLimit attributes;
    attributes.Scan(chunk.data(), static_cast<std::size_t>(head));
    SafeXml::CErrors errors;
    SafeXml::CParseScope scope(errors);
    xmlParserCtxtPtr ctxt = SafeXml::NewPushParser(sax, &reader, chunk.data(), head);
    if (!ctxt) {
        throw xError("parser se ne može pokrenuti.");
    }
    reader.ctxt = ctxt;
    bool ok = !readError;
    while (ok && !reader.failed) {
        const int64_t got = in.Read(chunk.data(), chunk.size());
        if (got <= 0) {
            readError = got < 0;
            break;
        }
        if (!attributes.Scan(chunk.data(), static_cast<std::size_t>(got))) {
            ok = false; // refused before libxml2 spends minutes on it
        } else {
            ok = xmlParseChunk(ctxt, chunk.data(), static_cast<int>(got), 0) == 0;
        }
    }
    if (ok && !reader.failed) {
        readError = readError || !in.Close();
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
    // Elements still open (the style table began inside them, or the reading stopped) end
    // with what was read.
    while (!reader.openNodes.empty()) {
        reader.close();
    }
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

const CXmlTree::CNode* CXmlTree::firstChild(const CNode* node) const {
    if (!isElement(node)) {
        return nullptr;
    }
    const std::size_t next = indexOf(node) + 1;
    return elementOf(node).end > next ? &nodes[next] : nullptr;
}

const CXmlTree::CNode* CXmlTree::nextSibling(const CNode* node) const {
    if ((node->ref & lastChildFlag) != 0) {
        return nullptr;
    }
    const std::size_t next = isElement(node) ? elementOf(node).end : indexOf(node) + 1;
    return next < nodes.size() ? &nodes[next] : nullptr;
}

const CXmlTree::CNode* CXmlTree::firstLeaf() const {
    if (!chained || nodes.size() == 0) {
        return nullptr;
    }
    const CNode* node = top();
    while (const CNode* child = firstChild(node)) {
        node = child;
    }
    return node;
}

const CXmlTree::CNode* CXmlTree::nextLeaf(const CNode* node) const {
    // A leaf has nothing under it, so the next node in document order follows it directly;
    // the first node without children from there on is the next leaf.
    for (std::size_t next = indexOf(node) + 1; next < nodes.size(); ++next) {
        const CNode* n = &nodes[next];
        if (!isElement(n) || elementOf(n).end == next + 1) {
            return n;
        }
    }
    return nullptr;
}

std::string_view CXmlTree::text(const CNode* node) const {
    if (isElement(node)) {
        return names[elementOf(node).name];
    }
    const std::size_t next = indexOf(node) + 1;
    const std::size_t end = next < nodes.size() ? nodes[next].textStart : tokenText.size();
    return {tokenText.data() + node->textStart, end - node->textStart};
}

CXmlTree::CData CXmlTree::data(const CNode* node) const {
    CData d;
    d.type = type(node);
    d.text = text(node);
    if (d.type == element) {
        d.styleNum = elementOf(node).styleNum;
    } else if (d.type != separator) {
        d.dictEntry = wordEntries[node->ref & indexMask];
    }
    return d;
}

const CXmlTree::CNode* CXmlTree::find(int32_t mode, int32_t fromPosition,
                                      const std::string& searchText, bool caseSensitive) const {
    // Start at the last node, level by level, that begins at or before fromPosition.
    const CNode* node = top();
    while (node) {
        const CNode* chosen = node;
        for (const CNode* s = node; s; s = nextSibling(s)) {
            if (s->position <= fromPosition) {
                chosen = s;
            } else {
                break;
            }
        }
        const CNode* child = firstChild(chosen);
        if (!child) {
            node = chosen;
            break;
        }
        node = child;
    }
    for (const CNode* leaf = node; leaf; leaf = nextLeaf(leaf)) {
        // Positions grow along the chain; a word that begins before the start position was
        // found by the previous search.
        if (leaf->position >= fromPosition && matches(leaf, mode, searchText, caseSensitive)) {
            return leaf;
        }
    }
    return nullptr;
}

std::vector<const CXmlTree::CNode*> CXmlTree::findAll(int32_t mode, const std::string& searchText,
                                                      bool caseSensitive) const {
    std::vector<const CNode*> found;
    int64_t from = 0;
    for (const CNode* leaf = firstLeaf(); leaf; leaf = nextLeaf(leaf)) {
        if (leaf->position < from || !matches(leaf, mode, searchText, caseSensitive)) {
            continue;
        }
        // A chain whose positions start again (a second document beside the first) would
        // bring find() round to a word already visited.
        if (!found.empty() && leaf->position <= found.back()->position) {
            break;
        }
        found.push_back(leaf);
        from = int64_t{leaf->position} + static_cast<int64_t>(text(leaf).size());
    }
    return found;
}

bool CXmlTree::matches(const CNode* node, int32_t mode, const std::string& searchText,
                       bool caseSensitive) const {
    if (type(node) != knownWord) {
        return false;
    }
    const CDict::FormEntry& entry = *wordEntries[node->ref & indexMask];
    switch (mode) {
    case 1:
        return dict->formHasLemma(entry, searchText);
    case 2:
        return dict->formHasPattern(entry, searchText);
    case 3:
        return caseSensitive ? text(node) == searchText : entry.first == searchText;
    default:
        return false;
    }
}

void CTreeTraversal::run(const CXmlTree& walkTree, const CDict& dictionary) {
    tree = &walkTree;
    walkDict = &dictionary;
    begin();
    // The nodes lie in document order: each is entered in turn, and an element is left when
    // the walk reaches the node after the last it holds.
    struct Open {
        const CXmlTree::CNode* node;
        std::size_t end;
    };
    std::vector<Open> open;
    const std::size_t count = walkTree.nodeCount();
    const CXmlTree::CNode* const first = walkTree.top();
    for (std::size_t i = 0; i <= count; ++i) {
        while (!open.empty() && open.back().end <= i) {
            current = open.back().node;
            open.pop_back();
            leave(walkTree.data(current));
        }
        if (i == count) {
            break;
        }
        current = first + i;
        const CXmlTree::CData data = walkTree.data(current);
        enter(data);
        if (walkTree.firstChild(current)) {
            open.push_back({current, walkTree.subtreeEnd(current)});
        } else {
            leave(data);
        }
    }
    current = nullptr;
    end();
}
