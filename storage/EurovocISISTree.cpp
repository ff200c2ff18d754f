#include "storage/EurovocISISTree.h"

#include "storage/FileLookup.h"
#include "storage/ThesaurusFields.h"
#include "text/Cp852.h"
#include "util/AtomicFile.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>

namespace {

// Whether (n - 1) * position > calls * size, without overflow for any int32 n.
bool ProgressDue(int32_t steps, int32_t calls, int64_t position, int64_t size) {
    const auto left = static_cast<long double>(steps - 1) * static_cast<long double>(position);
    const auto right = static_cast<long double>(calls) * static_cast<long double>(size);
    if (left < 9.0e18L && right < 9.0e18L) {
        return int64_t{steps - 1} * position > int64_t{calls} * size;
    }
    return left > right;
}

} // namespace

CEurovocISISTree::CEurovocISISTree() = default;

bool CEurovocISISTree::DatabaseFileNames(const std::string& fileName, std::string& xrfName,
                                         std::string& mstName) {
    if (fileName.size() < 4 || fileName[fileName.size() - 4] != '.') {
        return false;
    }
    const std::string base = fileName.substr(0, fileName.size() - 3);
    xrfName = base + "xrf";
    mstName = base + "mst";
    return true;
}

void CEurovocISISTree::Load(const std::string& fileName, const ProgressFunction& progress,
                            int32_t steps) {
    damage = CDamage{};
    std::string xrfName;
    std::string mstName;
    if (!DatabaseFileNames(fileName, xrfName, mstName)) {
        throw LoadException();
    }
    // A writer killed while replacing the pair left it for the next reader to complete.
    RecoverPair(FindAnyCase(mstName), FindAnyCase(xrfName));
    std::ifstream xrf;
    std::string reason;
    if (!OpenRegularFile(FindAnyCase(xrfName), xrf, &reason)) {
        throw LoadException(xrfName + ": " + reason);
    }
    std::ifstream mst;
    if (!OpenRegularFile(FindAnyCase(mstName), mst, &reason)) {
        throw LoadException(mstName + ": " + reason);
    }
    try {
        int32_t calls = 0;
        {
            CISISDatabase database(&mst, &xrf);
            database.LoadMasterImage(int64_t{256} << 20);
            ReadDatabase(database, progress, steps, calls);
        }
        xrf.close();
        mst.close();
        FinishLoad(progress, steps, calls);
    } catch (...) {
        ResetToRoot();
        throw;
    }
}

void CEurovocISISTree::ReadDatabase(CISISDatabase& database, const ProgressFunction& progress,
                                    int32_t steps, int32_t& calls) {
    const int64_t size = database.XrfSize();
    // At most 127 records per cross-reference block; growing the node list by copying
    // would cost more than the walk itself.
    const int64_t capacity = static_cast<int64_t>(nodes.size()) +
                             size / CISISDatabase::kBlockSize * CISISDatabase::kPointersPerBlock;
    if (capacity <= int64_t{1} << 22) {
        nodes.reserve(static_cast<size_t>(capacity));
    }
    int32_t xrfpos = 0;
    int32_t pointers[CISISDatabase::kPointersPerBlock];
    CISISDatabase::CLeader leader;
    std::vector<CISISDatabase::CDirEntry> entries;
    std::string data;
    // A damaged record is skipped, so that one bad record does not cost the user a large
    // thesaurus. A file that is not a database at all (no whole cross-reference block, or
    // records referenced of which not one can be read: random bytes, another kind of file)
    // is refused.
    int64_t blocks = 0;
    int64_t referenced = 0;
    int64_t readable = 0;
    // A damaged file may lack the block with a negative XRFPOS: the file's end stops the walk,
    // and so does the first block without a record past the last MFN the control record
    // names (a huge sparse file would otherwise be read through its zeros).
    bool lastBlockRead = false;
    database.ReadControlRecord();
    const int64_t lastMfn = database.LastMfn;
    while (database.ReadXrfBlock(xrfpos, pointers) == 0) {
        ++blocks;
        const int64_t position = database.XrfReadPosition();
        while (progress && calls < steps - 1 && ProgressDue(steps, calls, position, size)) {
            progress();
            ++calls;
        }
        const int64_t firstMfn =
            (position / CISISDatabase::kBlockSize - 1) * CISISDatabase::kPointersPerBlock + 1;
        if (firstMfn > lastMfn &&
            std::all_of(std::begin(pointers), std::end(pointers),
                        [](int32_t p) { return CISISDatabase::RecordPosition(p) < 0; })) {
            lastBlockRead = true;
            break;
        }
        for (int32_t k = 0; k < CISISDatabase::kPointersPerBlock; ++k) {
            const int64_t record = CISISDatabase::RecordPosition(pointers[k]);
            if (record < 0) {
                continue; // unused or deleted
            }
            ++referenced;
            // A leader naming another MFN is damage, however sound the record it points at.
            const int64_t mfn = firstMfn + k;
            if (mfn > INT32_MAX || database.ReadRecordAt(record, leader, entries, data,
                                                         static_cast<int32_t>(mfn)) != 0) {
                continue; // damaged
            }
            ++readable;
            if (leader.STATUS == 0) {
                HandleRecord(entries, data);
            }
        }
        if (xrfpos < 0) {
            lastBlockRead = true;
            break;
        }
    }
    if (blocks == 0 || (referenced > 0 && readable == 0)) {
        throw LoadException();
    }
    damage.damaged = !lastBlockRead || readable < referenced;
}

void CEurovocISISTree::HandleRecord(const std::vector<CISISDatabase::CDirEntry>& entries,
                                    const std::string& data) {
    // Filled where it stays: a node is large, and moving it costs as much as filling it.
    CNode& node = nodes.emplace_back();
    // A record's repeated fields come together: each run of one tag sizes its list once.
    for (std::size_t i = 0; i < entries.size();) {
        std::size_t end = i + 1;
        while (end < entries.size() && entries[end].TAG == entries[i].TAG) {
            ++end;
        }
        if (end - i > 1) {
            ThesaurusFields::Reserve(node, entries[i].TAG, end - i);
        }
        i = end;
    }
    for (const CISISDatabase::CDirEntry& entry : entries) {
        std::string_view text(data.data() + entry.POS, static_cast<size_t>(entry.LEN));
        text = text.substr(0, text.find('\0'));
        HandleField(node, entry.TAG, text);
    }
    if (!CompleteRecord(node)) {
        nodes.pop_back();
    }
}

void CEurovocISISTree::Term(std::string_view text, std::string& out) {
    TermText::Collect(text, subfields);
    // Most terms are one subfield 'a', composed as its text alone.
    if (subfields.size() == 1 && subfields[0].first == 'a') {
        CStringUtils::Cp852ToUtf8(subfields[0].second, out);
        return;
    }
    TermText::Compose(subfields, composed);
    CStringUtils::Cp852ToUtf8(composed, out);
}

CEurovocTree::CLink CEurovocISISTree::Link(std::string_view text) {
    CLink link;
    link.target = TermText::ParseNumber(SubfieldView(text, '1'));
    CStringUtils::Cp852ToUtf8(SubfieldView(text, '0'), link.qualifier);
    return link;
}

void CEurovocISISTree::HandleField(CNode& node, int16_t tag, std::string_view text) {
    // A local class has the member function's access to the tree.
    struct CSource {
        CEurovocISISTree& tree;
        std::string_view text;
        void Term(std::string& out) { tree.Term(text, out); }
        std::string Text() { return CStringUtils::Cp852ToUtf8(text); }
        int32_t WholeNumber() { return TermText::ParseNumber(text); }
        int32_t Number() { return TermText::ParseNumber(SubfieldView(text, '1')); }
        CLink Link() { return CEurovocISISTree::Link(text); }
        char Kind() {
            const std::string_view kind = SubfieldView(text, '6');
            return kind.empty() ? '\0' : kind[0];
        }
    } source{*this, text};
    ThesaurusFields::Store(node, tag, source);
}
