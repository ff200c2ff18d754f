// Document reading against a bare libxml2 baseline measured in the same run (the lexicon's
// own rows are in bench/lexicon). Prints the RESULT rows of bench/common/BenchResult.h.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/common/BenchDocument.h"
#include "bench/common/BenchResult.h"
#include "document/OpenDocument.h"
#include "morphology/LexiconBuilder.h"
#include "morphology/Popuni.h"

namespace fs = std::filesystem;

namespace {

// Four decimals, because the document rows are in seconds: 12 ms would shrink to 0.01 with two.
void result(const std::string& workload, double ours, double baseline, const char* goal,
            const bench::CData& data) {
    bench::PrintResult(workload, ours, baseline, goal, data, true, 4);
}

// Writes 150,000 stems times 8 endings times 2 lines, the 2,400,000 lines that main names in the
// data column. The stream closes on return, so the file is complete before BuildLexicon opens it.
std::string syntheticTsv(const fs::path& dir) {
    const auto path = dir / "bench-synthetic.tsv";
    std::ofstream out(path, std::ios::binary);
    const char* endings[] = {"a", "e", "i", "u", "om", "ama", "ima", "ovi"};
    for (int s = 0; s < 150000; ++s) {
        // 1000003 is prime, so the products leave different remainders and no stem repeats, while
        // the order is scattered: s = 1 gives st7919, s = 127 gives st5710. The largest product,
        // about 1.19 billion, still fits an int; many more stems would need a wider type.
        const std::string stem = "st" + std::to_string(s * 7919 % 1000003);
        for (const char* e : endings) {
            out << stem << e << '\t' << stem << "a\tn.f.sg\n"
                << stem << e << '\t' << stem << "ati\tv.inf\n";
        }
    }
    return path.string();
}

// Peak resident memory (KB) of `lumo-cli forms doc --lexicon lexicon`, a whole process
// started from this (small) one: a child forked from a process that holds the lexicon
// would count the parent's pages as its own peak.
long FormsPeakKb(const char* doc, const char* lexicon) {
    const pid_t child = fork();
    if (child == 0) {
        // Standard output here is the pipe from which FormsPeakMb reads one number, so the forms
        // listed by the command must not get into it.
        if (!freopen("/dev/null", "w", stdout)) {
            _exit(127);
        }
        execl(LUMO_CLI_PATH, "lumo-cli", "forms", doc, "--lexicon", lexicon,
              static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit leaves without flushing the stdio buffers copied
        // from the parent, and the non-zero status turns into -1 below.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child. On Linux ru_maxrss is in KB.
    wait4(child, &status, 0, &usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

// FormsPeakKb in MB, asked of a fresh copy of this program (see main).
double FormsPeakMb(const std::string& doc, const std::string& lexicon) {
    // The path names this process by its id because the command runs in a shell, where
    // /proc/self/exe would be the shell's own program.
    const std::string command =
        "'/proc/" + std::to_string(getpid()) + "/exe' --forms-peak '" + doc + "' '" + lexicon + "'";
    FILE* out = popen(command.c_str(), "r");
    long kb = -1;
    // A pipe that did not open, output without a number and the -1 printed by FormsPeakKb all
    // arrive at the same failure branch below.
    if (!out || std::fscanf(out, "%ld", &kb) != 1) {
        kb = -1;
    }
    if (out) {
        pclose(out);
    }
    if (kb < 0) {
        std::fprintf(stderr, "lumo-cli forms %s failed\n", doc.c_str());
        return 0;
    }
    return static_cast<double>(kb) / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    // The helper mode that FormsPeakMb starts. It has to stay ahead of everything that loads data,
    // so that the process which forks is still small.
    if (argc == 4 && std::string(argv[1]) == "--forms-peak") {
        std::printf("%ld\n", FormsPeakKb(argv[2], argv[3]));
        return 0;
    }
    const fs::path build(LUMO_BINARY_DIR);
    const fs::path shared(bench::SharedDataDir());
    const fs::path source = shared / "lexicon" / "hr_lexicon.tsv.gz";
    const bool real = fs::exists(source);
    const std::string kind = real ? "real" : "synthetic";
    // The two lexicons have separate names, so a synthetic one left by an earlier run is not taken
    // for the real one once the real source is there.
    const fs::path lexPath = build / (real ? "hr-real.bin.gz" : "bench-synthetic.bin.gz");
    const bench::CData lexData{real, real ? "lexicon/hr_lexicon.tsv.gz, 7,986,719 lines"
                                          : "2,400,000 generated lines"};
    // The lexicon is built only when its file is absent; after a change to the source or the
    // builder, delete the file to get a new one. After the build the program replaces itself with
    // the same arguments, and the second start finds the file and skips this block.
    if (!fs::exists(lexPath)) {
        std::fprintf(stderr, "building the %s lexicon %s ...\n", kind.c_str(), lexPath.c_str());
        const auto s =
            BuildLexicon(real ? source.string() : syntheticTsv(build), lexPath.string(), {true});
        std::fprintf(stderr, "  %llu forms, %llu entries\n",
                     static_cast<unsigned long long>(s.forms),
                     static_cast<unsigned long long>(s.entries));
        // Start again in a fresh process, so that the build's memory does not count as the
        // load's peak.
        execv("/proc/self/exe", argv);
    }

    // A 1 MB Croatian document.
    CPopuni lex(lexPath.string().c_str(), nullptr);
    const bench::CSentences loaded = bench::LoadSentences(shared.string());
    const std::vector<std::string>& sentences = loaded.lines;
    const bool realText = loaded.real;
    const std::string rtfPath = (build / "bench-SARNA_tmp.rtf").string();
    // Two kinds of document: the sentences repeated (few distinct forms), and one whose
    // vocabulary grows with it.
    constexpr std::size_t kFormStep = 16;
    // The richer document needs both the real lexicon and the real sentences. Without either the
    // list stays empty, and the second kind below is left out.
    const std::vector<std::string> forms = real && realText
                                               ? bench::LexiconForms(shared.string(), kFormStep)
                                               : std::vector<std::string>{};
    struct Kind {
        std::string name;     // in the workload
        std::string what;     // the data
        std::string fileName; // stem
        bool rich;
    };
    std::vector<Kind> kinds = {
        {realText ? "Croatian" : "synthetic",
         std::string(realText ? "hr_text sentences" : "two made-up sentences") + " repeated",
         "bench-document", false}};
    if (!forms.empty()) {
        kinds.push_back({"vocabulary-rich Croatian",
                         "all hr_text sentences, then again with every other lower-case word a "
                         "form drawn from " +
                             std::to_string(forms.size()) +
                             " (every 16th) forms of lexicon/hr_lexicon.tsv.gz",
                         "bench-rich", true});
    }
    auto write = [&](const Kind& k, const fs::path& path, std::size_t bytes) {
        if (k.rich) {
            bench::WriteVocabularyRichDocument(sentences, forms, path.string(), bytes);
        } else {
            bench::WriteMegabyteDocument(sentences, path.string(), bytes);
        }
    };
    for (const Kind& k : kinds) {
        const fs::path docPath = build / (k.fileName + ".xml");
        write(k, docPath, std::size_t{1} << 20);
        std::size_t words = 0;
        // The lexicon is loaded before this, so neither side pays for it. Each run of ours opens
        // the document anew and renders it; `words` keeps the count of the last run for the
        // report.
        const bench::CMedians d = bench::AlternatingMedians(
            15,
            [&] {
                auto doc = COpenDocument::open(docPath.string(), lex, rtfPath);
                doc->render();
                words = doc->dict().forms().size();
            },
            [&] { bench::BareSaxPass(docPath.string()); });
        std::fprintf(stderr, "%s document: %llu bytes, %zu distinct forms\n", k.name.c_str(),
                     static_cast<unsigned long long>(fs::file_size(docPath)), words);
        // Both medians go from ms to seconds, which leaves the ratio as it was.
        result("1 MB " + k.name + " document with " + kind +
                   " lexicon (parse, tokenize, look up, count, RTF; s) vs bare SAX parse",
               d.ours / 1000, d.baseline / 1000, "<= 3",
               {real && realText, k.what + " to 1 MB (" + std::to_string(words) +
                                      " distinct forms), " + lexData.what});
    }

    // Memory: the peak of lumo-cli forms on a 16 MB document above its peak on an empty one
    // (the lexicon), per MB of the document; whole processes, alternating, medians of 3.
    const fs::path emptyDoc = build / "bench-empty.xml";
    // The temporary stream closes at the end of this statement, so the file is on disk before a
    // child process reads it.
    std::ofstream(emptyDoc, std::ios::binary) << "<doc/>";
    for (const Kind& k : kinds) {
        const fs::path big = build / (k.fileName + "-16mb.xml");
        write(k, big, std::size_t{16} << 20);
        const double mb = static_cast<double>(fs::file_size(big)) / (1024.0 * 1024.0);
        std::vector<double> growth;
        for (int run = 0; run < 3; ++run) {
            const double full = FormsPeakMb(big.string(), lexPath.string());
            const double bare = FormsPeakMb(emptyDoc.string(), lexPath.string());
            // Subtracting the empty document's peak takes out what both processes share, the
            // program and the lexicon, and leaves what the document itself costs.
            growth.push_back(full - bare);
        }
        std::sort(growth.begin(), growth.end());
        std::fprintf(stderr, "%s 16 MB: peak %.1f MB above the empty document's\n", k.name.c_str(),
                     growth[1]);
        // The ratio is MB of memory per MB of document: the goal of 8 allows about 128 MB of
        // growth for 16 MB. After sorting, growth[1] is the median of the three runs.
        result("lumo-cli forms, peak memory above an empty document's (MB) vs the document's "
               "size (MB), 16 MB " +
                   k.name + " document",
               growth[1], mb, "<= 8", {real && realText, k.what + " to 16 MB, " + lexData.what});
        fs::remove(big);
    }

    // lumo-cli find: every match of a frequent word form, all words siblings in one paragraph,
    // against a bare walk of the same leaf chain. Linear when the ratio holds at every size.
    std::string frequent;
    // Each size doubles the one before. If the search were quadratic, its ratio to the linear walk
    // would roughly double from row to row as well.
    for (const std::size_t target : {20000, 40000, 80000}) {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc><p>";
        std::size_t n = 0;
        for (std::size_t i = 0; n < target; ++i) {
            for (const char c : sentences[i % sentences.size()]) {
                xml += c == '&'   ? std::string("&amp;")
                       : c == '<' ? std::string("&lt;")
                                  : std::string(1, c);
                // A word is counted per space, plus one for the end of each sentence: "Pišem
                // pisma, čitam knjige; dobar dan & doviđenja!" has 7 spaces and counts as 8, the
                // lone & included. The last sentence is always finished, so n may run past the
                // target.
                n += c == ' ' ? 1 : 0;
            }
            xml += ' ';
            ++n;
        }
        xml += "</p></doc>";
        const fs::path findPath = build / "bench-find.xml";
        std::ofstream(findPath, std::ios::binary) << xml;
        auto doc = COpenDocument::open(findPath.string(), lex, rtfPath);
        // Chosen at the first size and then kept, so that all sizes search for the same form.
        if (frequent.empty()) {
            int32_t most = 0;
            for (const auto& [form, entry] : doc->dict().forms()) {
                // Unknown words are passed over, as the baseline walk counts known words too. On a
                // tie the form met first stays.
                if (!entry.unknown && entry.frequency > most) {
                    most = entry.frequency;
                    frequent = form;
                }
            }
        }
        std::size_t matches = 0;
        std::size_t known = 0;
        const bench::CMedians f = bench::AlternatingMedians(
            15, [&] { matches = doc->tree().findAll(3, frequent, false).size(); },
            [&] {
                // Reset in each run, or the warm-up and the 15 timed runs would add up to 16 times
                // the count.
                known = 0;
                const CXmlTree& tree = doc->tree();
                for (const auto* leaf = tree.firstLeaf(); leaf; leaf = tree.nextLeaf(leaf)) {
                    known += tree.type(leaf) == CXmlTree::knownWord ? 1 : 0;
                }
            });
        std::fprintf(stderr, "find: %zu words, %zu matches of %zu known words\n", n, matches,
                     known);
        result("find every match of the most frequent form, " + std::to_string(target / 1000) +
                   "k words in one paragraph (lumo-cli find; ms) vs a bare walk of the leaves",
               f.ours, f.baseline, "<= 3",
               {real && realText, std::string(realText ? "hr_text sentences"
                                                       : "two made-up "
                                                         "sentences") +
                                      " to " + std::to_string(target) + " words, " + lexData.what});
    }
    return 0;
}
