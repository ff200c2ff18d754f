#include "storage/ThesaurusXmlReader.h"

#include <cstring>
#include <exception>

namespace ThesaurusXml {

namespace {

struct CState {
    explicit CState(CHandler& to) : handler(to) {}
    CHandler& handler;
    xmlParserCtxtPtr context = nullptr;
    TermText::CSubfieldTable subfields;
    std::string collected;
    std::string qualified;
    std::exception_ptr failure;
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
        const char* name = NameOf(state, localName, prefix);
        state.collected.clear();
        if (IsRecord(name)) {
            state.handler.RecordStart();
            return;
        }
        const TermText::CElementName element = TermText::ParseElementName(name);
        if (element.recognized && !element.subfield) {
            state.subfields.Clear(); // a field's subfields are read afresh
        }
    });
}

void OnEnd(void* userData, const xmlChar* localName, const xmlChar* prefix, const xmlChar*) {
    Guarded(userData, [&](CState& state) {
        const char* name = NameOf(state, localName, prefix);
        if (IsRecord(name)) {
            state.handler.RecordEnd();
            return;
        }
        const TermText::CElementName element = TermText::ParseElementName(name);
        if (!element.recognized) {
            return;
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
        state.collected.append(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    });
}

} // namespace

SafeXml::CResult Read(const std::string& fileName, CHandler& handler) {
    CState state(handler);
    xmlSAXHandler sax;
    SafeXml::InitHandler(sax, SafeXml::OtherEntities::kEmpty);
    sax.startElementNs = OnStart;
    sax.endElementNs = OnEnd;
    sax.characters = OnCharacters;
    sax.ignorableWhitespace = OnCharacters; // as in libxml2's own SAX2 setup
    sax.cdataBlock = OnCharacters;
    SafeXml::CResult result = SafeXml::ParseFile(
        fileName, sax, &state, [&](xmlParserCtxtPtr context) { state.context = context; });
    if (state.failure) {
        std::rethrow_exception(state.failure);
    }
    return result;
}

} // namespace ThesaurusXml
