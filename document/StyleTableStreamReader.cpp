#include "document/StyleTableReader.h"

#include "xml/SafeXml.h"

#include <algorithm>

#include <libxml/parserInternals.h>

// What the streaming reader keeps: the root's current last child (the section) and, of the
// section, its last child and its "class" children.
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

using StyleTableReader::kMaxValueBytes;
using StyleTableReader::parseCount;
using StyleTableReader::StreamState;

// Documents nested this deep, or with text runs this long, meet limits of the tree builder:
// the tree reader decides those.
constexpr int32_t kMaxStreamDepth = 200;
constexpr std::size_t kMaxStreamTextRun = std::size_t{4} << 20;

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
    if (s.depth >= kMaxStreamDepth) {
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
    if (s.textRun > kMaxStreamTextRun) {
        s.needTree = true;
        return;
    }
    otherNode(s);
    if (s.depth == 4 && s.property && s.value.size() < kMaxValueBytes && length > 0) {
        s.value.append(reinterpret_cast<const char*>(text),
                       std::min(static_cast<std::size_t>(length), kMaxValueBytes - s.value.size()));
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
