#include "storage/EurovocXmlTree.h"

#include "storage/TermText.h"
#include "storage/XmlSax.h"

#include <libxml/parser.h>

#include <cstdint>
#include <string>

namespace {

bool StartsWithTag(std::string_view name) {
    return name.substr(0, 3) == "Tag";
}

CEurovocXmlTree* Tree(void* userData) {
    return static_cast<CEurovocXmlTree*>(userData);
}

// Namespaced elements are seen by their qualified name.
template <typename Handle>
void WithName(const xmlChar* localName, const xmlChar* prefix, Handle handle) {
    const char* local = reinterpret_cast<const char*>(localName);
    if (prefix == nullptr) {
        handle(std::string_view(local));
        return;
    }
    const std::string qualified = std::string(reinterpret_cast<const char*>(prefix)) + ":" + local;
    handle(std::string_view(qualified));
}

// No exception may cross the parser's C frames: it is kept and the parse stopped.
template <typename Body> void Guarded(void* userData, Body body) {
    try {
        body();
    } catch (...) {
        Tree(userData)->Fail(std::current_exception());
    }
}

void OnStart(void* userData, const xmlChar* localName, const xmlChar* prefix, const xmlChar*, int,
             const xmlChar**, int, int, const xmlChar**) {
    Guarded(userData, [&] {
        WithName(localName, prefix,
                 [&](std::string_view name) { Tree(userData)->StartElement(name); });
    });
}

void OnEnd(void* userData, const xmlChar* localName, const xmlChar* prefix, const xmlChar*) {
    Guarded(userData, [&] {
        WithName(localName, prefix,
                 [&](std::string_view name) { Tree(userData)->EndElement(name); });
    });
}

void OnCharacters(void* userData, const xmlChar* text, int length) {
    Guarded(userData,
            [&] { Tree(userData)->Characters(reinterpret_cast<const char*>(text), length); });
}

} // namespace

void CEurovocXmlTree::Load(const std::string& fileName, const ProgressFunction& progress,
                           int32_t steps) {
    current = CNode{};
    subfields.clear();
    collected.clear();
    failure = nullptr;
    try {
        int32_t calls = 0;
        if (progress && steps >= 1) {
            progress();
            ++calls;
        }
        xmlSAXHandler handler;
        XmlSax::InitHandler(handler);
        handler.startElementNs = OnStart;
        handler.endElementNs = OnEnd;
        handler.characters = OnCharacters;
        handler.cdataBlock = OnCharacters;
        const int result = XmlSax::ParseFile(fileName, handler, this);
        collected.clear();
        collected.shrink_to_fit();
        if (failure) {
            std::rethrow_exception(failure);
        }
        if (result < 0) {
            throw LoadException();
        }
        while (progress && calls < steps - 1) {
            progress();
            ++calls;
        }
        BuildHierarchy();
        if (progress && calls < steps) {
            progress();
        }
    } catch (...) {
        ResetToRoot();
        throw;
    }
}

void CEurovocXmlTree::StartElement(std::string_view name) {
    collected.clear();
    if (name == "RECORD") {
        current = CNode{};
        return;
    }
    if (StartsWithTag(name)) {
        if (name.find('_', 4) == std::string_view::npos) {
            subfields.clear();
        }
        return;
    }
    if (name.find('-') != std::string_view::npos && name.size() >= 3 &&
        name[name.size() - 2] != '_') {
        subfields.clear();
    }
}

void CEurovocXmlTree::EndElement(std::string_view name) {
    if (name == "RECORD") {
        if (CompleteRecord(current)) {
            nodes.push_back(std::move(current));
            current = CNode{}; // a record element without a start sees a fresh record
        }
        return;
    }
    const TermText::CElementName read = TermText::ParseElementName(name);
    if (!read.recognized) {
        return;
    }
    if (read.subfield) {
        subfields[read.code] = collected;
        return;
    }
    HandleField(read.tag);
}

int32_t CEurovocXmlTree::NumberFrom(char code) {
    return TermText::ParseNumber(subfields[code]);
}

void CEurovocXmlTree::HandleField(int32_t tag) {
    auto link = [&] { return CLink{NumberFrom('1'), subfields['0']}; };
    switch (tag) {
    case 250:
        current.term[0] = TermText::Compose(subfields);
        break;
    case 258:
        current.term[1] = TermText::Compose(subfields);
        break;
    case 251:
        current.label = collected;
        break;
    case 330:
        current.sn[0].push_back(TermText::Compose(subfields));
        break;
    case 338:
        current.sn[1].push_back(TermText::Compose(subfields));
        break;
    case 450:
        current.uf[0].push_back(TermText::Compose(subfields));
        break;
    case 458:
        current.uf[1].push_back(TermText::Compose(subfields));
        break;
    case 800:
        current.headLines.push_back(collected);
        break;
    case 400:
        current.vidi = NumberFrom('1');
        break;
    case 461:
        current.bt = NumberFrom('1');
        break;
    case 522:
        current.prednaslov = NumberFrom('1');
        break;
    case 561:
        current.podrucje = NumberFrom('1');
        break;
    case 562:
        current.potpodrucje = NumberFrom('1');
        break;
    case 430:
        current.prije.push_back(link());
        break;
    case 440:
        current.poslije.push_back(link());
        break;
    case 550:
        current.rt.push_back(link());
        break;
    case 553:
        current.rtNt.push_back(link());
        break;
    case 556:
        current.rtBt.push_back(link());
        break;
    case 900:
        current.id = TermText::ParseNumber(collected);
        break;
    case 901: {
        const auto it = subfields.find('6');
        current.kind = it == subfields.end() || it->second.empty() ? '\0' : it->second[0];
        break;
    }
    case 909:
        current.level = TermText::ParseNumber(collected);
        break;
    default:
        break;
    }
}
