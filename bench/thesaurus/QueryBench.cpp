// Search-as-you-type over a thesaurus of EUROVOC size, against a plain substring scan of
// the same display texts measured in the same run.
//
//   bench_thesaurus_query [--benchmark_repetitions=N]
//
// Ends with one line per workload:
//   RESULT<TAB>workload<TAB>ours_ms<TAB>baseline_ms<TAB>ratio<TAB>goal<TAB>data<TAB>asked

#include "bench/common/BenchResult.h"
#include "thesaurus/EurovocTree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

class BenchTree : public CEurovocTree {
public:
    void Load(const std::string&, const ProgressFunction&, int32_t) override {}
};

// Words of the kind EUROVOC terms are made of, with the letters that need two bytes.
const char* const kWords[] = {
    "pravo",         "zaštita",       "proizvodnja",  "poljoprivreda",
    "gospodarstvo",  "okoliš",        "tržište",      "politika",
    "javni",         "europski",      "međunarodni",  "društvo",
    "obrazovanje",   "zdravstvo",     "promet",       "cestovni",
    "željeznički",   "pomorski",      "energija",     "nuklearna",
    "električna",    "industrija",    "kemijska",     "prehrambena",
    "šumarstvo",     "ribarstvo",     "voće",         "povrće",
    "žitarice",      "mlijeko",       "meso",         "vino",
    "porez",         "carina",        "proračun",     "financije",
    "banka",         "kredit",        "osiguranje",   "mirovina",
    "zapošljavanje", "nezaposlenost", "radnik",       "plaća",
    "sindikat",      "migracija",     "azil",         "granica",
    "sigurnost",     "obrana",        "vojska",       "policija",
    "sud",           "kazneni",       "građanski",    "ugovor",
    "vlasništvo",    "intelektualno", "patent",       "žig",
    "tehnologija",   "informatika",   "komunikacija", "telekomunikacije",
    "medij",         "tisak",         "kultura",      "umjetnost",
    "jezik",         "vjera",         "obitelj",      "dijete",
    "mladež",        "starost",       "invalidnost",  "siromaštvo",
    "stanovanje",    "grad",          "selo",         "regija",
    "općina",        "županija",      "država",       "vlada",
    "parlament",     "izbori",        "stranka",      "ustav",
    "uprava",        "služba",        "voda",         "zrak",
    "tlo",           "otpad",         "onečišćenje",  "klima",
    "kamen",         "rudarstvo",     "metal",        "čelik",
    "drvo",          "papir",         "tekstil",      "odjeća",
    "obuća",         "kožarstvo",     "trgovina",     "izvoz",
    "uvoz",          "cijena",        "potrošač",     "kvaliteta",
    "norma",         "certifikat",    "istraživanje", "znanost",
    "inovacija",     "razvoj",        "suradnja",     "pomoć",
    "humanitarna",   "čovjek",        "ljudska",      "prava",
    "sloboda",       "jednakost",     "spol",         "manjina",
    "nacionalna",    "lokalna",       "samouprava",   "zakon",
    "propis",        "direktiva",     "uredba",       "odluka",
    "postupak",      "kontrola",      "inspekcija",   "statistika",
    "podatak",       "analiza",       "planiranje",   "strategija",
};

std::string Phrase(std::mt19937& rng, int words) {
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kWords) - 1);
    std::string text;
    for (int i = 0; i < words; ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += kWords[pick(rng)];
    }
    return text;
}

// 30,000 records: fields, microthesauri, descriptors with UF lists and scope notes,
// some with a prednaslov, and non-descriptors that point to a descriptor.
BenchTree& Tree() {
    static BenchTree* tree = [] {
        auto* t = new BenchTree;
        std::mt19937 rng(20240601);
        std::uniform_int_distribution<int> words(1, 4);
        std::uniform_int_distribution<int> ufCount(0, 3);
        std::uniform_int_distribution<int> percent(0, 99);
        constexpr int32_t kRecords = 30000;
        for (int32_t id = 1; id <= kRecords; ++id) {
            CEurovocTree::CNode node;
            node.id = id;
            node.term[0] = Phrase(rng, words(rng));
            node.term[1] = "term " + std::to_string(id);
            if (id <= 21) {
                node.level = 1;
                node.label = std::to_string(id * 4);
            } else if (id <= 150) {
                node.level = 2;
                node.bt = 1 + id % 21;
            } else if (id <= 18000) {
                node.kind = 'a';
                node.level = 3;
                std::uniform_int_distribution<int32_t> parent(22, id - 1);
                node.bt = parent(rng);
                for (int k = ufCount(rng); k > 0; --k) {
                    node.uf[0].push_back(Phrase(rng, words(rng)));
                }
                node.sn[0].push_back(Phrase(rng, 8));
                if (percent(rng) < 5) {
                    node.prednaslov = node.bt;
                }
            } else {
                node.kind = 'n';
                std::uniform_int_distribution<int32_t> target(151, 18000);
                node.vidi = target(rng);
            }
            if (CEurovocTree::CompleteRecord(node)) {
                t->nodes.push_back(std::move(node));
            }
        }
        t->BuildHierarchy();
        CEurovocTree::CQuery warm(*t, "", false); // builds the search texts
        return t;
    }();
    return *tree;
}

void OurQuery(benchmark::State& state, const char* text) {
    BenchTree& tree = Tree();
    int64_t hits = 0;
    for (auto _ : state) {
        CEurovocTree::CQuery query(tree, text, false);
        hits = query.GetCount();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}

// What any search must do at least: look for the text in every display text once.
void BaselineScan(benchmark::State& state, const char* text) {
    BenchTree& tree = Tree();
    const std::string_view needle(text);
    int64_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (std::size_t i = 1; i < tree.nodes.size(); ++i) {
            const CEurovocTree::CNode& node = tree.nodes[i];
            hits += std::string_view(node.displayText).find(needle) != std::string_view::npos;
            for (const std::string& uf : node.ufDisplayTexts) {
                hits += std::string_view(uf).find(needle) != std::string_view::npos;
            }
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}

// A change of language: every display text rebuilt and put in order, then the query.
void OurLanguageSwitch(benchmark::State& state) {
    BenchTree& tree = Tree();
    for (auto _ : state) {
        tree.language = 1 - tree.language;
        CEurovocTree::CQuery query(tree, "", false);
        benchmark::DoNotOptimize(query.GetCount());
    }
    tree.language = 0;
    CEurovocTree::CQuery restore(tree, "", false);
}

struct Workload {
    const char* name;
    const char* text;
    const char* goal;
    const char* title; // for the report
};
const Workload kWorkloads[] = {
    {"empty", "", "< 16 ms", "query, empty text vs plain substring scan"},
    {"one_letter", "p", "<= 3", "keystroke query, one letter vs plain substring scan"},
    {"four_letters", "zašt", "<= 3", "keystroke query, four letters vs plain substring scan"},
    {"long_word", "poljoprivreda", "<= 3", "keystroke query, a long word vs plain substring scan"},
};

// Keeps each benchmark's median (or its only run) for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[name] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Iteration && !medians.count(name)) {
                medians[name] = run.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char** argv) {
    for (const Workload& w : kWorkloads) {
        const std::string name = w.name;
        benchmark::RegisterBenchmark(("query/" + name).c_str(), OurQuery, w.text)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("baseline/" + name).c_str(), BaselineScan, w.text)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("query/language_switch", OurLanguageSwitch)
        ->Unit(benchmark::kMillisecond);

    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=9";
    bool hasRepetitions = false;
    for (int i = 1; i < argc; ++i) {
        hasRepetitions |= std::string_view(argv[i]).starts_with("--benchmark_repetitions");
    }
    if (!hasRepetitions) {
        args.push_back(repetitions.data());
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    Tree(); // build outside the timings

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto median = [&](const std::string& name) {
        const auto it = reporter.medians.find(name);
        return it == reporter.medians.end() ? -1.0 : it->second;
    };
    std::printf("\n");
    const bench::CData data{false, "30,000 generated records"};
    for (const Workload& w : kWorkloads) {
        const double ours = median(std::string("query/") + w.name);
        const double base = median(std::string("baseline/") + w.name);
        bench::PrintResult(w.title, ours, base, w.goal, data, true, 3);
    }
    const double switchMs = median("query/language_switch");
    const double base = median("baseline/empty");
    bench::PrintResult("first query after a language switch (rebuilds all search texts) vs "
                       "empty-text scan",
                       switchMs, base, "none (a menu command)", data, true, 3);
    return 0;
}
