/*
 * Exercises CISISDatabase and CISISWriter on small databases written to a temporary folder, often
 * with a few words of the two files altered before they are opened. A record is reached in two
 * ways, and many tests check both: the walk takes the cross-reference blocks in sequence and
 * decodes their pointers, while a lookup goes from an MFN through its pointer to the record.
 * Lookups here come after ReadControlRecord, which sets LastMfn; the walk is also used without it.
 * Files are patched as strings and written back first, so the streams opened afterwards see the
 * finished bytes.
 */
#include "IsisLayouts.h"
#include "StorageFixtures.h"

#include "storage/ISISDatabase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace fixtures;

namespace {

// A database of `count` records whose field 900 holds the MFN.
std::string NumberedDatabase(const TempDir& dir, int count) {
    CISISWriter writer;
    // The writer is given no MFN: it follows from the order of the AddRecord calls, counted from
    // 1, so the loop has to start at 1 for field 900 to agree. Record 7 holds "7" in field 900 and
    // "^aT7" in field 250.
    for (int mfn = 1; mfn <= count; ++mfn) {
        writer.AddRecord(Record({{900, std::to_string(mfn)}, {250, "^aT" + std::to_string(mfn)}}));
    }
    // Leaves db.mst and db.xrf in the folder. The base returned below has no extension, so that
    // callers can append either one.
    WriteDatabase(writer, dir / "db");
    return dir / "db";
}

// Keeps two streams and the database reading from them together. Members are built in declaration
// order and destroyed in reverse, so the streams must stay declared before the database: they are
// open when it receives their addresses, and they outlive it.
struct COpened {
    explicit COpened(const std::string& base)
        : master(base + ".mst", std::ios::binary), xrf(base + ".xrf", std::ios::binary),
          database(&master, &xrf) {}
    std::ifstream master;
    std::ifstream xrf;
    CISISDatabase database;
};

// Records the walk of the loader sees: the MFN of every record that reads cleanly.
std::vector<int32_t> Walk(CISISDatabase& database, int* blocks = nullptr) {
    std::vector<int32_t> seen;
    int32_t xrfpos = 0;
    int32_t pointers[CISISDatabase::kPointersPerBlock];
    CISISDatabase::CLeader leader;
    std::vector<CISISDatabase::CDirEntry> entries;
    std::string data;
    int read = 0;
    // Two things end the walk: a block that cannot be read in full, which is not counted, or a
    // negative XRFPOS, which marks the last block. That mark is tested only after the block's own
    // pointers are used, since the last block holds records too.
    while (database.ReadXrfBlock(xrfpos, pointers) == 0) {
        ++read;
        for (int32_t pointer : pointers) {
            // A slot that names no record decodes to -1, so the position is tested before anything
            // is read. The order of the conditions also matters for the leader: its STATUS and MFN
            // are looked at only once ReadRecordAt has returned 0.
            const int64_t position = CISISDatabase::RecordPosition(pointer);
            if (position >= 0 && database.ReadRecordAt(position, leader, entries, data) == 0 &&
                leader.STATUS == 0) {
                seen.push_back(leader.MFN);
            }
        }
        if (xrfpos < 0) {
            break;
        }
    }
    if (blocks != nullptr) {
        *blocks = read;
    }
    return seen;
}

} // namespace

// A pointer is a block number times 2048 plus 11 low bits, of which the lowest 9 are the offset in
// a 512-byte block; 512 and 1024 are flags. Blocks count from 1, so 3 * 2048 + 10 gives (3 - 1) *
// 512 + 10 = 1034, with or without the flags. Block 0 names no place: 2047 gives -1, as does a
// negative pointer.
TEST(ISISDatabase, PointerDecoding) {
    struct {
        int32_t pointer;
        int64_t position;
    } cases[] = {
        {3 * 2048 + 10, 1034},
        {3 * 2048 + 512 + 10, 1034},
        {3 * 2048 + 1024 + 10, 1034},
        {3 * 2048 + 1536 + 10, 1034},
        {1 * 2048 + 64, 64},
        {0, -1},
        {511, -1},
        {2047, -1},
        {-(3 * 2048 + 10), -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CISISDatabase::RecordPosition(c.pointer), c.position) << c.pointer;
    }
}

// The code is the single byte after '^', and the value runs to the next '^' or the end, so "^1123"
// is code '1' with value "123". Codes are case-sensitive, text before the first marker belongs to
// no subfield, and the first of two equal codes wins. An absent subfield and an empty one both
// give "".
TEST(ISISDatabase, SubfieldValues) {
    struct {
        const char* field;
        char code;
        const char* value;
    } cases[] = {
        {"^aX^bY", 'a', "X"},
        {"^aX^bY", 'b', "Y"},
        {"^AX", 'a', ""},
        {"plain text", 'a', ""},
        {"pre^1123^0abc", '1', "123"},
        {"^1123^0abc", '0', "abc"},
        {"^^a", 'a', ""}, // the byte after '^' is a code, not another marker
        {"^a", 'a', ""},
        {"^", 'a', ""},
        {"^aX^aV", 'a', "X"},
        {"", 'a', ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SubfieldValue(c.field, c.code), c.value) << c.field << " " << c.code;
    }
}

TEST(ISISDatabase, LooksUpMfnsAcrossCrossReferenceBlocks) {
    TempDir dir;
    const std::string base = NumberedDatabase(dir, 200);
    COpened db(base);
    ASSERT_EQ(db.database.ReadControlRecord(), 0);
    EXPECT_EQ(db.database.LastMfn, 200);
    // A block holds 127 pointers, so 127 is the last MFN of the first block and 128 the first of
    // the second; an index wrong by one would show at this pair.
    for (int32_t mfn : {1, 127, 128, 200}) {
        EXPECT_EQ(db.database.FormatRecord(mfn), "<900>" + std::to_string(mfn) +
                                                     "</900>\n<250>^aT" + std::to_string(mfn) +
                                                     "</250>\n");
    }
    CISISDatabase::CLeader leader;
    // MFNs run from 1 to LastMfn, so 0 and 201 lie just outside either end.
    EXPECT_EQ(db.database.ReadLeader(0, leader), -1);
    EXPECT_EQ(db.database.ReadLeader(201, leader), -1);

    // MFN 127, 128 and 200 sit at cross-reference positions 508, 516 and 804: clearing
    // exactly those words makes exactly those records unreadable.
    std::string xrf = ReadFile(base + ".xrf");
    // The position is 512 * ((mfn - 1) / 127) + 4 + 4 * ((mfn - 1) % 127), where the first 4 skips
    // XRFPOS. For MFN 200 that is 512 + 4 + 4 * 72 = 804.
    for (size_t at : {508u, 516u, 804u}) {
        PutInt32(xrf, at, 0);
    }
    WriteFile(base + ".xrf", xrf);
    // A new set of streams is needed, because those in `db` may still hold buffered bytes from
    // before the change.
    COpened cleared(base);
    cleared.database.ReadControlRecord();
    for (int32_t mfn = 1; mfn <= 200; ++mfn) {
        const bool gone = mfn == 127 || mfn == 128 || mfn == 200;
        EXPECT_EQ(cleared.database.ReadLeader(mfn, leader) == -1, gone) << mfn;
    }
}

TEST(ISISDatabase, AbsentStreamsReadNothing) {
    std::istringstream empty;
    CISISDatabase none;
    EXPECT_EQ(none.ReadControlRecord(), -1);
    EXPECT_EQ(none.LastMfn, 0);
    // Here the master stream exists but is empty, and there is no cross-reference stream. Each
    // call has to fail by its return value, and FormatRecord, which has no error code, gives an
    // empty string.
    CISISDatabase half(&empty, nullptr);
    EXPECT_EQ(half.ReadControlRecord(), -1);
    CISISDatabase::CLeader leader;
    EXPECT_EQ(half.ReadLeader(1, leader), -1);
    EXPECT_EQ(half.FormatRecord(1), "");
}

TEST(ISISDatabase, ReadRecordChecksItsArguments) {
    TempDir dir;
    COpened db(NumberedDatabase(dir, 3));
    db.database.ReadControlRecord();
    CISISDatabase::CLeader leader;
    ASSERT_EQ(db.database.ReadLeader(2, leader), 0);
    EXPECT_EQ(leader.MFN, 2);
    EXPECT_EQ(leader.NVF, 2);
    // The text starts after an 18-byte leader and one 6-byte directory entry per field, so two
    // fields put BASE at 30.
    EXPECT_EQ(leader.BASE, 18 + 6 * 2);
    const int32_t length = RecordLength(leader) - leader.BASE;
    std::vector<CISISDatabase::CDirEntry> entries(2);
    // ReadRecord writes a terminator after the text, hence the extra byte. Filling with 'x'
    // ensures that the '\0' checked at the end was put there by the call.
    std::vector<char> data(static_cast<size_t>(length) + 1, 'x');
    // Each of these calls spoils one argument: no entries, no data, one field more than NVF, one
    // byte more than the text. The third must be refused before entries are written, because the
    // vector has room for only two.
    EXPECT_EQ(db.database.ReadRecord(2, nullptr, 2, data.data(), length), -1);
    EXPECT_EQ(db.database.ReadRecord(2, entries.data(), 2, nullptr, length), -1);
    EXPECT_EQ(db.database.ReadRecord(2, entries.data(), 3, data.data(), length), -1);
    EXPECT_EQ(db.database.ReadRecord(2, entries.data(), 2, data.data(), length + 1), -1);
    ASSERT_EQ(db.database.ReadRecord(2, entries.data(), 2, data.data(), length), 0);
    EXPECT_EQ(entries[0].TAG, 900);
    EXPECT_EQ(entries[1].TAG, 250);
    EXPECT_EQ(data[static_cast<size_t>(length)], '\0');
    EXPECT_EQ(std::string(data.data(), 1), "2");
}

TEST(ISISDatabase, WalkSkipsUnusedDeletedAndInactiveRecords) {
    TempDir dir;
    CISISWriter writer;
    for (int mfn = 1; mfn <= 5; ++mfn) {
        CISISWriter::CRecord record = Record({{900, std::to_string(mfn)}});
        // The two marks sit on different records, so each is tested alone: MFN 2 is deleted and
        // MFN 4 is intact but has STATUS 1.
        record.deleted = mfn == 2;
        record.status = mfn == 4 ? 1 : 0;
        writer.AddRecord(record);
    }
    WriteDatabase(writer, dir / "db");
    COpened db(dir / "db");
    int blocks = 0;
    EXPECT_EQ(Walk(db.database, &blocks), (std::vector<int32_t>{1, 3, 5}));
    EXPECT_EQ(blocks, 1); // a first block with a negative XRFPOS is the only one
}

TEST(ISISDatabase, WalkStopsAtTheEndOfTheCrossReferenceFile) {
    TempDir dir;
    const std::string base = NumberedDatabase(dir, 300); // three blocks
    std::string xrf = ReadFile(base + ".xrf");
    // 300 records take 127 + 127 + 46 slots, hence three blocks. Byte 1024 is the XRFPOS of the
    // third, negative as the writer leaves it.
    ASSERT_EQ(xrf.size(), 3u * 512);
    ASSERT_LT(GetInt32(xrf, 1024), 0);
    PutInt32(xrf, 1024, 3); // no block says it is the last
    WriteFile(base + ".xrf", xrf);
    COpened whole(base);
    int blocks = 0;
    EXPECT_EQ(Walk(whole.database, &blocks).size(), 300u);
    EXPECT_EQ(blocks, 3);

    // The third block keeps 100 of its 512 bytes, enough for 24 whole pointers, yet a partial
    // block is not used at all. That leaves 2 * 127 = 254 records.
    WriteFile(base + ".xrf", xrf.substr(0, 1024 + 100)); // and a short last block
    COpened cut(base);
    EXPECT_EQ(Walk(cut.database, &blocks).size(), 254u);
    EXPECT_EQ(blocks, 2);
}

// Each case damages MFN 2 of a three-record database; the others stay readable both for the
// walk and for the lookup by MFN, and nothing is read outside the files.
TEST(ISISDatabase, DamagedRecordsAreRejected) {
    // `damage` receives the byte position of MFN 2's leader. From there the record length is at 4,
    // BASE at 12 and the field count at 14; directory entries of tag, position and length, two
    // bytes each, start at 18. Undamaged, BASE is 30, field 900 has 1 byte at position 0 and field
    // 250 has 4 bytes at position 1. The lambdas must stay without captures to convert to a plain
    // function pointer.
    struct {
        const char* what;
        void (*damage)(std::string& mst, std::string& xrf, size_t record2);
        std::vector<int32_t> walked;
    } cases[] = {
        {"pointer past the end of the master file",
         [](std::string&, std::string& xrf, size_t) { PutInt32(xrf, 8, 900 * 2048 + 4); },
         {1, 3}},
        {"record running past the end of the master file",
         [](std::string& mst, std::string&, size_t at) { PutInt16(mst, at + 4, 32000); },
         {1, 3}},
        {"directory running past the record",
         [](std::string& mst, std::string&, size_t at) { PutInt16(mst, at + 14, 400); },
         {1, 3}},
        {"negative field count",
         [](std::string& mst, std::string&, size_t at) { PutInt16(mst, at + 14, -1); },
         {1, 3}},
        {"BASE inside the directory",
         [](std::string& mst, std::string&, size_t at) { PutInt16(mst, at + 12, 20); },
         {1, 3}},
        {"field text past the data area",
         [](std::string& mst, std::string&, size_t at) { PutInt16(mst, at + 18 + 4, 2000); },
         {1, 3}},
        {"negative field position",
         [](std::string& mst, std::string&, size_t at) { PutInt16(mst, at + 18 + 2, -4); },
         {1, 3}},
        {"negative field length",
         [](std::string& mst, std::string&, size_t at) { PutInt16(mst, at + 18 + 4, -1); },
         {1, 3}},
        {"record length below BASE",
         [](std::string& mst, std::string&, size_t at) { PutInt16(mst, at + 4, 20); },
         {1, 3}},
        {"two entries on the same field bytes",
         [](std::string& mst, std::string&, size_t at) {
             // The second entry starts at 18 + 6. Position 0 and length 1 are the values of the
             // first entry and lie inside the data area, so checking each entry alone would not
             // find the damage; the entries have to be compared.
             PutInt16(mst, at + 18 + 6 + 2, 0);
             PutInt16(mst, at + 18 + 6 + 4, 1);
         },
         {1, 3}},
        {"entries that overlap",
         [](std::string& mst, std::string&, size_t at) { PutInt16(mst, at + 18 + 6 + 2, 0); },
         {1, 3}},
    };
    for (const auto& c : cases) {
        // Every case gets its own folder and a fresh database, so damage from one case cannot
        // reach the next.
        TempDir dir;
        const std::string base = NumberedDatabase(dir, 3);
        std::string mst = ReadFile(base + ".mst");
        std::string xrf = ReadFile(base + ".xrf");
        // Byte 8 is the slot of MFN 2, after XRFPOS and the slot of MFN 1. It has to be decoded
        // before the damage, since the first case overwrites this very pointer.
        const size_t record2 = static_cast<size_t>(CISISDatabase::RecordPosition(GetInt32(xrf, 8)));
        c.damage(mst, xrf, record2);
        WriteFile(base + ".mst", mst);
        WriteFile(base + ".xrf", xrf);
        COpened db(base);
        EXPECT_EQ(Walk(db.database), c.walked) << c.what;
        db.database.ReadControlRecord();
        EXPECT_EQ(db.database.FormatRecord(2), "") << c.what;
        EXPECT_NE(db.database.FormatRecord(3), "") << c.what;
    }
}

TEST(ISISDatabase, TruncatedMasterFile) {
    TempDir dir;
    const std::string base = NumberedDatabase(dir, 3);
    const std::string mst = ReadFile(base + ".mst");
    const std::string xrf = ReadFile(base + ".xrf");
    const auto record3 = static_cast<size_t>(CISISDatabase::RecordPosition(GetInt32(xrf, 12)));
    // The first cut falls inside the leader of MFN 3, just after its MFN, and the second inside
    // its first directory entry; both leave MFN 1 and 2 whole. The last two end before the first
    // record and do not leave a full control record either, so LastMfn stays 0.
    for (size_t cut : {record3 + 5, record3 + 20, size_t{10}, size_t{0}}) {
        WriteFile(base + ".mst", mst.substr(0, cut));
        COpened db(base);
        const std::vector<int32_t> walked = Walk(db.database);
        EXPECT_EQ(walked, cut > record3 ? (std::vector<int32_t>{1, 2}) : std::vector<int32_t>{})
            << cut;
        if (cut >= 16) {
            ASSERT_EQ(db.database.ReadControlRecord(), 0);
            EXPECT_EQ(db.database.FormatRecord(3), "");
            EXPECT_NE(db.database.FormatRecord(2), "");
        } else {
            EXPECT_EQ(db.database.ReadControlRecord(), -1);
            EXPECT_EQ(db.database.LastMfn, 0);
        }
    }
}

TEST(ISISDatabase, NegatedRecordLengthIsItsMagnitude) {
    TempDir dir;
    const std::string base = NumberedDatabase(dir, 2);
    std::string mst = ReadFile(base + ".mst");
    const std::string xrf = ReadFile(base + ".xrf");
    const auto at = static_cast<size_t>(CISISDatabase::RecordPosition(GetInt32(xrf, 4)));
    // GetInt32 reads four bytes, of which only the low two are the record length; the mask drops
    // the bytes of the next leader field.
    const auto length = static_cast<int16_t>(GetInt32(mst, at + 4) & 0xffff);
    PutInt16(mst, at + 4, static_cast<int16_t>(-length));
    WriteFile(base + ".mst", mst);
    COpened db(base);
    EXPECT_EQ(Walk(db.database), (std::vector<int32_t>{1, 2}));
    db.database.ReadControlRecord();
    EXPECT_EQ(db.database.FormatRecord(1), "<900>1</900>\n<250>^aT1</250>\n");
}

TEST(ISISDatabase, RealWinIsisDatabase) {
    const std::string dir = SharedData("isis/biblio-isis_winisis_BIBL/");
    std::ifstream master(dir + "BIBL.mst", std::ios::binary);
    std::ifstream xrf(dir + "BIBL.XRF", std::ios::binary);
    if (!master || !xrf) {
        GTEST_SKIP() << "shared data absent";
    }
    CISISDatabase database(&master, &xrf);
    // MFN 3 is missing from the walk although LastMfn is 5: LastMfn is the highest MFN, not the
    // number of readable records.
    EXPECT_EQ(Walk(database), (std::vector<int32_t>{1, 2, 4, 5}));
    ASSERT_EQ(database.ReadControlRecord(), 0);
    EXPECT_EQ(database.LastMfn, 5);
    EXPECT_NE(database.FormatRecord(1).find("<200>"), std::string::npos);
}

// The same records in each layout other ISIS builds wrote read as in the classic one, by
// MFN and by the walk.
TEST(ISISDatabase, ReadsEveryLayout) {
    TempDir dir;
    // 130 records fill one cross-reference block and start a second, so every layout is also
    // tested across the block boundary.
    const std::string base = NumberedDatabase(dir, 130);
    const std::string classicMaster = ReadFile(base + ".mst");
    const std::string classicXrf = ReadFile(base + ".xrf");
    struct {
        bool bigEndian;
        bool aligned;
    } layouts[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    std::vector<int32_t> all(130);
    for (int32_t i = 0; i < 130; ++i) {
        all[static_cast<size_t>(i)] = i + 1;
    }
    for (const auto& l : layouts) {
        // Relayout changes its arguments in place, so each pass starts from copies of the classic
        // bytes and not from the previous layout.
        std::string master = classicMaster;
        std::string xrf = classicXrf;
        Relayout(master, xrf, l.bigEndian, l.aligned);
        WriteFile(base + ".mst", master);
        WriteFile(base + ".xrf", xrf);
        COpened db(base);
        ASSERT_EQ(db.database.ReadControlRecord(), 0);
        EXPECT_TRUE(db.database.LayoutKnown());
        EXPECT_EQ(db.database.Layout(), (CISISDatabase::CLayout{l.bigEndian, l.aligned}));
        EXPECT_EQ(db.database.LastMfn, 130);
        for (int32_t mfn : {1, 127, 128, 130}) {
            EXPECT_EQ(db.database.FormatRecord(mfn), "<900>" + std::to_string(mfn) +
                                                         "</900>\n<250>^aT" + std::to_string(mfn) +
                                                         "</250>\n")
                << l.bigEndian << l.aligned << " " << mfn;
        }
        // The walk comes after lookups on the same object and must still begin with MFN 1, so a
        // lookup may not shift the place where the walk reads.
        EXPECT_EQ(Walk(db.database), all) << l.bigEndian << l.aligned;
    }
}

TEST(ISISDatabase, RecordsOfNoKnownLayoutAreReported) {
    TempDir dir;
    const std::string base = NumberedDatabase(dir, 3);
    std::string master = ReadFile(base + ".mst");
    // Bytes before 64 hold the control record and stay intact, so the file still announces three
    // records; only the records themselves are overwritten.
    for (size_t i = 64; i < master.size(); ++i) {
        master[i] = static_cast<char>(0xa5 ^ i); // the leaders no longer name their MFNs
    }
    WriteFile(base + ".mst", master);
    COpened db(base);
    EXPECT_EQ(db.database.DetectLayout(), -1);
    EXPECT_FALSE(db.database.LayoutKnown());
    // A database without records has nothing to judge by: classic, and known.
    TempDir empty;
    WriteDatabase(CISISWriter(), empty / "db");
    COpened none(empty / "db");
    EXPECT_EQ(none.database.DetectLayout(), 0);
    EXPECT_TRUE(none.database.LayoutKnown());
}

// Every pointer naming the one record: before, each MFN got a copy of it.
TEST(ISISDatabase, PointersToAnotherMfnsRecordAreDamage) {
    TempDir dir;
    CISISWriter writer;
    writer.AddRecord(Record({{900, "1"}, {250, std::string(4000, 'x')}}));
    WriteDatabase(writer, dir / "db");
    std::string master = ReadFile(dir / "db.mst");
    const int32_t pointer = GetInt32(ReadFile(dir / "db.xrf"), 4);
    std::string xrf(4 * 512, '\0');
    for (size_t block = 0; block < 4; ++block) {
        // Blocks carry the numbers 1, 2, 3 and -4, the sign marking the last. All 4 * 127 = 508
        // slots get the same pointer, but only the first slot's MFN agrees with the one in the
        // leader.
        PutInt32(xrf, block * 512, block == 3 ? -4 : static_cast<int32_t>(block + 1));
        for (size_t k = 0; k < 127; ++k) {
            PutInt32(xrf, block * 512 + 4 + 4 * k, pointer);
        }
    }
    // NXTMFN is one past the last MFN, so 509 makes LastMfn 508. Left at its written value, it
    // would let the lookups below fail for their range alone, and the comparison of MFNs would go
    // untested.
    PutInt32(master, 4, 4 * 127 + 1); // NXTMFN
    WriteFile(dir / "db.mst", master);
    WriteFile(dir / "db.xrf", xrf);
    COpened db(dir / "db");
    ASSERT_EQ(db.database.ReadControlRecord(), 0);
    EXPECT_NE(db.database.FormatRecord(1), "");
    for (int32_t mfn : {2, 127, 128, 508}) {
        EXPECT_EQ(db.database.FormatRecord(mfn), "") << mfn;
        CISISDatabase::CLeader leader;
        EXPECT_EQ(db.database.ReadLeader(mfn, leader), -1) << mfn;
    }
}

TEST(ISISWriter, ReplacesTheOldPairWholeOrNotAtAll) {
    TempDir dir;
    const std::string base = NumberedDatabase(dir, 3);
    const std::string oldMaster = ReadFile(base + ".mst");
    const std::string oldXrf = ReadFile(base + ".xrf");
    CISISWriter bigger;
    for (int mfn = 1; mfn <= 200; ++mfn) {
        bigger.AddRecord(Record({{900, std::to_string(mfn)}}));
    }
    // A failure after the new master file is in place: the old pair comes back.
    bool firstReplaced = false;
    // Write calls the function once the new master file is in place and before the cross-reference
    // file is replaced. Returning false counts as a failure at that point, so Write must undo the
    // first replacement and throw.
    EXPECT_THROW(bigger.Write(base + ".mst", base + ".xrf",
                              [&] {
                                  firstReplaced = ReadFile(base + ".mst") != oldMaster;
                                  return false;
                              }),
                 CISISWriter::WriteException);
    EXPECT_TRUE(firstReplaced);
    EXPECT_EQ(ReadFile(base + ".mst"), oldMaster);
    EXPECT_EQ(ReadFile(base + ".xrf"), oldXrf);
    // Only the pair may remain: a new file not yet renamed, or an old one set aside for the undo,
    // would raise the count or show another extension.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
        ++files;
        EXPECT_TRUE(entry.path().extension() == ".mst" || entry.path().extension() == ".xrf")
            << entry.path();
    }
    EXPECT_EQ(files, 2u);
    {
        // The inner scope closes these streams before the later writes replace the same files.
        COpened db(base);
        EXPECT_EQ(Walk(db.database), (std::vector<int32_t>{1, 2, 3}));
    }
    // A cross-reference file that cannot be written: the same, with the reason.
    try {
        // The master path is valid and only the other one fails, so an unchanged master file shows
        // that the two are treated as one unit.
        bigger.Write(base + ".mst", dir.path / "no-such-folder" / "db.xrf");
        ADD_FAILURE() << "written";
    } catch (const CISISWriter::WriteException& e) {
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(ReadFile(base + ".mst"), oldMaster);
    // And without a failure both are replaced.
    bigger.Write(base + ".mst", base + ".xrf");
    COpened db(base);
    EXPECT_EQ(Walk(db.database).size(), 200u);
}
