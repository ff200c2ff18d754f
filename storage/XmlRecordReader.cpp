#include "storage/XmlRecordReader.h"

#include "storage/TermText.h"
#include "storage/XmlSax.h"

#include <exception>
#include <string_view>

namespace {

struct CState {
    std::vector<CXmlRecordReader::Record>* records = nullptr;
    CXmlRecordReader::Record record;
    bool inRecord = false;
    bool inField = false;
    bool fieldHasSubfields = false;
    std::string fieldText;
    std::string collected;
    std::exception_ptr failure;
};

std::string_view Name(const xmlChar* localName) {
    return std::string_view(reinterpret_cast<const char*>(localName));
}

void OnStart(void* userData, const xmlChar* localName, const xmlChar*, const xmlChar*, int,
             const xmlChar**, int, int, const xmlChar**) {
    auto& state = *static_cast<CState*>(userData);
    try {
        const std::string_view name = Name(localName);
        state.collected.clear();
        if (name == "RECORD") {
            state.record.clear();
            state.inRecord = true;
            state.inField = false;
            return;
        }
        const TermText::CElementName element =
            TermText::ParseElementName(reinterpret_cast<const char*>(localName));
        if (state.inRecord && element.recognized && !element.subfield) {
            state.inField = true;
            state.fieldHasSubfields = false;
            state.fieldText.clear();
        }
    } catch (...) {
        state.failure = std::current_exception();
    }
}

void OnEnd(void* userData, const xmlChar* localName, const xmlChar*, const xmlChar*) {
    auto& state = *static_cast<CState*>(userData);
    try {
        const std::string_view name = Name(localName);
        if (name == "RECORD") {
            if (state.inRecord) {
                state.records->push_back(std::move(state.record));
            }
            state.record.clear();
            state.inRecord = false;
            return;
        }
        const TermText::CElementName element =
            TermText::ParseElementName(reinterpret_cast<const char*>(localName));
        if (!state.inField || !element.recognized) {
            return;
        }
        if (element.subfield) {
            state.fieldText += '^';
            state.fieldText += element.code;
            state.fieldText += state.collected;
            state.fieldHasSubfields = true;
            return;
        }
        state.record.push_back(CXmlRecordReader::CField{
            element.tag, state.fieldHasSubfields ? state.fieldText : state.collected});
        state.inField = false;
    } catch (...) {
        state.failure = std::current_exception();
    }
}

void OnCharacters(void* userData, const xmlChar* text, int length) {
    auto& state = *static_cast<CState*>(userData);
    try {
        state.collected.append(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    } catch (...) {
        state.failure = std::current_exception();
    }
}

} // namespace

int CXmlRecordReader::Read(const std::string& fileName, std::vector<Record>& records) {
    CState state;
    std::vector<Record> read;
    state.records = &read;
    xmlSAXHandler handler;
    XmlSax::InitHandler(handler);
    handler.startElementNs = OnStart;
    handler.endElementNs = OnEnd;
    handler.characters = OnCharacters;
    handler.cdataBlock = OnCharacters;
    const int result = XmlSax::ParseFile(fileName, handler, &state);
    if (state.failure) {
        std::rethrow_exception(state.failure);
    }
    if (result < 0) {
        return -1;
    }
    records = std::move(read);
    return result;
}
