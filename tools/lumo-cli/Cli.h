#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

// Shared by the verbs of lumo-cli; main binds the command line to the options below.
namespace cli {

// Wrong usage: main prints the usage and exits with 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A file that is missing or damaged: main prints "lumo-cli: " + message and exits with 1.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

constexpr const char* kDefaultLexicon = "vjesnik-ucenje.kelda-2.0-1-ea.bin.gz";

struct ThesaurusOptions {
    std::string database;
    int32_t language = 0; // 0 Croatian, 1 English
    bool showUF = false;
};

struct TreeOptions : ThesaurusOptions {
    int32_t maxDepth = -1; // no limit
};

struct SearchOptions : ThesaurusOptions {
    std::string text;
    bool showId = false;
};

struct EntryOptions : ThesaurusOptions {
    int32_t ref = 0;
};

struct DocumentOptions {
    std::string document;
    std::string lexicon = kDefaultLexicon;
};

struct FindOptions : DocumentOptions {
    std::string form;
    std::string lemma;
    bool caseSensitive = false;
};

struct RtfOptions : DocumentOptions {
    std::string output;
    bool grey = false;
    bool lemmas = false;
    std::string form;
    std::string lemma;
};

int RunTree(const TreeOptions& options);
int RunSearch(const SearchOptions& options);
int RunEntry(const EntryOptions& options);
int RunForms(const DocumentOptions& options);
int RunLemmas(const DocumentOptions& options);
int RunFind(const FindOptions& options);
int RunRtf(const RtfOptions& options);

// Text typed on the command line goes the way typed text goes in the windows: it passes
// through the display encoding (CP1250), so what CP1250 cannot hold is transliterated.
std::string TypedToUtf8(const std::string& utf8);
std::string TypedToIso(const std::string& utf8);

} // namespace cli
