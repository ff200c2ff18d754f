// lexicon-build: writes the lexicon file that the document window loads, from text lines
//     form<TAB>lemma<TAB>tag[<TAB>pattern[<TAB>extra...]]
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "morphology/LexiconBuilder.h"

namespace {

const char* const usage =
    "usage: lexicon-build [--derive-patterns] INPUT(.tsv|.tsv.gz|-) OUTPUT.bin.gz\n"
    "\n"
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

int main(int argc, char** argv) {
    LexiconBuildOptions options;
    std::string input;
    std::string output;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == "--derive-patterns") {
            options.derivePatterns = true;
        } else if (positional == 0 && (arg == "-" || arg.rfind("--", 0) != 0)) {
            input = arg;
            ++positional;
        } else if (positional == 1 && arg.rfind("--", 0) != 0) {
            output = arg;
            ++positional;
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (positional != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    try {
        const LexiconBuildStats s = BuildLexicon(input, output, options);
        if (s.unrepresentable + s.malformed > 0) {
            std::fprintf(stderr,
                         "lexicon-build: skipped %llu lines not representable in ISO-8859-2 and "
                         "%llu malformed lines, e.g.:\n",
                         static_cast<unsigned long long>(s.unrepresentable),
                         static_cast<unsigned long long>(s.malformed));
            for (const std::string& e : s.examples) {
                std::fprintf(stderr, "  %s\n", e.c_str());
            }
        }
        if (s.truncated > 0) {
            std::fprintf(stderr, "lexicon-build: %llu forms had lists cut at 127 entries\n",
                         static_cast<unsigned long long>(s.truncated));
        }
        std::printf(
            "lexicon-build: %s: %llu forms, %llu lemmas, %llu entries, %llu strings "
            "(%llu lines read)\n",
            output.c_str(), static_cast<unsigned long long>(s.forms),
            static_cast<unsigned long long>(s.lemmas), static_cast<unsigned long long>(s.entries),
            static_cast<unsigned long long>(s.strings), static_cast<unsigned long long>(s.lines));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lexicon-build: %s\n", e.what());
        return 1;
    }
}
