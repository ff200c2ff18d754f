// isisdump: writes every record of the database "ths.mst"/"ths.xrf" in the current folder
// to "formatirani_izlaz.txt" as tagged text, fields byte for byte as stored.
#include "storage/AtomicFile.h"
#include "storage/FileLookup.h"
#include "storage/ISISDatabase.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

const char* const kOutput = "formatirani_izlaz.txt";

int Fail() {
    std::fprintf(stderr, "isisdump: cannot write %s\n", kOutput);
    return 1;
}

} // namespace

int main() {
    CAtomicFile output(kOutput);
    if (!output.Open()) {
        return Fail();
    }
    std::ifstream master(FindWithExtensionAnyCase("ths.mst"), std::ios::binary);
    std::ifstream crossReference(FindWithExtensionAnyCase("ths.xrf"), std::ios::binary);
    CISISDatabase database(master ? &master : nullptr, crossReference ? &crossReference : nullptr);
    // Every record is looked up by MFN: read both files once (up to a size that fits in
    // memory comfortably) instead of seeking for every leader, directory and pointer.
    database.LoadMasterImage(int64_t{512} << 20);
    database.LoadCrossReferenceImage(int64_t{64} << 20);
    database.ReadControlRecord();
    // MFNs past the cross-reference file cannot exist; a damaged control record must not
    // make the dump run on for billions of empty records.
    const int64_t capacity =
        database.XrfSize() / CISISDatabase::kBlockSize * CISISDatabase::kPointersPerBlock;
    const int64_t last = std::min<int64_t>(database.LastMfn, capacity);
    for (int64_t mfn = 1; mfn <= last; ++mfn) {
        const std::string header = "[RECORD " + std::to_string(mfn) + "]\n";
        if (!output.Write(header) ||
            !output.Write(database.FormatRecord(static_cast<int32_t>(mfn))) ||
            !output.Write("\n\n")) {
            return Fail();
        }
    }
    if (!output.Commit()) {
        return Fail();
    }
    return 0;
}
