#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

// Builds a lexicon file for CPopuni from UTF-8 text lines
//     form<TAB>lemma<TAB>tag[<TAB>pattern[<TAB>extra...]]
// in any order. Forms are lower-cased; all lines of one form become one record, with the
// entries of one lemma next to each other. Text is stored in ISO-8859-2; a line with a
// character that ISO-8859-2 cannot hold is skipped and counted. The file is written to a
// temporary file and renamed into place.
//
// Derived lemma patterns (derivePatterns, for lines without a pattern column): the distinct
// lemmas of a form give
//     one lemma                 -> the lemma itself            (knjiga -> "knjiga")
//     several lemmas            -> common prefix + [endings]   (pisati, pisanje -> "pisa[ti|nje]")
//     one lemma equals the stem -> common prefix + {endings}   (kuć, kuća -> "kuć{a}")
// Endings are listed in the order in which the lemmas first occur.
struct LexiconBuildOptions {
    bool derivePatterns = false;
};

struct LexiconBuildStats {
    uint64_t lines = 0;           // input lines read (empty lines included)
    uint64_t forms = 0;           // records written
    uint64_t lemmas = 0;          // distinct lemma strings
    uint64_t entries = 0;         // lemma/tag entries written
    uint64_t strings = 0;         // strings in the pool
    uint64_t unrepresentable = 0; // lines skipped: a character ISO-8859-2 lacks
    uint64_t malformed = 0;       // lines skipped: fewer than three columns, empty form or lemma
    uint64_t withNul = 0;         // lines skipped: a NUL byte (it would split a pool string)
    uint64_t truncated = 0;       // forms whose lists were cut at 127 entries
    std::vector<std::string> examples; // a few skipped lines (UTF-8), with their line numbers
};

class LexiconBuildError : public std::exception {
public:
    explicit LexiconBuildError(std::string message) : text(std::move(message)) {}
    const char* what() const noexcept override { return text.c_str(); }

private:
    std::string text;
};

// `inputPath` is a .tsv, a gzip-compressed .tsv.gz (detected by content) or "-" for standard
// input. Throws LexiconBuildError when the input cannot be read (a cut or damaged .gz
// included) or the output written; the output is then left as it was.
LexiconBuildStats BuildLexicon(const std::string& inputPath, const std::string& outputPath,
                               const LexiconBuildOptions& options);

// The lemma pattern that derivePatterns gives for these distinct lemmas (ISO-8859-2 bytes).
std::string DeriveLemmaPattern(const std::vector<std::string>& lemmas);
