#pragma once

#include "util/FlatTable.h"
#include "util/Progress.h"

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The in-memory EUROVOC thesaurus. Records refer to each other by Id:
//   0..999999        a record Id
//   -1               the synthetic root (and "no record")
//   k*1000000 + Id   the k-th (from 1) UF entry of record Id in the current language
class CEurovocTree {
public:
    class LoadException : public std::exception {
    public:
        LoadException() = default;
        // `cause` names the file and says what the system did ("ths.mst: No such file or
        // directory").
        explicit LoadException(std::string cause);
        const char* what() const noexcept override;
        const std::string& cause() const { return why; }

    private:
        std::string why;
        std::string message;
    };
    class OutOfBoundsException : public std::exception {
    public:
        const char* what() const noexcept override;
    };

    struct CLink {
        int32_t target = -1;
        std::string qualifier;
    };

    struct CNode {
        int32_t id = -1;
        char kind = 'B';
        std::vector<std::string> headLines;
        int32_t level = 0;
        int32_t podrucje = -1;
        int32_t potpodrucje = -1;
        std::string label;
        std::string term[2];
        std::vector<std::string> sn[2];
        std::vector<std::string> uf[2];
        int32_t prednaslov = -1;
        int32_t vidi = -1;
        std::vector<CLink> prije;
        std::vector<CLink> poslije;
        int32_t bt = -1;
        std::vector<CLink> rt;
        std::vector<CLink> rtNt;
        std::vector<CLink> rtBt;
        std::vector<int32_t> children;
        std::string displayText;
        std::vector<std::string> ufDisplayTexts;
    };

    struct EntryLine {
        std::string text;
        int32_t id = -1;
    };

    class CQuery;

    // What a load that kept what it could read found wrong with the file; nothing for a sound
    // one. The loaders only record it: the caller tells the user.
    struct CDamage {
        bool damaged = false;  // cut or damaged: records after the damage or damaged ones are lost
        int64_t cutFields = 0; // field texts cut at the loader's bound
        bool Any() const { return damaged || cutFields != 0; }
    };

    CEurovocTree();
    virtual ~CEurovocTree();
    CEurovocTree(const CEurovocTree&) = delete;
    CEurovocTree& operator=(const CEurovocTree&) = delete;

    // Fills the tree from `fileName`, calls `progress` exactly `steps` times when it is
    // given, and ends with BuildHierarchy. Throws LoadException and leaves the root alone
    // when the database cannot be read.
    virtual void Load(const std::string& fileName, const ProgressFunction& progress,
                      int32_t steps) = 0;

    // Applied by a loader when a record ends; false when the record is to be dropped.
    static bool CompleteRecord(CNode& node);
    // Whether a record with this Id is kept: 0 to 999999 (more digits would read as a UF
    // reference).
    static bool IsRecordId(int32_t id) { return id >= 0 && id <= 999999; }
    void BuildHierarchy();

    const CNode& Resolve(int32_t ref) const;
    int32_t GetParent(int32_t ref) const;
    int32_t GetChildCount(int32_t ref) const;
    int32_t GetChild(int32_t ref, int32_t i) const;
    char GetKind(int32_t ref) const;
    int32_t GetLevel(int32_t ref) const;
    bool Exists(int32_t ref) const;
    static bool IsUFReference(int32_t ref) { return ref > 1000000; }
    // `ref`, its parent, its parent's parent ... up to a top-level record. Stops before
    // the first record already on the chain, so a looping `bt` chain ends.
    std::vector<int32_t> AncestorChain(int32_t ref) const;

    std::string GetTermText(int32_t ref, bool withLabel, bool withPrefixChain, bool withId) const;
    std::vector<EntryLine> GetEntry(int32_t ref) const;
    static std::string FormatId(int32_t value);

    void PrepareSearchTexts();

    // The records the last load kept (the root not counted).
    int32_t RecordCount() const { return static_cast<int32_t>(nodes.size()) - 1; }

    std::map<int32_t, int32_t> index;
    std::vector<CNode> nodes;
    CDamage damage; // of the last load
    bool showUF = false;
    int32_t language = 0;
    int32_t searchLanguage = 2;
    bool searchShowId = false;

protected:
    // Drops every record, keeping the root alone (a failed load).
    void ResetToRoot();
    // The end of every load, once the records are read and `calls` progress calls made:
    // the reading phase's remaining calls up to steps - 1, BuildHierarchy, then the last call.
    void FinishLoad(const ProgressFunction& progress, int32_t steps, int32_t calls);

private:
    // Record Id to position: every reference is looked up while the hierarchy is built, and
    // the flat table answers in about one probe where a binary search takes ~15 branches.
    class RecordSlots {
    public:
        explicit RecordSlots(const std::vector<std::pair<int32_t, int32_t>>& positions);
        // The position of `id`, -1 when no record has it.
        int32_t find(int32_t id) const;

    private:
        // (Id, position); a position of -1 marks a free entry.
        using Entry = std::pair<int32_t, int32_t>;
        struct Traits {
            static Entry Free() { return {0, -1}; }
            static bool IsFree(const Entry& e) { return e.second == -1; }
            std::uint64_t HashOf(const Entry& e) const { return static_cast<uint32_t>(e.first); }
        };
        util::CFlatTable<Entry, Traits> table;
    };

    // The steps of BuildHierarchy. Fills `index`, reports records that replace an earlier one
    // with the same Id, and returns the (Id, position) pairs in Id order.
    std::vector<std::pair<int32_t, int32_t>> indexRecords();
    // Reports and clears every reference to no record; returns each record's parent position.
    std::vector<std::size_t> validateReferences(const RecordSlots& slots);
    // Cuts every `bt` loop at the record that closes it, which goes to the top level.
    void breakCycles(const std::vector<std::pair<int32_t, int32_t>>& positions,
                     const RecordSlots& slots, std::vector<std::size_t>& parents);
    void breakCycle(std::vector<std::size_t>& parents, std::size_t closing);
    void linkChildren(const std::vector<std::size_t>& parents);

    struct SearchEntry {
        const std::string* text;  // a displayText or an ufDisplayTexts entry
        int32_t id;               // record Id or UF reference
        bool byLeadBytes = false; // its characters can be counted by their lead bytes
    };

    // Puts `entries` in CompareUtf8 order of their texts, equal texts in the order given.
    static void SortByCollation(std::vector<SearchEntry>& entries);

    int32_t Lang() const { return language == 1 ? 1 : 0; }
    void InvalidateSearchTexts();
    bool SearchTextsCurrent() const;

    // Every non-empty search text, in CompareUtf8 order, so that a query needs no sort.
    std::vector<SearchEntry> searchEntries;
    // The same texts upper-cased, back to back, each followed by zero bytes, so that a
    // query reads them in one sequential sweep; searchOffsets[i] is where entry i starts,
    // plus one final offset past the end.
    std::string searchArena;
    std::vector<std::size_t> searchOffsets;
    // A query's hits in text order before they are split into display order; kept between
    // queries so that its memory is reused.
    struct SearchHit {
        uint32_t entry; // position in searchEntries
        int32_t position;
    };
    std::vector<SearchHit> searchHits;
    const CNode* searchNodes = nullptr; // nodes.data() and size when searchEntries was built
    std::size_t searchNodeCount = 0;
};

using EntryLine = CEurovocTree::EntryLine;
