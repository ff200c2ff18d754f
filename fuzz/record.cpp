// The reader of the indexer's record beside a document. What it accepts must write back to
// text that reads as the same record.
#include "record/Record.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/MemoryBound.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The entries hold the file's text and a few words more per line.
    const fuzz::MemoryBound bound(size, 64, int64_t{4} << 20);
    CRecord record;
    try {
        record = CRecord::Parse(text);
    } catch (const CRecordError&) {
        return 0;
    }
    const std::string written = record.Text();
    try {
        if (CRecord::Parse(written).Text() != written) {
            fuzz::Finding("a record read back differs");
        }
    } catch (const CRecordError&) {
        fuzz::Finding("a record written cannot be read back");
    }
    return 0;
}
