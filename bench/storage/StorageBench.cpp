// Loads the real-scale thesaurus in both forms and compares each load with the bare operation
// on the same files in the same run: read(2) of the ISIS pair into fresh memory, and an empty
// SAX2 pass over the XML.
#include "bench/common/BenchResult.h"
#include "storage/EurovocISISTree.h"
#include "storage/EurovocXmlTree.h"

#include <libxml/parser.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The whole file in one read(2) into memory the call allocates.
size_t ReadWhole(const std::string& name) {
    const int fd = open(name.c_str(), O_RDONLY);
    if (fd < 0) {
        return 0;
    }
    struct stat st {};
    fstat(fd, &st);
    const auto size = static_cast<size_t>(st.st_size);
    std::unique_ptr<char[]> bytes(new char[size]);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = read(fd, bytes.get() + done, size - done);
        if (got <= 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    close(fd);
    return done;
}

} // namespace

int main() {
    const std::string dir = bench::SharedDataDir() + "/eurovoc/";
    const std::string mst = dir + "eurovoc.mst";
    const std::string xrf = dir + "eurovoc.xrf";
    const std::string gz = dir + "eurovoc.xml.gz";
    if (!std::filesystem::exists(mst) || !std::filesystem::exists(xrf) ||
        !std::filesystem::exists(gz)) {
        std::printf("bench_storage: no real EUROVOC in %s, skipped\n", dir.c_str());
        return 0;
    }
    volatile size_t sink = 0;

    const bench::CMedians isis = bench::AlternatingMedians(
        25,
        [&] {
            CEurovocISISTree tree;
            tree.Load(mst, nullptr, 20);
            sink = sink + tree.nodes.size();
        },
        [&] { sink = sink + ReadWhole(mst) + ReadWhole(xrf); });
    bench::PrintResult("ISIS thesaurus load (ms) vs read(2) of both files", isis.ours,
                       isis.baseline, "<= 10",
                       {true, "EUROVOC eurovoc.mst + .xrf, 16,990 records"});

    // Both parses read the file through libxml2 and zlib.
    const bench::CMedians xml = bench::AlternatingMedians(
        15,
        [&] {
            CEurovocXmlTree tree;
            tree.Load(gz, nullptr, 20);
            sink = sink + tree.nodes.size();
        },
        [&] {
            xmlSAXHandler empty{};
            empty.initialized = XML_SAX2_MAGIC;
            sink = sink + static_cast<size_t>(xmlSAXUserParseFile(&empty, nullptr, gz.c_str()) + 1);
        });
    bench::PrintResult("XML thesaurus load (ms) vs empty SAX2 pass", xml.ours, xml.baseline,
                       "<= 1.5", {true, "EUROVOC eurovoc.xml.gz, 16,990 records"});
    return 0;
}
