// isisdump: writes every record of the database "ths.mst"/"ths.xrf" in the current folder
// to "formatirani_izlaz.txt" as tagged text, fields byte for byte as stored.
#include "cmdline/CommandLine.h"
#include "storage/FileLookup.h"
#include "storage/ISISDatabase.h"
#include "util/AtomicFile.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

const char* const kOutput = "formatirani_izlaz.txt";

// Set by SIGINT/SIGTERM; the dump loop stops at the next record and the temporary output
// is removed on the normal way out (nothing but this flag is safe inside a handler).
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void OnStopSignal(int signal) {
    stopSignal = signal;
}

// The reason comes from the failed step ("...: No space left on device").
int Fail(const CAtomicFile& output) {
    std::fprintf(stderr, "isisdump: cannot write %s: %s\n", kOutput, output.Error().c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app("Writes every record of the CDS/ISIS database ths.mst/ths.xrf in the current "
                 "folder to formatirani_izlaz.txt as tagged text, fields byte for byte as stored.",
                 "isisdump");
    tool::AddVersionFlag(app);
    if (const auto parsed = tool::ParseCommandLine(app, argc, argv)) {
        return *parsed;
    }
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    const int status = [] {
        // The pair in any letter case, as Lumo finds it; a run of isisbuild killed while
        // replacing it is completed first.
        RecoverPair(FindAnyCase("ths.mst"), FindAnyCase("ths.xrf"));
        // A folder, device or pipe in place of a file is refused: its size says nothing
        // about records. Without the pair the old output stays as it was.
        std::ifstream master;
        std::ifstream crossReference;
        const auto open = [](const char* name, std::ifstream& stream) {
            std::string reason;
            if (OpenRegularFile(FindAnyCase(name), stream, &reason)) {
                return true;
            }
            std::fprintf(stderr, "isisdump: %s: %s\n", name, reason.c_str());
            return false;
        };
        if (!open("ths.mst", master) || !open("ths.xrf", crossReference)) {
            return 1;
        }
        CAtomicFile output(kOutput);
        if (!output.Open()) {
            return Fail(output);
        }
        CISISDatabase database(&master, &crossReference);
        // Every record is looked up by MFN: read both files once (up to a size that fits in
        // memory comfortably) instead of seeking for every leader, directory and pointer.
        database.LoadMasterImage(int64_t{512} << 20);
        database.LoadCrossReferenceImage(int64_t{64} << 20);
        database.ReadControlRecord();
        if (!database.LayoutKnown()) {
            std::fprintf(stderr,
                         "isisdump: ths.mst: no record can be read in any known CDS/ISIS layout\n");
            return 1;
        }
        // MFNs past the cross-reference file cannot exist; a damaged control record must not
        // make the dump run on for billions of empty records.
        const int64_t capacity =
            database.XrfSize() / CISISDatabase::kBlockSize * CISISDatabase::kPointersPerBlock;
        const int64_t last = std::min<int64_t>(database.LastMfn, capacity);
        for (int64_t mfn = 1; mfn <= last && stopSignal == 0; ++mfn) {
            const std::string header = "[RECORD " + std::to_string(mfn) + "]\n";
            if (!output.Write(header) ||
                !output.Write(database.FormatRecord(static_cast<int32_t>(mfn))) ||
                !output.Write("\n\n")) {
                return Fail(output);
            }
        }
        if (stopSignal != 0) {
            return 1; // the temporary output goes with `output`
        }
        if (!output.Commit()) {
            return Fail(output);
        }
        return 0;
    }();
    if (stopSignal != 0) {
        // Die of the signal, as the caller expects, now that nothing is left behind.
        const int signal = stopSignal;
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    return status;
}
