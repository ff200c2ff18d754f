// Search-as-you-type over the real EUROVOC, every keystroke of a long word from its first
// letter on, against the bare operation: a scan of the same search texts, upper-cased once
// beforehand, for the upper-cased query. Also the preparation of the search texts (each
// open, each hr/en switch), at the real size and at 16 times the records.
// Ours and the baseline alternate; every figure is a median.
//
//   bench_thesaurus_query
//
// Ends with one line per workload:
//   RESULT<TAB>workload<TAB>ours_ms<TAB>baseline_ms<TAB>ratio<TAB>goal<TAB>data<TAB>asked

#include "bench/common/BenchResult.h"
#include "bench/common/FoldedScan.h"
#include "storage/OpenThesaurus.h"
#include "text/StringUtils.h"
#include "thesaurus/Query.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

class BenchTree : public CEurovocTree {
public:
    void Load(const std::string&, const ProgressFunction&, int32_t) override {}
};

// Medians of `ours` and `baseline` in turn, per call: each timed run repeats its work until
// it takes about 5 ms, so that a sub-millisecond call is not lost in the clock.
bench::CMedians PerCall(int runs, const std::function<void()>& ours,
                        const std::function<void()>& baseline) {
    auto repeats = [](const std::function<void()>& work) {
        const double once = std::max(bench::MedianMs(1, work), 1e-4);
        return std::clamp(static_cast<int>(5.0 / once), 1, 100000);
    };
    const int oursRepeats = repeats(ours);
    const int baseRepeats = repeats(baseline);
    const bench::CMedians m = bench::AlternatingMedians(
        runs,
        [&] {
            for (int i = 0; i < oursRepeats; ++i) {
                ours();
            }
        },
        [&] {
            for (int i = 0; i < baseRepeats; ++i) {
                baseline();
            }
        });
    return {m.ours / oursRepeats, m.baseline / baseRepeats};
}

// The loaded records `copies` times over under fresh Ids, references mapped along.
void Repeat(const CEurovocTree& source, int copies, BenchTree& into) {
    std::map<int32_t, int32_t> rank;
    for (std::size_t i = 1; i < source.nodes.size(); ++i) {
        rank.emplace(source.nodes[i].id, static_cast<int32_t>(rank.size()) + 1);
    }
    const auto stride = static_cast<int32_t>(rank.size()) + 1;
    for (int c = 0; c < copies; ++c) {
        auto map = [&](int32_t id) {
            const auto it = rank.find(id);
            return it == rank.end() ? id : c * stride + it->second;
        };
        for (std::size_t i = 1; i < source.nodes.size(); ++i) {
            CEurovocTree::CNode node = source.nodes[i];
            node.id = map(node.id);
            node.bt = map(node.bt);
            node.prednaslov = map(node.prednaslov);
            node.vidi = map(node.vidi);
            node.podrucje = map(node.podrucje);
            node.potpodrucje = map(node.potpodrucje);
            for (auto* links : {&node.prije, &node.poslije, &node.rt, &node.rtNt, &node.rtBt}) {
                for (CEurovocTree::CLink& link : *links) {
                    link.target = map(link.target);
                }
            }
            node.children.clear();
            node.displayText.clear();
            node.ufDisplayTexts.clear();
            into.nodes.push_back(std::move(node));
        }
    }
    into.BuildHierarchy();
}

} // namespace

int main() {
    const fs::path eurovoc = fs::path(bench::SharedDataDir()) / "eurovoc" / "eurovoc.xml.gz";
    if (!fs::exists(eurovoc)) {
        std::fprintf(stderr, "real EUROVOC not found: no search rows\n");
        return 0;
    }
    std::unique_ptr<CEurovocTree> tree = CreateForFile(eurovoc.string());
    tree->Load(eurovoc.string(), nullptr, 0);
    const std::size_t records = tree->nodes.size() - 1;
    char size[64];
    std::snprintf(size, sizeof size, "%zu records", records);
    auto real = [&](const std::string& what) {
        return bench::CData{true, "EUROVOC eurovoc.xml.gz, " + std::string(size) + ", " + what};
    };

    // Keystroke by keystroke: every prefix of a word that the hr slot holds often, and a
    // few more single letters, the queries with the most hits.
    { CEurovocTree::CQuery warm(*tree, "", false); }
    const std::vector<std::string> folded = bench::FoldedTexts(*tree);
    const std::string& word = bench::kKeystrokeWord;
    const std::vector<std::string> queries = bench::KeystrokeQueries();
    std::map<std::string, std::pair<double, double>> measured;
    std::string worst;
    for (const std::string& typed : queries) {
        std::string needle = typed;
        CStringUtils::ToUpperUtf8(needle);
        int64_t ourHits = 0;
        int64_t baseHits = 0;
        const auto [ours, base] = PerCall(
            21,
            [&] {
                const CEurovocTree::CQuery query(*tree, typed, false);
                ourHits = query.GetCount();
            },
            [&] { baseHits = bench::ScanFolded(folded, needle); });
        if (ourHits != baseHits) {
            std::fprintf(stderr, "\"%s\": %lld hits against the scan's %lld\n", typed.c_str(),
                         static_cast<long long>(ourHits), static_cast<long long>(baseHits));
            return 1;
        }
        std::fprintf(stderr, "\"%s\": %lld hits, %.3f ms against %.3f ms (%.2fx)\n", typed.c_str(),
                     static_cast<long long>(ourHits), ours, base, ours / base);
        measured[typed] = {ours, base};
        if (worst.empty() || ours / base > measured[worst].first / measured[worst].second) {
            worst = typed;
        }
    }
    const std::string versus = " vs a scan of the same search texts upper-cased beforehand";
    auto row = [&](const std::string& what, const std::string& typed) {
        bench::PrintResult("keystroke query (ms), " + what + versus, measured[typed].first,
                           measured[typed].second, "<= 3", real("hr slot"), true, 3);
    };
    row("one letter \"e\"", "e");
    row("four letters \"envi\"", "envi");
    row("a long word \"" + word + "\"", word);
    // The worst query gets a row of its own only when it is not one of the rows above.
    if (worst != "e" && worst != "envi" && worst != word) {
        row("worst of every prefix of \"" + word + "\" and the letters a i o s k \xC4\x8D (\"" +
                worst + "\")",
            worst);
    }

    // Preparing the search texts: absolute goal, with a bytewise sort of the same texts as
    // the bare operation of putting them in order.
    for (const int32_t language : {0, 1}) {
        tree->language = language;
        tree->PrepareSearchTexts();
        const std::vector<std::string> texts = bench::FoldedTexts(*tree);
        auto byteSort = [&] {
            std::vector<const char*> order;
            order.reserve(texts.size());
            for (const std::string& text : texts) {
                order.push_back(text.c_str());
            }
            std::stable_sort(order.begin(), order.end(),
                             [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
        };
        const auto [ours, base] = PerCall(
            11, [&] { tree->PrepareSearchTexts(); }, byteSort);
        bench::PrintResult(
            std::string("preparing the search texts (ms; each open, each hr/en "
                        "switch), ") +
                (language == 0 ? "hr" : "en") + " slot, vs a bytewise sort of the same texts",
            ours, base, "<= 50 ms", real(language == 0 ? "hr slot" : "en slot"), true, 1);
    }
    tree->language = 0;

    // Growth: the same records 16 times over.
    constexpr int copies = 16;
    BenchTree big;
    Repeat(*tree, copies, big);
    const std::size_t bigRecords = big.nodes.size() - 1;
    const auto [bigMs, oneMs] = bench::AlternatingMedians(
        9, [&] { big.PrepareSearchTexts(); }, [&] { tree->PrepareSearchTexts(); });
    const double n = static_cast<double>(records);
    const double nLogN = copies * std::log(copies * n) / std::log(n);
    char growth[160];
    std::snprintf(growth, sizeof growth,
                  "growth of preparing the search texts (ms), %dx the records (%zu) vs the real "
                  "%zu",
                  copies, bigRecords, records);
    char goal[64];
    std::snprintf(goal, sizeof goal, "<= %.1f (n log n)", nLogN);
    char bigData[64];
    std::snprintf(bigData, sizeof bigData, "repeated %dx under fresh Ids, hr slot", copies);
    bench::PrintResult(growth, bigMs, oneMs, goal, real(bigData), true, 1);
    return 0;
}
