#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class CEurovocTree;
class COpenDocument;
class CPopuni;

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

// A document and a thesaurus: the descriptors of one in the other.
struct MatchOptions : DocumentOptions {
    std::string database;
    int32_t language = 0; // 0 Croatian, 1 English
    bool explain = false; // columns saying how each match was made
};

struct SuggestOptions : MatchOptions {
    int32_t top = -1; // no limit
};

struct OccurrencesOptions : MatchOptions {
    int32_t id = 0;
};

// The indexer's record of a document (kept beside it) and what it changes.
struct RecordOptions {
    std::string document;
    std::string database;
    int32_t language = 0;
    std::vector<int32_t> choose;
    std::vector<int32_t> reject;
    std::vector<int32_t> clear;
};

// The chosen descriptors of documents, one row per (document, descriptor).
struct ExportOptions {
    std::string database;
    std::vector<std::string> documents; // documents and folders
    int32_t language = 0;
    std::string format = "csv";
    std::string output; // standard output when empty
};

// Suggestions of many documents in one run.
struct BatchOptions {
    std::string database;
    std::vector<std::string> documents; // documents, folders and "-" for standard input
    std::string lexicon = kDefaultLexicon;
    int32_t language = 0;
    int32_t top = -1;
    std::string format = "tsv";
    int32_t jobs = 0; // one per processor
};

int RunTree(const TreeOptions& options);
int RunSearch(const SearchOptions& options);
int RunEntry(const EntryOptions& options);
int RunForms(const DocumentOptions& options);
int RunLemmas(const DocumentOptions& options);
int RunFind(const FindOptions& options);
int RunRtf(const RtfOptions& options);
int RunSuggest(const SuggestOptions& options);
int RunOccurrences(const OccurrencesOptions& options);
int RunRecord(const RecordOptions& options);
int RunExport(const ExportOptions& options);
int RunBatch(const BatchOptions& options);

// The documents that names on the command line stand for: a folder stands for its files
// ending in .xml (in name order), "-" for the names on standard input (one a line).
std::vector<std::string> ExpandDocuments(const std::vector<std::string>& names);

// A document read the way the document window reads it, with the lexicon it was read with.
struct OpenDocument {
    std::unique_ptr<CPopuni> lexicon;
    std::unique_ptr<COpenDocument> document;
};
// `rtfName` is where the document's writer writes, when it runs.
OpenDocument Open(const std::string& docName, const std::string& lexiconName,
                  const std::string& rtfName = {});
std::unique_ptr<CEurovocTree> OpenDatabase(const std::string& fileName);
// "NAME: why" for a document that cannot be read, from the reader's English `reason` (the
// system's cause, or what was refused); an empty one says it is not well-formed.
std::string DocumentFailure(const std::string& docName, const std::string& reason);

// Text typed on the command line goes the way typed text goes in the windows: it passes
// through the display encoding (CP1250), so what CP1250 cannot hold is transliterated.
std::string TypedToUtf8(const std::string& utf8);
std::string TypedToIso(const std::string& utf8);

} // namespace cli
