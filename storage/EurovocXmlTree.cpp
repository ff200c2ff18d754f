#include "storage/EurovocXmlTree.h"

#include "storage/ThesaurusFields.h"
#include "util/Gzip.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// About how many records the file holds, to size the node list once: the real thesaurus
// takes some 430 bytes of XML per record, and packs about 10 to 1 with gzip. Only the
// reservation rests on the guess; the records are what the file holds.
std::size_t ExpectedRecords(const std::string& fileName) {
    std::error_code error;
    const auto onDisk = std::filesystem::file_size(fileName, error);
    if (error) {
        return 0;
    }
    CGzipReader probe;
    constexpr std::uintmax_t kPacking = 10;
    const std::uintmax_t bytes =
        probe.Open(fileName) && probe.IsCompressed() ? onDisk * kPacking : onDisk;
    constexpr std::uintmax_t kBytesPerRecord = 384;
    constexpr std::uintmax_t kMostReserved = std::uintmax_t{1} << 20;
    return static_cast<std::size_t>(std::min(bytes / kBytesPerRecord, kMostReserved));
}

} // namespace

void CEurovocXmlTree::Load(const std::string& fileName, const ProgressFunction& progress,
                           int32_t steps) {
    damage = CDamage{};
    try {
        nodes.reserve(nodes.size() + ExpectedRecords(fileName) + 1);
        nodes.emplace_back(); // the record being read
        currentTouched = false;
        int32_t calls = 0;
        if (progress && steps >= 1) {
            progress();
            ++calls;
        }
        const size_t before = nodes.size() - 1;
        const ThesaurusXml::CResult read = ThesaurusXml::Read(fileName, *this);
        const int result = read.status;
        nodes.pop_back();
        const bool anyRecord = nodes.size() > before;
        // Unreadable, or not well-formed without a single record before the error (random
        // bytes, another kind of file): no thesaurus, and not one to replace the open one with.
        // A cut-off thesaurus keeps the records read before the cut.
        if (result < 0) {
            throw LoadException(fileName + ": " + read.errors.First());
        }
        if (result > 0 && !anyRecord) {
            throw LoadException();
        }
        damage.damaged = result > 0;
        damage.cutFields = read.cutFields;
        FinishLoad(progress, steps, calls);
    } catch (...) {
        ResetToRoot();
        throw;
    }
}

void CEurovocXmlTree::RecordStart() {
    if (currentTouched) {
        nodes.back() = CNode{};
        currentTouched = false;
    }
}

void CEurovocXmlTree::RecordEnd() {
    if (CompleteRecord(nodes.back())) {
        nodes.emplace_back(); // a record element without a start sees a fresh record
        currentTouched = false;
    } else {
        currentTouched = true; // dropped, it stays the current record until the next start
    }
}

void CEurovocXmlTree::Field(int32_t tag, ThesaurusXml::CFieldValues& values) {
    currentTouched = true;
    ThesaurusFields::Store(nodes.back(), tag, values);
}
