#include "storage/EurovocXmlTree.h"

#include "storage/XmlSax.h"

#include <libxml/parser.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

bool IsRecord(const char* name) {
    return name[0] == 'R' && std::strcmp(name, "RECORD") == 0;
}

// A field element starts ("Tag_250", "X-250", not "Tag_250_a", "X-250_a"): its subfields are
// read afresh.
bool StartsField(const char* name) {
    if (name[0] == 'T' && name[1] == 'a' && name[2] == 'g') {
        if (name[3] == '\0') {
            return true;
        }
        for (const char* at = name + 4; *at != '\0'; ++at) {
            if (*at == '_') {
                return false;
            }
        }
        return true;
    }
    bool dash = false;
    const char* end = name;
    for (; *end != '\0'; ++end) {
        dash = dash || *end == '-';
    }
    return dash && end - name >= 3 && end[-2] != '_';
}

CEurovocXmlTree* Tree(void* userData) {
    return static_cast<CEurovocXmlTree*>(userData);
}

// Namespaced elements are seen by their qualified name.
const char* NameOf(void* userData, const xmlChar* localName, const xmlChar* prefix) {
    const char* local = reinterpret_cast<const char*>(localName);
    if (prefix == nullptr) {
        return local;
    }
    return Tree(userData)->QualifiedName(reinterpret_cast<const char*>(prefix), local);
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
    Guarded(userData, [&] { Tree(userData)->StartElement(NameOf(userData, localName, prefix)); });
}

void OnEnd(void* userData, const xmlChar* localName, const xmlChar* prefix, const xmlChar*) {
    Guarded(userData, [&] { Tree(userData)->EndElement(NameOf(userData, localName, prefix)); });
}

void OnCharacters(void* userData, const xmlChar* text, int length) {
    Guarded(userData,
            [&] { Tree(userData)->Characters(reinterpret_cast<const char*>(text), length); });
}

// About how many records the file holds, to size the node list once: the real thesaurus
// takes some 430 bytes of XML per record. For gzip the trailer gives the unpacked size,
// trusted only up to a plausible packing ratio so that a forged one reserves little.
std::size_t ExpectedRecords(const std::string& fileName) {
    std::error_code error;
    const auto onDisk = std::filesystem::file_size(fileName, error);
    if (error) {
        return 0;
    }
    std::uintmax_t bytes = onDisk;
    std::ifstream in(fileName, std::ios::binary);
    unsigned char magic[2] = {};
    if (onDisk >= 18 && in.read(reinterpret_cast<char*>(magic), 2) && magic[0] == 0x1f &&
        magic[1] == 0x8b) {
        unsigned char trailer[4] = {};
        if (in.seekg(-4, std::ios::end) && in.read(reinterpret_cast<char*>(trailer), 4)) {
            const std::uintmax_t unpacked = trailer[0] | (trailer[1] << 8) | (trailer[2] << 16) |
                                            (static_cast<std::uintmax_t>(trailer[3]) << 24);
            bytes = std::min(std::max(unpacked, onDisk), onDisk * 16);
        }
    }
    constexpr std::uintmax_t kBytesPerRecord = 384;
    constexpr std::uintmax_t kMostReserved = std::uintmax_t{1} << 20;
    return static_cast<std::size_t>(std::min(bytes / kBytesPerRecord, kMostReserved));
}

} // namespace

const char* CEurovocXmlTree::QualifiedName(const char* prefix, const char* local) {
    qualified.assign(prefix);
    qualified += ':';
    qualified += local;
    return qualified.c_str();
}

void CEurovocXmlTree::Load(const std::string& fileName, const ProgressFunction& progress,
                           int32_t steps) {
    subfields.Clear();
    collected.clear();
    failure = nullptr;
    try {
        nodes.reserve(nodes.size() + ExpectedRecords(fileName) + 1);
        nodes.emplace_back(); // the record being read
        currentTouched = false;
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
        handler.ignorableWhitespace = OnCharacters; // as in libxml2's own SAX2 setup
        handler.cdataBlock = OnCharacters;
        const size_t before = nodes.size() - 1;
        const int result = XmlSax::ParseFile(fileName, handler, this);
        nodes.pop_back();
        const bool anyRecord = nodes.size() > before;
        subfields.Clear();
        collected.clear();
        collected.shrink_to_fit();
        qualified.clear();
        qualified.shrink_to_fit();
        if (failure) {
            std::rethrow_exception(failure);
        }
        // Unreadable, or not well-formed without a single record before the error (random
        // bytes, another kind of file): no thesaurus, and not one to replace the open one with.
        // A cut-off thesaurus keeps the records read before the cut.
        if (result < 0 || (result > 0 && !anyRecord)) {
            throw LoadException();
        }
        FinishLoad(progress, steps, calls);
    } catch (...) {
        ResetToRoot();
        throw;
    }
}

void CEurovocXmlTree::StartElement(const char* name) {
    collected.clear();
    if (IsRecord(name)) {
        if (currentTouched) {
            nodes.back() = CNode{};
            currentTouched = false;
        }
        return;
    }
    if (StartsField(name)) {
        subfields.Clear();
    }
}

void CEurovocXmlTree::EndElement(const char* name) {
    if (IsRecord(name)) {
        if (CompleteRecord(nodes.back())) {
            nodes.emplace_back(); // a record element without a start sees a fresh record
            currentTouched = false;
        } else {
            currentTouched = true; // dropped, it stays the current record until the next start
        }
        return;
    }
    const TermText::CElementName read = TermText::ParseElementName(name);
    if (!read.recognized) {
        return;
    }
    if (read.subfield) {
        subfields.Set(read.code, collected);
        return;
    }
    HandleField(read.tag);
}

int32_t CEurovocXmlTree::NumberFrom(char code) const {
    return TermText::ParseNumber(subfields.Get(code));
}

void CEurovocXmlTree::HandleField(int32_t tag) {
    CNode& current = nodes.back();
    currentTouched = true;
    auto link = [&] { return CLink{NumberFrom('1'), std::string(subfields.Get('0'))}; };
    auto compose = [&](std::string& out) { TermText::Compose(subfields, out); };
    switch (tag) {
    case 250:
        compose(current.term[0]);
        break;
    case 258:
        compose(current.term[1]);
        break;
    case 251:
        current.label = collected;
        break;
    case 330:
        compose(current.sn[0].emplace_back());
        break;
    case 338:
        compose(current.sn[1].emplace_back());
        break;
    case 450:
        compose(current.uf[0].emplace_back());
        break;
    case 458:
        compose(current.uf[1].emplace_back());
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
        const std::string_view kind = subfields.Get('6');
        current.kind = kind.empty() ? '\0' : kind[0];
        break;
    }
    case 909:
        current.level = TermText::ParseNumber(collected);
        break;
    default:
        break;
    }
}
