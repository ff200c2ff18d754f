// Loads the real-scale thesaurus in both forms and compares each load with a baseline
// measured in the same run: reading the ISIS files into memory, and a bare SAX parse of the
// XML with empty handlers. Prints "RESULT\tworkload\tours_ms\tbaseline_ms\tratio\tgoal".
#include "storage/EurovocISISTree.h"
#include "storage/EurovocXmlTree.h"

#include <libxml/parser.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

namespace {

struct CTimes {
    double ours;
    double baseline;
};

// Median times of `ours` and `baseline`, run in turn so that a change in the machine's load
// (other jobs, clock speed) falls on both alike.
CTimes MedianMs(const std::function<void()>& ours, const std::function<void()>& baseline,
                int runs = 9) {
    ours(); // warm the page cache and the allocator
    baseline();
    std::vector<double> times[2];
    for (int i = 0; i < runs; ++i) {
        int k = 0;
        for (const auto* work : {&ours, &baseline}) {
            const auto start = std::chrono::steady_clock::now();
            (*work)();
            times[k++].push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
    }
    for (auto& list : times) {
        std::sort(list.begin(), list.end());
    }
    return {times[0][times[0].size() / 2], times[1][times[1].size() / 2]};
}

size_t ReadWhole(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.size();
}

void Report(const char* workload, double ours, double baseline, double goal) {
    std::printf("RESULT\t%s\t%.2f\t%.2f\t%.2f\t%.1f\n", workload, ours, baseline, ours / baseline,
                goal);
}

} // namespace

int main() {
    const std::string dir = std::string(LUMO_SHARED_DATA_DIR) + "/eurovoc/";
    const std::string mst = dir + "eurovoc.mst";
    const std::string xrf = dir + "eurovoc.xrf";
    const std::string gz = dir + "eurovoc.xml.gz";
    if (!std::filesystem::exists(mst) || !std::filesystem::exists(xrf) ||
        !std::filesystem::exists(gz)) {
        std::printf("bench_storage: shared data absent, skipped\n");
        return 0;
    }
    volatile size_t sink = 0;

    const CTimes isis = MedianMs(
        [&] {
            CEurovocISISTree tree;
            tree.Load(mst, nullptr, 20);
            sink = sink + tree.nodes.size();
        },
        [&] { sink = sink + ReadWhole(mst) + ReadWhole(xrf); });
    Report("ISIS thesaurus load, real EUROVOC (16,990 records) vs reading both files", isis.ours,
           isis.baseline, 10.0);

    // Both parses read the file through libxml2 and zlib.
    const CTimes xml = MedianMs(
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
    Report("XML thesaurus load, real EUROVOC .xml.gz vs bare libxml2 SAX parse", xml.ours,
           xml.baseline, 1.5);
    return 0;
}
