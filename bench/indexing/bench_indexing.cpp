// Descriptor suggestions on the real EUROVOC: building the term index against the browser's
// own preparation of its search texts, and matching a 1 MB Croatian document against
// opening that document. Prints the RESULT rows of bench/common/BenchResult.h.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/BenchResult.h"
#include "document/Commands.h"
#include "document/OpenDocument.h"
#include "document/RtfTraversal.h"
#include "document/XmlTree.h"
#include "indexing/Suggestions.h"
#include "indexing/TermIndex.h"
#include "morphology/LexiconBuilder.h"
#include "morphology/Popuni.h"
#include "storage/OpenThesaurus.h"
#include "thesaurus/EurovocTree.h"

namespace fs = std::filesystem;

namespace {

// The data can be marked real without a check, because main returns before the first row when one
// of the three source files is absent.
void result(const std::string& workload, double ours, double baseline, const char* goal,
            const char* data) {
    bench::PrintResult(workload, ours, baseline, goal, {true, data}, true, 1);
}

// About 1 MB of the real sentences, in paragraphs under headings, a few words in inline spans.
void writeDocument(const fs::path& path, const fs::path& sentencesFile) {
    // Sentences are escaped once as they are read, since each is used many times to fill the
    // megabyte. Blank lines are dropped. At least one sentence must remain, because the indexes
    // below are taken modulo their number.
    std::vector<std::string> sentences;
    std::ifstream in(sentencesFile);
    for (std::string line; std::getline(in, line);) {
        std::string escaped;
        for (const char c : line) {
            escaped += c == '&'   ? std::string("&amp;")
                       : c == '<' ? std::string("&lt;")
                                  : std::string(1, c);
        }
        if (!escaped.empty()) {
            sentences.push_back(escaped);
        }
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc>\n";
    // The index moves by 3 because a paragraph uses up three sentences: i, i + 1 inside the span,
    // and i + 2. A heading takes only sentence i, yet the step is the same. So i = 0 gives a
    // heading, 3 to 57 give 19 paragraphs, and 60 gives the next heading.
    for (std::size_t i = 0; xml.size() < (1u << 20); i += 3) {
        if (i % 60 == 0) {
            xml += "<h styleNum=\"2\">" + sentences[i % sentences.size()] + "</h>\n";
            continue;
        }
        xml += "<p styleNum=\"1\">" + sentences[i % sentences.size()] + " <s styleNum=\"3\">" +
               sentences[(i + 1) % sentences.size()] + "</s> " +
               sentences[(i + 2) % sentences.size()] + "</p>\n";
    }
    xml += "<styles><class><htmlTag>p</htmlTag></class><class><htmlTag>h1</htmlTag></class>"
           "<class num=\"3\"><htmlTag>span</htmlTag></class></styles></doc>";
    // The stream is a temporary that closes with this statement, so the document can be parsed as
    // soon as the function returns.
    std::ofstream(path, std::ios::binary) << xml;
}

} // namespace

int main() {
    const fs::path build(LUMO_BINARY_DIR);
    const fs::path shared(bench::SharedDataDir());
    const fs::path eurovoc = shared / "eurovoc" / "eurovoc.xml.gz";
    const fs::path lexiconSource = shared / "lexicon" / "hr_lexicon.tsv.gz";
    const fs::path sentences = shared / "hr_text" / "hr_set-dev_sentences.txt";
    // Absent data ends the program with status 0 and no rows, so it does not count as a failed
    // run.
    if (!fs::exists(eurovoc) || !fs::exists(lexiconSource) || !fs::exists(sentences)) {
        std::fprintf(stderr, "real data not found: no indexing rows\n");
        return 0;
    }
    // The full lexicon, as the document benchmark builds it.
    const fs::path lexiconPath = build / "hr-real.bin.gz";
    // The document benchmark uses the same file name and build option, so whichever program runs
    // first builds the lexicon and the other reuses it. No restart is needed after the build, as
    // no memory peak is measured here.
    if (!fs::exists(lexiconPath)) {
        std::fprintf(stderr, "building the real lexicon %s ...\n", lexiconPath.c_str());
        BuildLexicon(lexiconSource.string(), lexiconPath.string(), {true});
    }
    const CPopuni lexicon(lexiconPath.string().c_str(), nullptr);
    std::unique_ptr<CEurovocTree> tree = CreateForFile(eurovoc.string());
    // One tree serves both sections below. They switch its language in place, so the language must
    // be set before an index is built from it.
    tree->Load(eurovoc.string(), nullptr, 0);

    for (const int32_t language : {0, 1}) {
        tree->language = language;
        std::size_t terms = 0;
        const bench::CMedians m = bench::AlternatingMedians(
            11,
            [&] {
                // The index lives only inside the timed call, so the time to free it counts as
                // well as the time to build it.
                const CTermIndex index(*tree, lexicon);
                terms = index.terms().size();
            },
            [&] { tree->PrepareSearchTexts(); });
        std::fprintf(stderr, "term index (%s): %zu term spellings\n", language == 0 ? "hr" : "en",
                     terms);
        result(std::string("term index build, real EUROVOC (16,990 records, ") +
                   (language == 0 ? "hr slot" : "en slot") +
                   ", real lexicon; ms) vs the browser's search-text preparation",
               m.ours, m.baseline, "<= 1.0", "EUROVOC eurovoc.xml.gz, lexicon/hr_lexicon.tsv.gz");
    }

    const fs::path docPath = build / "bench-indexing-document.xml";
    writeDocument(docPath, sentences);
    const std::string rtfPath = (build / "bench-indexing.rtf").string();
    CDict dict;
    const Commands commands(docPath.string());
    CXmlTree document(commands, lexicon);
    // Parsed once, outside the timing: the suggestions below work on a ready tree, and both
    // languages use the same one.
    document.parse(docPath.string(), dict);
    for (const int32_t language : {0, 1}) {
        tree->language = language;
        // Built before the timing starts, since its cost already has rows of its own above. What
        // is timed is the matching alone.
        const CTermIndex index(*tree, lexicon);
        std::size_t found = 0;
        std::size_t candidates = 0;
        const bench::CMedians m = bench::AlternatingMedians(
            11,
            [&] {
                const CSuggestions suggestions(index, document, commands);
                found = suggestions.occurrences().size();
                candidates = suggestions.candidates().size();
            },
            [&] {
                // The baseline opens the file from scratch in each run and also writes its RTF,
                // with the lexicon already loaded.
                auto opened = COpenDocument::open(docPath.string(), lexicon, rtfPath);
                opened->render();
            });
        std::fprintf(stderr, "suggestions (%s): %zu occurrences, %zu candidates\n",
                     language == 0 ? "hr" : "en", found, candidates);
        result(std::string("suggestions, 1 MB Croatian document x real EUROVOC (") +
                   (language == 0 ? "hr slot" : "en slot") +
                   "; ms) vs opening the document (parse, look up, count, RTF)",
               m.ours, m.baseline, "<= 1.0",
               "hr_text sentences repeated to 1 MB, EUROVOC eurovoc.xml.gz, "
               "lexicon/hr_lexicon.tsv.gz");
    }
    // Only the RTF is removed; the generated document and the lexicon stay in the build directory.
    fs::remove(rtfPath);
    return 0;
}
