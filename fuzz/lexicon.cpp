// The morphological lexicon loader. The first byte chooses the file: even, the bytes that
// follow as they are; odd, those bytes gzip-compressed. A lexicon that loads is then asked for
// every NUL-separated string of the input (its forms among them), and the lemma patterns
// found are shown as the document window shows them.
#include "fuzz/FuzzSupport.h"
#include "fuzz/Gzip.h"
#include "fuzz/MemoryBound.h"
#include "morphology/Dict.h"
#include "morphology/Popuni.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {
constexpr int64_t kBytesPerFileByte = 256;
constexpr int64_t kFixedBytes = int64_t{16} << 20;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string file = (data[0] & 1) != 0 ? fuzz::Gzip(body) : std::string(body);
    const std::string path = fuzz::WriteInput("lexicon.bin.gz", file);
    // The loaded tables are a few times the file's text; a display is a few times its
    // pattern.
    const fuzz::MemoryBound bound(file.size(), kBytesPerFileByte, kFixedBytes);
    int calls = 0;
    std::unique_ptr<CPopuni> lexicon;
    try {
        lexicon = std::make_unique<CPopuni>(path.c_str(), [&calls] { ++calls; });
    } catch (const CPopuni::FileNotFoundException&) {
        fuzz::Finding("a file that exists was not found");
    } catch (const CPopuni::DamagedFileException&) {
        return 0;
    }
    if (calls != 23) {
        fuzz::Finding("a lexicon load did not report its 23 progress steps");
    }
    CPodaci record;
    std::size_t lookups = 0;
    for (std::size_t start = 0; start <= body.size() && lookups < 4000; ++lookups) {
        std::size_t end = body.find('\0', start);
        if (end == std::string_view::npos) {
            end = body.size();
        }
        if (lexicon->lookup(std::string(body.substr(start, end - start)), record)) {
            for (const std::string& pattern : record.lemmaPatterns) {
                (void)CDict::patternDisplay(pattern);
            }
        }
        start = end + 1;
    }
    return 0;
}
