#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A record that cannot be read or written; what() says why, for the line the caller writes.
class CRecordError : public std::runtime_error {
public:
    enum class Kind { Unreadable, Damaged, Unwritable };
    CRecordError(Kind what, const std::string& message, int errorNumber = 0)
        : std::runtime_error(message), kind(what), code(errorNumber) {}
    Kind kind;
    int code; // the system's error number of an unwritable file, 0 when none
};

// The indexer's decisions on one document: descriptors chosen and candidates rejected, in
// the order first decided. Kept beside the document as a small UTF-8 table:
//
//   id      state     term                 via
//   10078   chosen    zaštita voda         10078
//   10092   rejected  voda
//   10080   chosen    pročišćavanje ...    10080 10117
//
// The Id is what counts; the term is there for a reader and for an Id that another
// thesaurus lacks. "via" lists the records a descriptor was chosen through (itself, or a
// non-descriptor that refers to it), so a second route is seen.
class CRecord {
public:
    enum class State { Chosen, Rejected };
    struct Entry {
        int32_t id = -1;
        State state = State::Chosen;
        std::string term; // UTF-8, on one line
        std::vector<int32_t> via;
    };

    // The file of the record of `document`: its name plus this suffix.
    static constexpr std::string_view kSuffix = ".deskriptori.tsv";
    static std::filesystem::path FileBeside(const std::filesystem::path& document);

    const std::vector<Entry>& Entries() const { return entries; }
    bool Empty() const { return entries.empty(); }
    // The entry of descriptor `id`, or null.
    const Entry* Find(int32_t id) const;

    // Each returns whether the record changed. Choosing again through another route adds
    // the route; rejecting a chosen descriptor forgets its routes.
    bool Choose(int32_t id, const std::string& term, int32_t via);
    bool Reject(int32_t id, const std::string& term);
    bool Clear(int32_t id);

    // The file's text, header first, LF line ends.
    std::string Text() const;
    // Throws CRecordError (Damaged) naming the first line that is not a record line.
    static CRecord Parse(std::string_view text);

    // An empty record when there is no file; throws CRecordError when there is one that
    // cannot be read.
    static CRecord Load(const std::filesystem::path& file);
    // Replaces the file whole, or throws CRecordError (Unwritable) and leaves it as it was.
    void Save(const std::filesystem::path& file) const;

private:
    Entry* Slot(int32_t id);
    static CRecord Read(const std::filesystem::path& file);

    std::vector<Entry> entries;
};

const char* StateName(CRecord::State state); // "chosen", "rejected"
