// The XML thesaurus loader (plain or gzip-compressed, which libxml2 tells by content), and
// the XML record reader that isisbuild converts such files with.
#include "fuzz/FuzzSupport.h"
#include "fuzz/Gzip.h"
#include "fuzz/MemoryBound.h"
#include "fuzz/TreeWalk.h"
#include "storage/EurovocXmlTree.h"
#include "storage/XmlRecordReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Memory per byte of the file: the model keeps the records' texts (a gzip file's text may be
// a thousand times the file) in nodes larger than the text.
constexpr int64_t kBytesPerFileByte = 64;
constexpr int64_t kFixedBytes = int64_t{32} << 20;

void ReadFile(const std::string& path, std::size_t fileBytes) {
    const fuzz::MemoryBound bound(fileBytes, kBytesPerFileByte, kFixedBytes);
    {
        CEurovocXmlTree tree;
        if (fuzz::LoadChecked(tree, path)) {
            fuzz::WalkTree(tree);
        }
    }
    std::vector<CXmlRecordReader::Record> records;
    if (CXmlRecordReader::Read(path, records) < 0 && !records.empty()) {
        fuzz::Finding("an unreadable file gave records");
    }
}

// The input with every run of 8 or more blanks made 4096 times as long, gzip-compressed: a
// small file whose text is large, as a hostile .xml.gz is.
std::string Inflated(std::string_view text) {
    constexpr std::size_t kMaxText = std::size_t{64} << 20;
    std::string out;
    std::size_t i = 0;
    while (i < text.size() && out.size() < kMaxText) {
        std::size_t run = 0;
        while (i + run < text.size() && (text[i + run] == ' ' || text[i + run] == '\n')) {
            ++run;
        }
        if (run >= 8) {
            out.append(std::min(run * 4096, kMaxText), ' ');
            i += run;
        } else {
            out += text[i++];
        }
    }
    return fuzz::Gzip(out, 9);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    ReadFile(fuzz::WriteInput("thesaurus.xml", input), size);
    // A gzip bomb must take memory in proportion to the records kept, not to its text.
    // fuzz/run turns this on; LUMO_FUZZ_GZIP_BOMBS=0 (or unset) leaves it off, for speed.
    static const bool bombs = [] {
        const char* value = std::getenv("LUMO_FUZZ_GZIP_BOMBS");
        return value != nullptr && std::string_view(value) != "0";
    }();
    if (bombs) {
        const std::string packed = Inflated(input);
        ReadFile(fuzz::WriteInput("thesaurus.xml.gz", packed), packed.size());
    }
    return 0;
}
