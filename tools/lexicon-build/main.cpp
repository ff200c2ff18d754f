// lexicon-build: writes the lexicon file that the document window loads, from text lines
//     form<TAB>lemma<TAB>tag[<TAB>pattern[<TAB>extra...]]
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "cmdline/CommandLine.h"
#include "morphology/LexiconBuilder.h"
#include "util/AtomicFile.h"

namespace {

// Printed below the option list by --help. The limit of 127 is repeated in the message about cut
// lists in main, so both texts must follow the builder if it changes.
const char* const kDetails =
    "Reads UTF-8 lines  form<TAB>lemma<TAB>tag[<TAB>pattern[<TAB>extra...]]  in any order\n"
    "(plain, gzip-compressed, or '-' for standard input) and writes the gzip-compressed\n"
    "binary lexicon. Forms are lower-cased; text is stored in ISO-8859-2. Lines with a\n"
    "character ISO-8859-2 cannot hold, or with fewer than three columns, are skipped and\n"
    "reported. Lists longer than 127 entries are cut and reported.\n"
    "\n"
    "--derive-patterns  for a form whose lines give no pattern, derive its lemma pattern\n"
    "                   from its distinct lemmas (in order of first occurrence):\n"
    "                     one lemma           -> the lemma            knjiga -> knjiga\n"
    "                     several lemmas      -> stem[end1|end2...]   pisati, pisanje -> "
    "pisa[ti|nje]\n"
    "                     a lemma is the stem -> stem{end1|...}       kuć, kuća -> kuć{a}\n"
    "                   (stem = longest common prefix; curly brackets allow the bare stem)\n";

} // namespace

// Gathers the options and the two names, leaves all the work to BuildLexicon, and turns the
// returned counts into messages. Skipped lines and cut lists are reported but do not make the run
// fail; an exception does.
int main(int argc, char** argv) {
    LexiconBuildOptions options;
    std::string input;
    std::string output;
    CLI::App app("Builds the lexicon that the document window loads.", "lexicon-build");
    tool::AddVersionFlag(app);
    // Parsing writes straight into `options`, which goes to BuildLexicon as it is; without the
    // flag the field keeps its default.
    app.add_flag("--derive-patterns", options.derivePatterns,
                 "Derive a lemma pattern where the lines give none");
    app.add_option("INPUT", input, "INPUT.tsv, INPUT.tsv.gz or - for standard input")->required();
    app.add_option("OUTPUT", output, "OUTPUT.bin.gz, or - for standard output")->required();
    app.footer(kDetails);
    if (const auto status = tool::ParseCommandLine(app, argc, argv)) {
        return *status;
    }
    // Must come before BuildLexicon, so that an interrupted build does not leave its temporary
    // output behind.
    RemoveTemporariesOnSignal();
    try {
        // If this throws, none of the reports below are printed, only the error message in the
        // handler.
        const LexiconBuildStats s = BuildLexicon(input, output, options);
        // One kind of skipped line is enough to print the message, and the other counts then show
        // as 0: two malformed lines alone give 0, 2 and 0. The examples that follow are not marked
        // by kind.
        if (s.unrepresentable + s.malformed + s.withNul > 0) {
            std::fprintf(stderr,
                         "lexicon-build: skipped %llu lines not representable in ISO-8859-2, "
                         "%llu malformed lines and %llu lines with a NUL byte, e.g.:\n",
                         static_cast<unsigned long long>(s.unrepresentable),
                         static_cast<unsigned long long>(s.malformed),
                         static_cast<unsigned long long>(s.withNul));
            for (const std::string& e : s.examples) {
                std::fprintf(stderr, "  %s\n", e.c_str());
            }
        }
        // Counts forms, not the entries lost; these forms are in the lexicon with shortened lists,
        // so they are reported apart from the skipped lines.
        if (s.truncated > 0) {
            std::fprintf(stderr, "lexicon-build: %llu forms had lists cut at 127 entries\n",
                         static_cast<unsigned long long>(s.truncated));
        }
        // With the lexicon itself on standard output ("-"), the summary goes beside it.
        std::fprintf(
            output == "-" ? stderr : stdout,
            "lexicon-build: %s: %llu forms, %llu lemmas, %llu entries, %llu strings "
            "(%llu lines read)\n",
            output.c_str(), static_cast<unsigned long long>(s.forms),
            static_cast<unsigned long long>(s.lemmas), static_cast<unsigned long long>(s.entries),
            static_cast<unsigned long long>(s.strings), static_cast<unsigned long long>(s.lines));
        // Standard output is buffered, so a full disk or closed pipe may show only when it is
        // flushed. The exit status therefore comes from this call, after the last print, rather
        // than from a plain 0.
        return tool::FinishStandardOutput("lexicon-build", 0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lexicon-build: %s\n", e.what());
        return 1;
    }
}
