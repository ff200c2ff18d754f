// lumo-cli batch on 200 real Croatian documents against 200 runs of lumo-cli suggest, one
// per document, as a script would loop: whole processes both, the same files, the same
// thesaurus and lexicon, in turn. Prints the RESULT row of bench/common/BenchResult.h.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/common/BenchResult.h"
#include "morphology/LexiconBuilder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDocuments = 200;

// The text of every <s> of every <doc> of the UD sentences file, one document each.
std::vector<std::string> SplitDocuments(const fs::path& corpus) {
    std::ifstream in(corpus, std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    std::vector<std::string> documents;
    for (std::size_t doc = text.find("<doc "); doc != std::string::npos;
         doc = text.find("<doc ", doc + 1)) {
        const std::size_t end = text.find("</doc>", doc);
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc>";
        for (std::size_t s = text.find("<s ", doc); s < end; s = text.find("<s ", s + 1)) {
            const std::size_t from = text.find('>', s) + 1;
            xml += "<p>" + text.substr(from, text.find("</s>", from) - from) + "</p>\n";
        }
        documents.push_back(xml + "</doc>\n");
    }
    return documents;
}

void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

} // namespace

int main() {
    const fs::path build(LUMO_BINARY_DIR);
    const fs::path shared(bench::SharedDataDir());
    const fs::path thesaurus = shared / "eurovoc" / "eurovoc-hr-subset.xml.gz";
    const fs::path lexiconSource = shared / "lexicon" / "hr_lexicon.tsv.gz";
    const fs::path corpus = shared / "hr_text" / "hr_set-dev_documents.xml";
    if (!fs::exists(thesaurus) || !fs::exists(lexiconSource) || !fs::exists(corpus)) {
        std::fprintf(stderr, "real data not found: no batch row\n");
        return 0;
    }
    // The full lexicon, as the document and indexing benchmarks build it.
    const fs::path lexicon = build / "hr-real.bin.gz";
    if (!fs::exists(lexicon)) {
        std::fprintf(stderr, "building the real lexicon %s ...\n", lexicon.c_str());
        BuildLexicon(lexiconSource.string(), lexicon.string(), {true});
    }
    // 200 files: the 31 documents in turn, each file its own copy.
    const std::vector<std::string> texts = SplitDocuments(corpus);
    const fs::path folder = build / "bench-batch";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<std::string> names;
    for (int i = 0; i < kDocuments; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "d%03d.xml", i);
        std::ofstream(folder / name, std::ios::binary)
            << texts[static_cast<std::size_t>(i) % texts.size()];
        names.push_back((folder / name).string());
    }
    const std::string common =
        " '" + thesaurus.string() + "' --lexicon '" + lexicon.string() + "' --top 10";
    const std::string cli = "'" LUMO_CLI_PATH "'";
    const std::string batch = cli + " batch" + common + " '" + folder.string() + "' > /dev/null";
    std::string loop; // one shell for the 200 runs, as a script's loop
    for (const std::string& name : names) {
        loop += cli + " suggest '" + name + "'" + common + " > /dev/null && ";
    }
    loop += "true";

    const bench::CMedians m = bench::AlternatingMedians(
        3, [&] { Run(batch); }, [&] { Run(loop); });
    bench::PrintResult(
        "lumo-cli batch, 200 documents in one run (ms) vs 200 runs of lumo-cli suggest", m.ours,
        m.baseline, "<= 0.1 (10x faster)",
        {true, "UD Croatian-SET dev: its 31 documents in turn to 200 files, "
               "eurovoc-hr-subset.xml.gz, lexicon/hr_lexicon.tsv.gz; --top 10"},
        true, 1);
    fs::remove_all(folder);
    return 0;
}
