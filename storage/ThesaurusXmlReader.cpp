#include "storage/ThesaurusXmlReader.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <exception>

namespace ThesaurusXml {

namespace {

// What an element name stands for.
struct CName {
    const xmlChar* localName = nullptr;
    const xmlChar* prefix = nullptr;
    bool record = false;
    TermText::CElementName element;
};

struct CState {
    explicit CState(CHandler& to) : handler(to) {}
    CHandler& handler;
    xmlParserCtxtPtr context = nullptr;
    TermText::CSubfieldTable subfields;
    std::string collected;
    bool collectedCut = false; // text since the element started went past kMostFieldText
    int64_t cutFields = 0;
    std::string qualified;
    std::exception_ptr failure;
    // Names told apart once per parse: libxml2 hands every start and end of an element the
    // same name pointers from its dictionary, which lives as long as the parse. A slot holds
    // the last name that fell into it; a name seen anew is told apart again.
    std::array<CName, 64> names;
};

CState& State(void* userData) {
    return *static_cast<CState*>(userData);
}

bool IsRecord(const char* name) {
    return name[0] == 'R' && std::strcmp(name, "RECORD") == 0;
}

// Namespaced elements are seen by their qualified name.
const char* NameOf(CState& state, const xmlChar* localName, const xmlChar* prefix) {
    const char* local = reinterpret_cast<const char*>(localName);
    if (prefix == nullptr) {
        return local;
    }
    state.qualified.assign(reinterpret_cast<const char*>(prefix));
    state.qualified += ':';
    state.qualified += local;
    return state.qualified.c_str();
}

const CName& Classify(CState& state, const xmlChar* localName, const xmlChar* prefix) {
    const auto key = reinterpret_cast<std::uintptr_t>(localName) ^
                     (reinterpret_cast<std::uintptr_t>(prefix) >> 4);
    CName& slot = state.names[(key >> 3 ^ key >> 9) % state.names.size()];
    if (slot.localName != localName || slot.prefix != prefix) {
        const char* name = NameOf(state, localName, prefix);
        slot.localName = localName;
        slot.prefix = prefix;
        slot.record = IsRecord(name);
        slot.element = TermText::ParseElementName(name);
    }
    return slot;
}

// No exception may cross the parser's C frames: it is kept and the parse stopped.
template <typename Body> void Guarded(void* userData, Body body) {
    CState& state = State(userData);
    if (state.failure) {
        return;
    }
    try {
        body(state);
    } catch (...) {
        state.failure = std::current_exception();
        if (state.context != nullptr) {
            xmlStopParser(state.context);
        }
    }
}

void OnStart(void* userData, const xmlChar* localName, const xmlChar* prefix, const xmlChar*, int,
             const xmlChar**, int, int, const xmlChar**) {
    Guarded(userData, [&](CState& state) {
        const CName& name = Classify(state, localName, prefix);
        state.collected.clear();
        state.collectedCut = false;
        if (name.record) {
            state.handler.RecordStart();
            return;
        }
        const TermText::CElementName& element = name.element;
        if (element.recognized && !element.subfield) {
            state.subfields.Clear(); // a field's subfields are read afresh
        }
    });
}

void OnEnd(void* userData, const xmlChar* localName, const xmlChar* prefix, const xmlChar*) {
    Guarded(userData, [&](CState& state) {
        const CName& name = Classify(state, localName, prefix);
        if (name.record) {
            state.handler.RecordEnd();
            return;
        }
        const TermText::CElementName& element = name.element;
        if (!element.recognized) {
            return;
        }
        if (state.collectedCut) {
            ++state.cutFields;
            state.collectedCut = false;
        }
        if (element.subfield) {
            state.subfields.Set(element.code, state.collected);
            return;
        }
        CFieldValues values(state.subfields, state.collected);
        state.handler.Field(element.tag, values);
    });
}

void OnCharacters(void* userData, const xmlChar* text, int length) {
    Guarded(userData, [&](CState& state) {
        // Blanks between elements pile up here too: what no field can keep is dropped.
        const std::size_t room = kMostFieldText - state.collected.size();
        auto size = static_cast<std::size_t>(length);
        if (size > room) {
            size = room;
            state.collectedCut = true;
        }
        state.collected.append(reinterpret_cast<const char*>(text), size);
    });
}

} // namespace

CResult Read(const std::string& fileName, CHandler& handler) {
    CState state(handler);
    xmlSAXHandler sax;
    SafeXml::InitHandler(sax, SafeXml::OtherEntities::kEmpty);
    sax.startElementNs = OnStart;
    sax.endElementNs = OnEnd;
    sax.characters = OnCharacters;
    sax.ignorableWhitespace = OnCharacters; // as in libxml2's own SAX2 setup
    sax.cdataBlock = OnCharacters;
    CResult result;
    static_cast<SafeXml::CResult&>(result) = SafeXml::ParseFile(
        fileName, sax, &state, [&](xmlParserCtxtPtr context) { state.context = context; });
    if (state.failure) {
        std::rethrow_exception(state.failure);
    }
    result.cutFields = state.cutFields;
    return result;
}

} // namespace ThesaurusXml
