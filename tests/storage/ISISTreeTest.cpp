/*
 * Checks how a thesaurus tree is built from ISIS files, from the text rules up to whole loads.
 * TermText turns field text into terms, numbers and element names; Load finds the pair of files,
 * walks the records and makes a node of each usable one, calling a progress function on the way.
 * The tree tests write a pair into a temporary folder, in some cases alter its bytes, then load it
 * and look at the nodes, the damage flag or the exception. A tree has one node before any load, so
 * node counts are one higher than the number of records kept.
 */
#include "IsisLayouts.h"
#include "StorageFixtures.h"

#include "storage/EurovocISISTree.h"
#include "storage/TermText.h"

#include <gtest/gtest.h>

#include "tests/ProcessLimits.h"

#include <chrono>
#include <stdexcept>

using namespace fixtures;

namespace {

// Loads a pair and reports through `calls` how often progress was signalled. An exception from
// Load passes through and destroys the tree, so tests that look at the tree after a refused load
// call Load themselves.
std::unique_ptr<CEurovocISISTree> LoadIsis(const std::string& name, int* calls = nullptr,
                                           int steps = 20) {
    auto tree = std::make_unique<CEurovocISISTree>();
    int count = 0;
    tree->Load(
        name, [&] { ++count; }, steps);
    if (calls != nullptr) {
        *calls = count;
    }
    return tree;
}

// Returns the one loaded node, which follows the node every tree starts with. The reference points
// into the tree and is valid only as long as the tree lives; a temporary tree lasts to the end of
// the full expression. EXPECT is used because ASSERT needs a function returning void.
const CEurovocTree::CNode& Only(const CEurovocTree& tree) {
    EXPECT_EQ(tree.nodes.size(), 2u);
    return tree.nodes.back();
}

} // namespace

// Values of a and b are joined with ", ", and those of c, d and h go in parentheses, joined with "
// ; ". The code decides the place, not the order in the field: "^dW^cZ^aX" gives "X (Z ; W)".
// Repeated codes all count, an empty value leaves no separator behind, and digit codes and text
// before the first marker add nothing.
TEST(TermText, Rule) {
    struct {
        const char* field;
        const char* term;
    } cases[] = {
        {"^aX^bY^cZ^dW", "X, Y (Z ; W)"},
        {"^cZ", "(Z)"},
        {"^bY^aX", "X, Y"},
        {"^aX^aV", "X, V"},
        {"^aX^cZ^cU", "X (Z ; U)"},
        {"no subfields", ""},
        {"^dW^cZ^aX", "X (Z ; W)"},
        {"^hH^aX", "X (H)"},
        {"^1123^0x^6a", ""},
        {"pre^aX", "X"},
        {"^a^bY", "Y"},
    };
    // One object serves all cases, so Collect has to replace what the previous field left;
    // otherwise "no subfields" would show the term of the case before it.
    TermText::Subfields subfields;
    for (const auto& c : cases) {
        TermText::Collect(c.field, subfields);
        EXPECT_EQ(TermText::Compose(subfields), c.term) << c.field;
    }
}

// Leading blanks and one sign are accepted, then digits up to the first other character; without a
// digit the result is 0. The sign must touch the digits, so "- 5" gives 0. Values beyond 32 bits
// stop at the nearest limit instead of wrapping. The lowest one is spelled as a subtraction
// because 2147483648 does not fit an int.
TEST(TermText, Numbers) {
    struct {
        const char* text;
        int32_t value;
    } cases[] = {{"123", 123},
                 {"  -5", -5},
                 {"+7x", 7},
                 {"", 0},
                 {"abc", 0},
                 {"12 34", 12},
                 {"\t9", 9},
                 {"99999999999", 2147483647},
                 {"-99999999999", -2147483647 - 1},
                 {"- 5", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(TermText::ParseNumber(c.text), c.value) << c.text;
    }
}

// The tag number follows the prefix, which may itself contain hyphens, as in "RT-NT-553_1", and a
// further '_' introduces the subfield code. The number ends at the first non-digit, so "25x" is 25
// and "x9" is 0. 4294967546 is 2^32 + 250: truncated to 32 bits it would pass for tag 250. An
// empty prefix, as in "-1", is not recognized.
TEST(TermText, ElementNames) {
    struct Row {
        const char* name;
        bool recognized;
        int32_t tag;
        bool subfield;
        char code;
    } rows[] = {
        {"Tag_250", true, 250, false, '\0'},
        {"Tag_250_a", true, 250, true, 'a'},
        {"X-250_c", true, 250, true, 'c'},
        {"RT-NT-553_1", true, 553, true, '1'},
        {"Tag", true, 0, false, '\0'},
        {"Tag_", true, 0, false, '\0'},
        {"Tag_x9_a", true, 0, true, 'a'},
        {"Tag_25x_b", true, 25, true, 'b'},
        {"Tag_4294967546", true, 2147483647, false, '\0'}, // no wrap back to 250
        {"RECORD", false, 0, false, '\0'},
        {"a-1", true, 1, false, '\0'},
        {"-1", false, 0, false, '\0'},
    };
    for (const Row& r : rows) {
        const TermText::CElementName name = TermText::ParseElementName(r.name);
        EXPECT_EQ(name.recognized, r.recognized) << r.name;
        // The remaining members are compared only for recognized names; for the others the test
        // expects nothing of them.
        if (r.recognized) {
            EXPECT_EQ(name.tag, r.tag) << r.name;
            EXPECT_EQ(name.subfield, r.subfield) << r.name;
            EXPECT_EQ(name.code, r.code) << r.name;
        }
    }
}

TEST(ISISTree, FileNames) {
    std::string xrf;
    std::string mst;
    // Either file of the pair may be given, and both names are derived from it with the folder
    // kept.
    ASSERT_TRUE(CEurovocISISTree::DatabaseFileNames("thesaurus.mst", xrf, mst));
    EXPECT_EQ(xrf, "thesaurus.xrf");
    EXPECT_EQ(mst, "thesaurus.mst");
    ASSERT_TRUE(CEurovocISISTree::DatabaseFileNames("dir/ths.xrf", xrf, mst));
    EXPECT_EQ(mst, "dir/ths.mst");
    // These names lack a three-letter extension: none at all, four letters, nothing after the dot,
    // or only two letters. Load must refuse them too, and leave the tree with just its first node.
    for (const char* refused : {"abc", "x.xrfx", "", "ab.", ".ab"}) {
        EXPECT_FALSE(CEurovocISISTree::DatabaseFileNames(refused, xrf, mst)) << refused;
        CEurovocISISTree tree;
        EXPECT_THROW(tree.Load(refused, nullptr, 20), CEurovocTree::LoadException);
        EXPECT_EQ(tree.nodes.size(), 1u);
    }
}

TEST(ISISTree, MissingFilesThrow) {
    TempDir dir;
    CISISWriter writer;
    writer.AddRecord(Record({{900, "1"}}));
    WriteDatabase(writer, dir / "db");
    // One rename sets up two cases: db.xrf now has no db.mst beside it, and only.xrf has no
    // only.mst. The third name matches no file at all.
    std::filesystem::rename(dir / "db.mst", dir / "only.xrf");
    for (const std::string& name : {dir / "db.xrf", dir / "only.xrf", dir / "none.mst"}) {
        CEurovocISISTree tree;
        EXPECT_THROW(tree.Load(name, nullptr, 20), CEurovocTree::LoadException) << name;
        EXPECT_EQ(tree.nodes.size(), 1u);
    }
}

TEST(ISISTree, TagTable) {
    TempDir dir;
    CISISWriter writer;
    // In reference fields, code 1 holds the target Id and code 0 a qualifier, so "^17^0abc" means
    // target 7 with qualifier "abc", not 17. Id 7 is added only by the next record, so a reference
    // may come before the record it names. Field 258 occurs twice to show that the later term
    // replaces the earlier one, while repeated notes in 330 are collected.
    writer.AddRecord(Record({
        {900, "12"},
        {901, "^6a"},
        {909, "3"},
        {250, "^aX^bY^cZ^dW"},
        {258, "^aFirst"},
        {258, "^aEnglish"},
        {251, "LBL"},
        {330, "^aNote one"},
        {330, "^aNote two"},
        {338, "^aEnglish note"},
        {450, "^aUF1"},
        {458, "^aUF en"},
        {800, "HEAD ^a kept"},
        {400, "^10"},
        {461, "^17"},
        {522, "^17"},
        {561, "^17"},
        {562, "^17"},
        {430, "^17^0abc"},
        {440, "^0only qualifier"},
        {550, "^17"},
        {553, "^17^0q"},
        {556, "^17"},
        {777, "^aignored"},
    }));
    writer.AddRecord(Record({{900, "7"}, {909, "66"}, {901, "^6a"}, {461, "^10"}}));
    // A negative Id and a missing one both drop the record, so five of the seven records become
    // nodes.
    writer.AddRecord(Record({{900, "-5"}, {250, "^adropped"}}));
    writer.AddRecord(Record({{250, "^ano id"}}));
    // The next three records check how the kind is found at levels 1, 2 and 4. Level 1 gives 'P'
    // although field 901 has the letter n, level 2 gives 'M' without any letter, and level 4 with
    // n gives 'N'.
    writer.AddRecord(Record({{900, "8"}, {909, "1"}, {901, "^6n"}, {461, "^17"}}));
    writer.AddRecord(Record({{900, "9"}, {909, "2"}, {901, "no code"}, {461, "^17"}}));
    writer.AddRecord(Record({{900, "10"}, {909, "4"}, {901, "^6n"}, {461, "^17"}}));
    WriteDatabase(writer, dir / "ths");
    auto tree = LoadIsis(dir / "ths.xrf");
    ASSERT_EQ(tree->nodes.size(), 6u);
    const auto& n = tree->Resolve(12);
    EXPECT_EQ(n.kind, 'D');
    EXPECT_EQ(n.level, 3);
    EXPECT_EQ(n.term[0], "X, Y (Z ; W)");
    EXPECT_EQ(n.term[1], "English");
    EXPECT_EQ(n.label, "LBL");
    EXPECT_EQ(n.sn[0], (std::vector<std::string>{"Note one", "Note two"}));
    EXPECT_EQ(n.sn[1], (std::vector<std::string>{"English note"}));
    EXPECT_EQ(n.uf[0], (std::vector<std::string>{"UF1"}));
    EXPECT_EQ(n.uf[1], (std::vector<std::string>{"UF en"}));
    // The 800 line stays as it was read, with its subfield marker, whereas notes and UF texts lose
    // theirs.
    EXPECT_EQ(n.headLines, (std::vector<std::string>{"HEAD ^a kept"}));
    EXPECT_EQ(n.bt, 7);
    EXPECT_EQ(n.prednaslov, 7);
    EXPECT_EQ(n.podrucje, 7);
    EXPECT_EQ(n.potpodrucje, 7);
    ASSERT_EQ(n.prije.size(), 1u);
    EXPECT_EQ(n.prije[0].target, 7);
    EXPECT_EQ(n.prije[0].qualifier, "abc");
    ASSERT_EQ(n.poslije.size(), 1u);
    // Field 440 names no target, yet the entry is kept for the sake of its qualifier.
    EXPECT_EQ(n.poslije[0].qualifier, "only qualifier");
    EXPECT_EQ(n.rt.size(), 1u);
    ASSERT_EQ(n.rtNt.size(), 1u);
    EXPECT_EQ(n.rtNt[0].qualifier, "q");
    EXPECT_EQ(n.rtBt.size(), 1u);

    EXPECT_EQ(tree->Resolve(7).kind, 'a'); // level 66 keeps the letter as read
    EXPECT_EQ(tree->Resolve(7).bt, -1);    // bt 0 means none
    EXPECT_EQ(tree->Resolve(8).kind, 'P');
    EXPECT_EQ(tree->Resolve(9).kind, 'M');
    EXPECT_EQ(tree->Resolve(10).kind, 'N');
    // The record with Id "-5" must not turn up under 5 with its sign lost.
    EXPECT_FALSE(tree->Exists(5));
}

TEST(ISISTree, FieldTextsAreConvertedFromCp852) {
    TempDir dir;
    CISISWriter writer;
    // CP852: 0x9F c with caron, 0xE6 S with caron, 0xD0 d with stroke.
    writer.AddRecord(Record({{900, "1"},
                             {250, "^a\x9F"
                                   "a\xE6"
                                   "a"},
                             {251, "\xD0"}}));
    WriteDatabase(writer, dir / "ths");
    auto tree = LoadIsis(dir / "ths.mst");
    EXPECT_EQ(Only(*tree).term[0], "\xC4\x8D"
                                   "a\xC5\xA0"
                                   "a");
    EXPECT_EQ(Only(*tree).label, "\xC4\x91");
}

TEST(ISISTree, ProgressFollowsTheCrossReferenceFile) {
    TempDir dir;
    CISISWriter writer;
    for (int mfn = 1; mfn <= 10 * 127; ++mfn) { // exactly 10 cross-reference blocks
        writer.AddRecord(Record({{900, std::to_string(mfn)}}));
    }
    WriteDatabase(writer, dir / "ths");
    ASSERT_EQ(std::filesystem::file_size(dir / "ths.xrf"), 5120u);

    // The tree is created here and not by LoadIsis, because the callback looks at its nodes while
    // Load is still running.
    auto tree = std::make_unique<CEurovocISISTree>();
    int calls = 0;
    std::vector<int> callsAtRecord;
    tree->Load(
        dir / "ths.xrf",
        [&] {
            ++calls;
            // The starting node is subtracted, which leaves the number of records loaded when the
            // call is made.
            callsAtRecord.push_back(static_cast<int>(tree->nodes.size()) - 1);
        },
        20);
    EXPECT_EQ(calls, 20);
    ASSERT_EQ(callsAtRecord.size(), 20u);
    // Two calls once the first block is read, before its records.
    EXPECT_EQ(callsAtRecord[0], 0);
    EXPECT_EQ(callsAtRecord[1], 0);
    // With 20 steps over 10 blocks, each of the first nine blocks brings two calls, made when the
    // block is read. The third call therefore comes with the second block, after the 127 records
    // of the first.
    EXPECT_EQ(callsAtRecord[2], 127);
    // Nineteen once the last block is read, before its records.
    EXPECT_EQ(callsAtRecord[18], 9 * 127);
    // The last call is held back until all 1270 records are in, so progress is complete only when
    // the load is.
    EXPECT_EQ(callsAtRecord[19], 10 * 127);

    // The number of calls equals `steps` whatever the number of blocks: 5000 steps make many calls
    // per block, 1 step makes a single call in the whole load, and zero or a negative value makes
    // none.
    for (int steps : {0, -3, 1, 2, 5000}) {
        int n = 0;
        LoadIsis(dir / "ths.xrf", &n, steps);
        EXPECT_EQ(n, std::max(steps, 0)) << steps;
    }
}

TEST(ISISTree, DeletedInactiveAndDamagedRecordsAreSkipped) {
    TempDir dir;
    CISISWriter writer;
    for (int mfn = 1; mfn <= 5; ++mfn) {
        CISISWriter::CRecord record = Record({{900, std::to_string(mfn)}});
        record.deleted = mfn == 2;
        record.status = mfn == 3 ? 1 : 0;
        writer.AddRecord(record);
    }
    WriteDatabase(writer, dir / "ths");
    std::string mst = ReadFile(dir / "ths.mst");
    std::string xrf = ReadFile(dir / "ths.xrf");
    // Byte 16 of the cross-reference file is the slot of MFN 4, and 14 bytes into the record is
    // its field count. 3000 entries of 6 bytes would need 18000 bytes, far more than the record
    // has.
    PutInt16(mst, static_cast<size_t>(CISISDatabase::RecordPosition(GetInt32(xrf, 16))) + 14,
             3000);      // MFN 4: directory past the record
    PutInt32(xrf, 0, 1); // and no negative XRFPOS
    WriteFile(dir / "ths.mst", mst);
    WriteFile(dir / "ths.xrf", xrf);
    int calls = 0;
    auto tree = LoadIsis(dir / "ths.xrf", &calls);
    // Skipped records and the missing end mark do not change the number of progress calls.
    EXPECT_EQ(calls, 20);
    ASSERT_EQ(tree->nodes.size(), 3u);
    EXPECT_EQ(tree->nodes[1].id, 1);
    EXPECT_EQ(tree->nodes[2].id, 5);
    EXPECT_TRUE(tree->damage.damaged);
}

// Damage keeps what can be read and is said; deleted and inactive records are no damage.
TEST(ISISTree, DamageIsReported) {
    TempDir dir;
    CISISWriter writer;
    for (int mfn = 1; mfn <= 300; ++mfn) {
        CISISWriter::CRecord record = Record({{900, std::to_string(mfn)}, {800, "head line"}});
        record.deleted = mfn == 2;
        record.status = mfn == 3 ? 1 : 0;
        writer.AddRecord(record);
    }
    WriteDatabase(writer, dir / "ths");
    const std::string mst = ReadFile(dir / "ths.mst");
    const std::string xrf = ReadFile(dir / "ths.xrf");
    std::string badRecord = mst;
    // The slot of MFN 10 is at byte 4 * 10, which holds within the first block only.
    PutInt16(badRecord, static_cast<size_t>(CISISDatabase::RecordPosition(GetInt32(xrf, 40))) + 14,
             3000); // MFN 10: directory past the record
    struct Case {
        const char* name;
        std::string xrf;
        std::string mst;
        bool damaged;
        int records;
    } cases[] = {
        {"sound", xrf, mst, false, 298},
        {"half the master file", xrf, mst.substr(0, mst.size() / 2), true, -1},
        {"one damaged record", xrf, badRecord, true, 297},
        {"cross-reference file without its last block", xrf.substr(0, 512), mst, true, 125},
    };
    for (const Case& c : cases) {
        WriteFile(dir / "t.xrf", c.xrf);
        WriteFile(dir / "t.mst", c.mst);
        auto tree = LoadIsis(dir / "t.xrf");
        EXPECT_EQ(tree->damage.damaged, c.damaged) << c.name;
        // Losing whole records is not counted as cutting fields, so this stays 0 in every case.
        EXPECT_EQ(tree->damage.cutFields, 0) << c.name;
        if (c.records >= 0) {
            EXPECT_EQ(tree->RecordCount(), c.records) << c.name;
        } else {
            EXPECT_GT(tree->RecordCount(), 100) << c.name;
            EXPECT_LT(tree->RecordCount(), 200) << c.name;
        }
    }
}

// Files that are no database at all are refused rather than shown as an empty thesaurus.
TEST(ISISTree, FilesThatAreNoDatabaseAreRefused) {
    TempDir dir;
    CISISWriter writer;
    writer.AddRecord(Record({{900, "1"}}));
    WriteDatabase(writer, dir / "good");
    const std::string goodMst = ReadFile(dir / "good.mst");
    const std::string goodXrf = ReadFile(dir / "good.xrf");
    std::string random(4096, '\0');
    for (size_t i = 0; i < random.size(); ++i) {
        // The bytes look random but depend only on the index, so every run tests the same content.
        random[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    const std::string xml = "<?xml version=\"1.0\"?><THESAURUS><RECORD/></THESAURUS>\n";
    struct Case {
        const char* name;
        std::string xrf;
        std::string mst;
    } cases[] = {
        {"empty files", "", ""},
        {"random bytes", random, random},
        {"XML given as ISIS", xml, xml},
        {"cross-reference file cut inside its first block", goodXrf.substr(0, 300), goodMst},
        {"master file cut before its only record", goodXrf, goodMst.substr(0, 64)},
    };
    for (const Case& c : cases) {
        WriteFile(dir / "bad.xrf", c.xrf);
        WriteFile(dir / "bad.mst", c.mst);
        CEurovocISISTree tree;
        EXPECT_THROW(tree.Load(dir / "bad.xrf", nullptr, 20), CEurovocTree::LoadException)
            << c.name;
        // A refusal must not leave a partly filled tree behind.
        EXPECT_EQ(tree.nodes.size(), 1u) << c.name;
    }
}

// As on the case-blind file systems the databases come from, and as the launcher counts a
// user's pair: "THS.MST"/"THS.XRF" is the pair "ths.xrf" names.
TEST(ISISTree, ThePairIsFoundInAnyLetterCase) {
    TempDir dir;
    CISISWriter writer;
    writer.AddRecord(Record({{900, "1"}}));
    writer.Write(dir / "BIBL.mst", dir / "BIBL.XRF");
    writer.Write(dir / "THS.MST", dir / "THS.XRF");
    // Each spelling differs from the files on disk in its own way: exact, lower case throughout,
    // or mixed. Any of them must lead to both files of the pair.
    for (const char* name : {"BIBL.mst", "BIBL.XRF", "bibl.mst", "ths.xrf", "Ths.Mst"}) {
        EXPECT_EQ(LoadIsis(dir / name)->nodes.size(), 2u) << name;
    }
    CEurovocISISTree tree;
    try {
        tree.Load(dir / "none.xrf", nullptr, 20);
        ADD_FAILURE() << "a missing pair loaded";
    } catch (const CEurovocTree::LoadException& missing) {
        // When nothing matches in any letter case, the message gives the name as the caller passed
        // it.
        EXPECT_EQ(missing.cause(), dir / "none.xrf" + ": No such file or directory");
    }
}

TEST(ISISTree, RealWinIsisDatabase) {
    const std::string name = SharedData("isis/biblio-isis_winisis_BIBL/BIBL.mst");
    if (!std::filesystem::exists(name)) {
        GTEST_SKIP() << "shared data absent";
    }
    // A library catalogue, not a thesaurus: its records carry no Id and are all dropped,
    // but the upper-case BIBL.XRF must be found and walked.
    int calls = 0;
    auto tree = LoadIsis(name, &calls);
    EXPECT_EQ(calls, 20);
    EXPECT_EQ(tree->nodes.size(), 1u);
}

// One 30 KB record named by every pointer of a cross-reference file: one node, not one copy
// per pointer.
TEST(ISISTree, PointersToAnotherMfnsRecordAreSkipped) {
    TempDir dir;
    CISISWriter writer;
    writer.AddRecord(Record({{900, "7"}, {250, "^a" + std::string(30000, 'x')}}));
    WriteDatabase(writer, dir / "ths");
    const int32_t pointer = GetInt32(ReadFile(dir / "ths.xrf"), 4);
    // 40 blocks hold 5080 slots. At 30000 bytes each, a copy per slot would come to about 150 MB.
    constexpr size_t kBlocks = 40;
    std::string xrf(kBlocks * 512, '\0');
    for (size_t block = 0; block < kBlocks; ++block) {
        PutInt32(xrf, block * 512,
                 block + 1 == kBlocks ? -static_cast<int32_t>(kBlocks)
                                      : static_cast<int32_t>(block + 1));
        for (size_t k = 0; k < 127; ++k) {
            PutInt32(xrf, block * 512 + 4 + 4 * k, pointer);
        }
    }
    WriteFile(dir / "ths.xrf", xrf);
    // Only the slot of MFN 1 agrees with the MFN in the leader. The node's 7 is the Id from field
    // 900, which need not equal the MFN.
    EXPECT_EQ(Only(*LoadIsis(dir / "ths.xrf")).id, 7);
}

TEST(ISISTree, LoadsEveryLayout) {
    TempDir dir;
    CISISWriter writer;
    for (int id = 1; id <= 130; ++id) {
        writer.AddRecord(Record({{900, std::to_string(id)}, {250, "^aT" + std::to_string(id)}}));
    }
    WriteDatabase(writer, dir / "ths");
    const std::string classicMaster = ReadFile(dir / "ths.mst");
    const std::string classicXrf = ReadFile(dir / "ths.xrf");
    // The classic pair is loaded before the loop overwrites it, and its description is the
    // reference for all layouts. Comparing descriptions covers more than a count of nodes would.
    const std::string expected = Describe(*LoadIsis(dir / "ths.xrf"));
    for (const bool bigEndian : {false, true}) {
        for (const bool aligned : {false, true}) {
            std::string master = classicMaster;
            std::string xrf = classicXrf;
            Relayout(master, xrf, bigEndian, aligned);
            WriteFile(dir / "ths.mst", master);
            WriteFile(dir / "ths.xrf", xrf);
            EXPECT_EQ(Describe(*LoadIsis(dir / "ths.xrf")), expected) << bigEndian << aligned;
        }
    }
}

// A folder or device in place of either file is no database, however large it claims to be.
TEST(ISISTree, FilesThatAreNotRegularFilesAreMissing) {
    TempDir dir;
    CISISWriter writer;
    writer.AddRecord(Record({{900, "1"}}));
    WriteDatabase(writer, dir / "ths");
    std::filesystem::remove(dir / "ths.xrf");
    // A folder passes a plain test for existence, so Load has to ask for a regular file. The
    // master file is intact, which leaves the folder as the only reason to refuse.
    std::filesystem::create_directory(dir / "ths.xrf");
    CEurovocISISTree tree;
    EXPECT_THROW(tree.Load(dir / "ths.mst", nullptr, 20), CEurovocTree::LoadException);
    EXPECT_EQ(tree.nodes.size(), 1u);
}

// 30 records of 2000 directory entries each over one 20 KB data area: read as fields, 1.2 GB.
// Entries that share bytes are damage, so nothing of it is read.
TEST(ISISTree, EntriesSharingOneDataAreaAreDamageNotCopies) {
    TempDir dir;
    CISISWriter writer;
    for (int mfn = 1; mfn <= 30; ++mfn) {
        std::vector<CISISWriter::CField> fields{{900, std::to_string(mfn)}};
        // With the Id, this makes 2000 fields. The record comes to 18 + 6 * 2000 + about 20000
        // bytes, roughly 32000, which still fits the signed 16-bit length.
        for (int i = 1; i < 2000; ++i) {
            fields.emplace_back(250, std::string(10, 'x'));
        }
        writer.AddRecord(Record(fields));
    }
    writer.Write(dir / "ths.mst", dir / "ths.xrf");
    std::string mst = ReadFile(dir / "ths.mst");
    const std::string xrf = ReadFile(dir / "ths.xrf");
    // Reads a little-endian 16-bit value. The casts to unsigned char come first because a negative
    // char would be sign-extended and overwrite the high byte.
    const auto int16At = [&mst](size_t at) {
        return static_cast<int16_t>(static_cast<unsigned char>(mst[at]) |
                                    static_cast<unsigned char>(mst[at + 1]) << 8);
    };
    for (int mfn = 1; mfn <= 30; ++mfn) {
        const auto at = static_cast<size_t>(CISISDatabase::RecordPosition(GetInt32(xrf, 4 * mfn)));
        // Record length less BASE is the size of the text area. Every entry is then given position
        // 0 and this full length, so each is within bounds alone but shares all its bytes with the
        // others.
        const int32_t length = int16At(at + 4) - int16At(at + 12);
        for (size_t entry = 0; entry < 2000; ++entry) {
            PutInt16(mst, at + 18 + 6 * entry + 2, 0);
            PutInt16(mst, at + 18 + 6 * entry + 4, static_cast<int16_t>(length));
        }
    }
    WriteFile(dir / "ths.mst", mst);
    // Under a limit of 200 MiB, the function returns normally only when Load refuses the files. A
    // successful load throws, so that it cannot count as a pass.
    EXPECT_TRUE(RunsWithinMemory(std::size_t{200} << 20, [&] {
        CEurovocISISTree tree;
        try {
            tree.Load(dir / "ths.xrf", nullptr, 20);
        } catch (const CEurovocTree::LoadException&) {
            return; // not one record readable
        }
        throw std::runtime_error("loaded");
    }));
}

// A cross-reference file of 20 GB of zeros (sparse) behind one record: the walk stops past
// the last record the control record names instead of reading the zeros.
TEST(ISISTree, ASparseCrossReferenceFileStopsPastTheLastRecord) {
    TempDir dir;
    CISISWriter writer;
    writer.AddRecord(Record({{900, "1"}, {250, "^aone"}}));
    writer.Write(dir / "ths.mst", dir / "ths.xrf");
    std::string xrf = ReadFile(dir / "ths.xrf");
    // A negative XRFPOS would end the walk at the first block. With 1 here and zeros in the added
    // blocks, no end mark remains, and only the last MFN from the control record can stop it.
    PutInt32(xrf, 0, 1); // not the last block
    WriteFile(dir / "ths.xrf", xrf);
    std::error_code code;
    // Growing a file this way adds zeros that a sparse file system does not store. Where that is
    // refused, the test is skipped.
    std::filesystem::resize_file(dir / "ths.xrf", std::uintmax_t{20} << 30, code);
    if (code) {
        GTEST_SKIP() << "no sparse file here: " << code.message();
    }
    const auto started = std::chrono::steady_clock::now();
    auto tree = LoadIsis(dir / "ths.xrf");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)); // hang guard
    EXPECT_EQ(tree->nodes.size(), 2u);
    std::filesystem::remove(dir / "ths.xrf");
}

// isisbuild killed between its two renames leaves the new master file beside no
// cross-reference file; the loader, or the next writer, completes the pair.
TEST(ISISTree, APairWriterKilledBetweenItsRenamesIsCompletedByTheNextLoadOrWrite) {
    for (const bool byLoad : {true, false}) {
        SCOPED_TRACE(byLoad ? "load" : "write");
        TempDir dir;
        CISISWriter old;
        old.AddRecord(Record({{900, "1"}, {250, "^aold"}}));
        old.Write(dir / "ths.mst", dir / "ths.xrf");
        CISISWriter writer;
        writer.AddRecord(Record({{900, "1"}, {250, "^anew"}}));
        writer.AddRecord(Record({{900, "2"}, {250, "^asecond"}}));
        // The write runs in a child process so that its death leaves the parent alive to look at
        // the folder. _exit runs no destructors, so the writer gets no chance to tidy up or
        // restore the old pair. The `return true` is never reached but gives the lambda its bool
        // result, and a Write that returned would yield 1 instead of 9.
        ASSERT_EQ(RunInChildProcess([&] {
                      writer.Write(dir / "ths.mst", dir / "ths.xrf", [] {
                          _exit(9); // as a kill would
                          return true;
                      });
                      return 1;
                  }),
                  9);
        // Confirms the state to be repaired: the old cross-reference file has been moved away and
        // the new one is not yet in its place.
        ASSERT_FALSE(std::filesystem::exists(dir / "ths.xrf"));
        if (!byLoad) {
            writer.Write(dir / "ths.mst", dir / "ths.xrf");
        }
        // Three nodes mean the two new records plus the starting node; the old pair would give
        // two. This load is the repair itself in the first pass, and in the second it follows a
        // completed write.
        EXPECT_EQ(LoadIsis(dir / "ths.xrf")->nodes.size(), 3u);
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
            ++files;
            // ".mst" and ".xrf" have four characters, so a file with a longer temporary suffix
            // would be noticed, and the count below rules out any third file.
            EXPECT_EQ(entry.path().extension().string().size(), 4u) << entry.path(); // no leftovers
        }
        EXPECT_EQ(files, 2u);
    }
}
