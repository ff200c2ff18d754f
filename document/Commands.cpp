#include "document/Commands.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include "document/StyleTableReader.h"
#include "text/StringUtils.h"
#include "util/ParseInteger.h"
#include "xml/SafeXml.h"

MyString::MyString(const char* text) : MyString(text, text ? std::strlen(text) : 0) {}

MyString::MyString(const char* text, std::size_t length) {
    if (!text) {
        return;
    }
    if (length > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        length = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
    }
    buffer.reset(new char[length + 1]);
    std::memcpy(buffer.get(), text, length);
    buffer[length] = '\0';
    size = static_cast<int32_t>(length);
}

MyString::MyString(const MyString& other) {
    if (other.buffer) {
        *this = MyString(other.buffer.get(), static_cast<std::size_t>(other.size));
    }
}

MyString& MyString::operator=(const MyString& other) {
    if (this != &other) {
        MyString copy(other);
        buffer = std::move(copy.buffer);
        size = copy.size;
    }
    return *this;
}

bool MyString::equalsIgnoreCase(const MyString& other) const {
    if (!buffer || !other.buffer || size != other.size) {
        return false;
    }
    for (int32_t i = 0; i < size; ++i) {
        if (CStringUtils::isoLower[static_cast<unsigned char>(buffer[i])] !=
            CStringUtils::isoLower[static_cast<unsigned char>(other.buffer[i])]) {
            return false;
        }
    }
    return true;
}

MyString MyString::trim(const char* chars) const {
    if (!buffer) {
        return MyString();
    }
    int32_t from = 0;
    int32_t to = size;
    auto strip = [chars](char c) { return c != '\0' && std::strchr(chars, c) != nullptr; };
    while (from < to && strip(buffer[from])) {
        ++from;
    }
    while (to > from && strip(buffer[to - 1])) {
        --to;
    }
    return MyString(buffer.get() + from, static_cast<std::size_t>(to - from));
}

namespace {

bool named(const xmlNode* node, const char* name) {
    return (node->type == XML_ELEMENT_NODE) && node->name &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// "num": an optionally signed decimal integer and nothing else; 0 otherwise.
int32_t parseCount(const xmlChar* value) {
    if (!value) {
        return 0;
    }
    return static_cast<int32_t>(util::ParseWhole(reinterpret_cast<const char*>(value),
                                                 util::Sign::PlusMinus, 0,
                                                 std::numeric_limits<int32_t>::max())
                                    .value_or(0));
}

// Text content of a node list with entity references replaced. The amount of text that
// entities may produce is bounded, whatever the document declares.
constexpr std::size_t maxValueBytes = 1u << 16;
constexpr int maxEntityDepth = 8;

void gatherText(xmlDoc* doc, const xmlNode* node, int depth, std::string& out) {
    for (; node && out.size() < maxValueBytes; node = node->next) {
        switch (node->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (node->content) {
                out.append(reinterpret_cast<const char*>(node->content));
            }
            break;
        case XML_ENTITY_REF_NODE:
            if (depth < maxEntityDepth) {
                const xmlEntity* ent = xmlGetDocEntity(doc, node->name);
                if (ent && ent->etype == XML_INTERNAL_GENERAL_ENTITY) {
                    gatherText(doc, ent->children, depth + 1, out);
                }
            }
            break;
        default:
            break;
        }
    }
    if (out.size() > maxValueBytes) {
        out.resize(maxValueBytes);
    }
}

const StyleClass emptyStyle;

// What the streaming reader keeps: the root's current last child (the section) and, of the
// section, its last child and its "class" children.
} // namespace

struct StyleTableReader::StreamState {
    enum class Kind { none, element, other };

    bool needTree = false;
    int32_t depth = 0;         // open elements
    std::size_t textRun = 0;   // bytes of the character data being joined into one node
    Kind section = Kind::none; // the root's last child
    bool sectionIsClass = false;
    int32_t sectionCount = 0;      // its "num"
    Kind sectionLast = Kind::none; // the section's last child
    int32_t sectionLastCount = 0;
    std::vector<StyleClass> classes; // the section's "class" children
    bool inClass = false;            // the open child of the section is one of them
    MyString* property = nullptr;    // the open property of that class
    std::string value;

    void resetSection(Kind kind) {
        section = kind;
        sectionIsClass = false;
        sectionCount = 0;
        sectionLast = Kind::none;
        sectionLastCount = 0;
        classes.clear();
        inClass = false;
        property = nullptr;
    }
};

namespace {

using StyleTableReader::StreamState;

// Documents nested this deep, or with text runs this long, meet limits of the tree builder:
// the tree reader decides those.
constexpr int32_t maxStreamDepth = 200;
constexpr std::size_t maxStreamTextRun = std::size_t{4} << 20;

StreamState& state(void* user) {
    return *static_cast<StreamState*>(static_cast<xmlParserCtxtPtr>(user)->_private);
}

// Stops the parse once the tree reader has to decide.
void stopIfDeclined(void* user) {
    if (state(user).needTree) {
        xmlStopParser(static_cast<xmlParserCtxtPtr>(user));
    }
}

bool plainName(const xmlChar* name) {
    return name && !xmlStrchr(name, ':');
}

// "num" as given, `length` bytes at `num`; 0 when absent.
int32_t countOf(const xmlChar* num, std::size_t length) {
    if (!num) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(num), length);
    return parseCount(reinterpret_cast<const xmlChar*>(text.c_str()));
}

// An element of plain name `localname` (checked by the caller) starts.
void startPlain(StreamState& s, const xmlChar* localname, const xmlChar* num,
                std::size_t numLength) {
    if (s.depth >= maxStreamDepth) {
        s.needTree = true;
        return;
    }
    const auto count = [&] { return countOf(num, numLength); };
    const bool isClass = xmlStrEqual(localname, reinterpret_cast<const xmlChar*>("class"));
    s.textRun = 0;
    switch (s.depth) {
    case 1:
        s.resetSection(StreamState::Kind::element);
        s.sectionIsClass = isClass;
        s.sectionCount = count();
        break;
    case 2:
        s.sectionLast = StreamState::Kind::element;
        s.sectionLastCount = count();
        s.inClass = isClass;
        if (isClass) {
            s.classes.emplace_back();
        }
        break;
    case 3:
        if (s.inClass) {
            StyleClass& style = s.classes.back();
            const auto is = [localname](const char* name) {
                return xmlStrEqual(localname, reinterpret_cast<const xmlChar*>(name)) != 0;
            };
            s.property = is("fontFamily")  ? &style.fontFamily
                         : is("fontSize")  ? &style.fontSize
                         : is("fontColor") ? &style.fontColor
                         : is("align")     ? &style.align
                         : is("htmlTag")   ? &style.htmlTag
                                           : nullptr;
            s.value.clear();
        }
        break;
    default:
        break;
    }
    ++s.depth;
}

void streamStart(void* user, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                 int namespaceCount, const xmlChar**, int attributeCount, int defaultedCount,
                 const xmlChar** attributes) {
    StreamState& s = state(user);
    if (prefix || uri || namespaceCount > 0 || defaultedCount > 0 || !plainName(localname)) {
        s.needTree = true;
        stopIfDeclined(user);
        return;
    }
    const xmlChar* num = nullptr;
    const xmlChar* numEnd = nullptr;
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar** a = attributes + 5 * i;
        if (a[1] || a[2] || !plainName(a[0])) {
            s.needTree = true;
            stopIfDeclined(user);
            return;
        }
        if (xmlStrEqual(a[0], reinterpret_cast<const xmlChar*>("num"))) {
            num = a[3];
            numEnd = a[4];
        }
    }
    startPlain(s, localname, num, num ? static_cast<std::size_t>(numEnd - num) : 0);
    stopIfDeclined(user);
}

void endElement(StreamState& s) {
    s.textRun = 0;
    --s.depth;
    if (s.depth == 3 && s.property) {
        *s.property = MyString(s.value.c_str(), s.value.size()).trim(" ");
        s.property = nullptr;
    } else if (s.depth == 2) {
        s.inClass = false;
    }
}

void streamEnd(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
    endElement(state(user));
}

// A text, CDATA, comment or processing instruction node at the current depth.
void otherNode(StreamState& s) {
    if (s.depth == 1) {
        s.resetSection(StreamState::Kind::other);
    } else if (s.depth == 2) {
        s.sectionLast = StreamState::Kind::other;
        s.inClass = false;
    }
}

void addText(StreamState& s, const xmlChar* text, int length) {
    s.textRun += static_cast<std::size_t>(std::max(length, 0));
    if (s.textRun > maxStreamTextRun) {
        s.needTree = true;
        return;
    }
    otherNode(s);
    if (s.depth == 4 && s.property && s.value.size() < maxValueBytes && length > 0) {
        s.value.append(reinterpret_cast<const char*>(text),
                       std::min(static_cast<std::size_t>(length), maxValueBytes - s.value.size()));
    }
}

void addCData(StreamState& s, const xmlChar* text, int length) {
    s.textRun = 0;
    addText(s, text, length);
    s.textRun = 0;
}

void addOther(StreamState& s) {
    s.textRun = 0;
    otherNode(s);
}

void streamText(void* user, const xmlChar* text, int length) {
    addText(state(user), text, length);
    stopIfDeclined(user);
}

void streamCData(void* user, const xmlChar* text, int length) {
    addCData(state(user), text, length);
    stopIfDeclined(user);
}

void streamComment(void* user, const xmlChar*) {
    addOther(state(user));
}

void streamPi(void* user, const xmlChar*, const xmlChar*) {
    addOther(state(user));
}

void streamDoctype(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
    state(user).needTree = true;
    stopIfDeclined(user);
}

void streamReference(void* user, const xmlChar*) {
    state(user).needTree = true;
    stopIfDeclined(user);
}

// The table of a parse that the state followed to its end; false when the tree reader has to
// read the file instead.
bool tableOf(StreamState& s, bool wellFormed, StyleTableReader::Table& table) {
    if (s.needTree) {
        return false;
    }
    if (!wellFormed) {
        return true;
    }
    if (s.section == StreamState::Kind::element) {
        if (s.sectionIsClass) {
            table.count = s.sectionCount;
        } else if (s.sectionLast == StreamState::Kind::element) {
            table.count = s.sectionLastCount;
        }
    }
    if (s.classes.size() > static_cast<std::size_t>(table.count)) {
        s.classes.resize(static_cast<std::size_t>(table.count));
    }
    table.styles = std::move(s.classes);
    return true;
}

} // namespace

bool StyleTableReader::readStreaming(const std::string& fileName, Table& table) {
    table = Table();
    // The same input and options as the tree reader: no network, no DTD, entities left as
    // references (a document that declares any goes to the tree reader).
    xmlSAXHandler sax;
    SafeXml::InitHandler(sax, SafeXml::OtherEntities::kUndefined);
    sax.startElementNs = streamStart;
    sax.endElementNs = streamEnd;
    // White space is text, as in the tree.
    sax.characters = streamText;
    sax.ignorableWhitespace = streamText;
    sax.cdataBlock = streamCData;
    sax.comment = streamComment;
    sax.processingInstruction = streamPi;
    sax.internalSubset = streamDoctype;
    sax.externalSubset = streamDoctype;
    sax.reference = streamReference;
    StreamState s;
    // The callbacks get the context itself, for stopping it; the state hangs from it.
    const SafeXml::CResult result = SafeXml::ParseFile(
        fileName, sax, nullptr, [&s](xmlParserCtxtPtr ctxt) { ctxt->_private = &s; });
    if (result.status < 0) {
        table.problem = "datoteka se ne može pročitati";
        return true; // unreadable: no table, as in the tree reader
    }
    if (result.status != 0 && !s.needTree) {
        table.problem = result.errors.First();
        return true;
    }
    return tableOf(s, result.status == 0, table);
}

StyleTableReader::CStream::CStream() : state(std::make_unique<StreamState>()) {}

StyleTableReader::CStream::~CStream() = default;

void StyleTableReader::CStream::start(const xmlChar* name, const xmlChar** attributes) {
    StreamState& s = *state;
    if (s.needTree) {
        return;
    }
    // Names as written: a prefix or a namespace declaration is what the namespace-aware
    // reader declines.
    const xmlChar* num = nullptr;
    bool plain = plainName(name);
    for (const xmlChar** a = attributes; plain && a && a[0]; a += 2) {
        plain = plainName(a[0]) && !xmlStrEqual(a[0], reinterpret_cast<const xmlChar*>("xmlns"));
        if (xmlStrEqual(a[0], reinterpret_cast<const xmlChar*>("num"))) {
            num = a[1] ? a[1] : reinterpret_cast<const xmlChar*>("");
        }
    }
    if (!plain) {
        s.needTree = true;
        return;
    }
    startPlain(s, name, num, num ? static_cast<std::size_t>(xmlStrlen(num)) : 0);
}

void StyleTableReader::CStream::end() {
    if (!state->needTree) {
        endElement(*state);
    }
}

void StyleTableReader::CStream::text(const xmlChar* text, int length) {
    if (!state->needTree) {
        addText(*state, text, length);
    }
}

void StyleTableReader::CStream::cdata(const xmlChar* text, int length) {
    if (!state->needTree) {
        addCData(*state, text, length);
    }
}

void StyleTableReader::CStream::other() {
    if (!state->needTree) {
        addOther(*state);
    }
}

void StyleTableReader::CStream::decline() {
    state->needTree = true;
}

bool StyleTableReader::CStream::finish(Table& table) {
    table = Table();
    return tableOf(*state, true, table);
}

StyleTableReader::Table StyleTableReader::readTree(const std::string& fileName) {
    Table table;
    int32_t& styleCount = table.count;
    std::vector<StyleClass>& styles = table.styles;
    // Nothing from outside the file is loaded: no network, no DTD, entities left as
    // references (expanded above, bounded).
    SafeXml::CErrors errors;
    xmlDoc* doc = SafeXml::ReadTree(fileName, errors);
    if (!doc) {
        table.problem = errors.Any() ? errors.First() : "datoteka se ne može pročitati";
        return table;
    }
    const xmlNode* root = xmlDocGetRootElement(doc);
    const xmlNode* section = root ? xmlGetLastChild(root) : nullptr;
    if (section) {
        const xmlNode* last = named(section, "class") ? section : xmlGetLastChild(section);
        if (last && last->type == XML_ELEMENT_NODE) {
            xmlChar* num = xmlGetProp(last, reinterpret_cast<const xmlChar*>("num"));
            styleCount = parseCount(num);
            xmlFree(num);
        }
    }
    int32_t i = 0;
    for (const xmlNode* c = section ? section->children : nullptr; c && i < styleCount;
         c = c->next) {
        if (c->type != XML_ELEMENT_NODE || !named(c, "class")) {
            continue;
        }
        styles.emplace_back();
        StyleClass& style = styles.back();
        for (const xmlNode* p = c->children; p; p = p->next) {
            if (p->type != XML_ELEMENT_NODE) {
                continue;
            }
            MyString* target = named(p, "fontFamily")  ? &style.fontFamily
                               : named(p, "fontSize")  ? &style.fontSize
                               : named(p, "fontColor") ? &style.fontColor
                               : named(p, "align")     ? &style.align
                               : named(p, "htmlTag")   ? &style.htmlTag
                                                       : nullptr;
            if (!target) {
                continue;
            }
            std::string value;
            gatherText(doc, p->children, 0, value);
            *target = MyString(value.c_str(), value.size()).trim(" ");
        }
        ++i;
    }
    xmlFreeDoc(doc);
    return table;
}

Commands::Commands(int32_t count, std::vector<StyleClass> table, std::string readProblem)
    : styleCount(count), problem(std::move(readProblem)), styles(std::move(table)) {}

Commands::Commands(const std::string& fileName) {
    StyleTableReader::Table table;
    if (!StyleTableReader::readStreaming(fileName, table)) {
        table = StyleTableReader::readTree(fileName);
    }
    styleCount = table.count;
    styles = std::move(table.styles);
    problem = std::move(table.problem);
}

const StyleClass& Commands::item(int32_t index) const {
    if (index < 0 || index >= styleCount || static_cast<std::size_t>(index) >= styles.size()) {
        return emptyStyle;
    }
    return styles[static_cast<std::size_t>(index)];
}
