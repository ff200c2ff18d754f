// The CDS/ISIS record reader and isisdump's record text on a database pair made from one
// input: the control record, the dump loop over every MFN, the leader/record reads of a
// caller that sizes its buffers from the leader, and the cross-reference walk.
#include "fuzz/FuzzSupport.h"
#include "fuzz/MemoryBound.h"
#include "storage/ISISDatabase.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const fuzz::IsisPair pair = fuzz::SplitIsis(data, size);
    // The streams and the images hold the files; a record read is never larger than them.
    const fuzz::MemoryBound bound(size, 16, int64_t{4} << 20);
    std::istringstream master{std::string(pair.mst)};
    std::istringstream crossReference{std::string(pair.xrf)};
    CISISDatabase database(&master, &crossReference);
    if (pair.flag) {
        database.LoadMasterImage(int64_t{1} << 20);
    }
    database.ReadControlRecord();

    // The dump loop of isisdump, bounded by the cross-reference capacity as there.
    const int64_t capacity =
        database.XrfSize() / CISISDatabase::kBlockSize * CISISDatabase::kPointersPerBlock;
    const int64_t last = std::min<int64_t>({database.LastMfn, capacity, 2000});
    for (int64_t mfn = 1; mfn <= last; ++mfn) {
        (void)database.FormatRecord(static_cast<int32_t>(mfn));
    }
    (void)database.FormatRecord(0);
    (void)database.FormatRecord(-1);
    (void)database.FormatRecord(database.LastMfn + 1);

    for (int64_t mfn = 1; mfn <= std::min<int64_t>(last, 64); ++mfn) {
        CISISDatabase::CLeader leader;
        if (database.ReadLeader(static_cast<int32_t>(mfn), leader) != 0) {
            continue;
        }
        const int32_t dataLength = RecordLength(leader) - leader.BASE;
        if (leader.NVF < 0 || dataLength < 0) {
            continue;
        }
        std::vector<CISISDatabase::CDirEntry> entries(static_cast<std::size_t>(leader.NVF) + 1);
        std::vector<char> text(static_cast<std::size_t>(dataLength) + 1);
        if (database.ReadRecord(static_cast<int32_t>(mfn), entries.data(), leader.NVF, text.data(),
                                dataLength) == 0) {
            for (int32_t i = 0; i < leader.NVF; ++i) {
                const CISISDatabase::CDirEntry& entry = entries[static_cast<std::size_t>(i)];
                if (entry.POS < 0 || entry.LEN < 0 || entry.POS + entry.LEN > dataLength) {
                    fuzz::Finding("a directory entry outside the data area was returned");
                }
                const std::string_view field(text.data() + entry.POS,
                                             static_cast<std::size_t>(entry.LEN));
                (void)SubfieldValue(field, 'a');
                (void)SubfieldView(field, '^');
            }
        }
        // A caller asking for less than the leader holds, or for too much.
        (void)database.ReadRecord(static_cast<int32_t>(mfn), entries.data(), leader.NVF / 2,
                                  text.data(), dataLength / 2);
    }

    // The loader's walk: cross-reference blocks in file order, records by position.
    int32_t xrfpos = 0;
    int32_t pointers[CISISDatabase::kPointersPerBlock];
    std::vector<CISISDatabase::CDirEntry> entries;
    std::string fields;
    for (int block = 0; block < 64 && database.ReadXrfBlock(xrfpos, pointers) == 0; ++block) {
        for (int32_t pointer : pointers) {
            const int64_t position = CISISDatabase::RecordPosition(pointer);
            CISISDatabase::CLeader leader;
            if (position >= 0 && database.ReadRecordAt(position, leader, entries, fields) == 0) {
                for (const CISISDatabase::CDirEntry& entry : entries) {
                    if (entry.POS < 0 || entry.LEN < 0 ||
                        static_cast<std::size_t>(entry.POS) + static_cast<std::size_t>(entry.LEN) >
                            fields.size()) {
                        fuzz::Finding("a directory entry outside the record was returned");
                    }
                }
            }
        }
        if (xrfpos < 0) {
            break;
        }
    }
    return 0;
}
