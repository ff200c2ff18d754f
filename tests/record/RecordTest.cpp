/*
 * Tests the record of chosen and rejected descriptors, the rules that read it against a thesaurus,
 * and the grouping of candidates by subject. The Record tests need no tree: they go from decisions
 * to tab-separated text, to a file and back. The Rules tests share a small tree built afresh for
 * each test, resolve references in it, and derive warnings and groups from its links.
 */
#include "record/Record.h"
#include "record/RecordRules.h"
#include "record/SubjectGroups.h"

#include "tests/thesaurus/TestTree.h"
#include "tests/util/FileHelpers.h"

#include <gtest/gtest.h>

namespace {

// field 16 > microthesaurus 1606 > 100 razvoj > 101 regionalni razvoj > 102 ruralni razvoj;
// 103 poljoprivreda has 102 as an extra narrower term (RT-BT); 110 "kriza" sees 111.
class Rules : public ::testing::Test {
protected:
    void SetUp() override {
        add(16, "gospodarstvo", -1, 1, 'P');
        add(1606, "gospodarska politika", 16, 2, 'M');
        add(100, "razvoj", 1606, 3, 'D');
        add(101, "regionalni razvoj", 100, 4, 'D');
        add(102, "ruralni razvoj", 101, 5, 'D');
        add(103, "poljoprivreda", 1606, 3, 'D');
        add(111, "gospodarska kriza", 1606, 3, 'D');
        add(110, "kriza", 111, 4, 'N').vidi = 111;
        add(120, "ostalo", 1606, 3, 'N'); // a non-descriptor that refers to nothing
        // back() is node 120 because it was added last; a node added after it would take this
        // entry instead.
        tree.nodes.back().uf[0] = {"recesija"};
        tree.BuildHierarchy();
        // This gives 102 a second broader term beside its bt chain, so the warnings have to look
        // at both kinds of link.
        tree.nodes[tree.index.at(102)].rtBt.push_back({103, "poli"});
    }
    CEurovocTree::CNode& add(int32_t id, const char* term, int32_t bt, int32_t level, char kind) {
        CEurovocTree::CNode& node = tree.Add(id, term, bt);
        node.level = level;
        node.kind = kind;
        return node;
    }

    TestTree tree;
    // The rules object is built while the tree is still empty and SetUp fills the tree later, so
    // the tests rely on it seeing the nodes added since. The tree must stay declared first, as
    // members are initialised in that order.
    CRecordRules rules{tree};
};

} // namespace

TEST(Record, DecisionsKeepTheirOrderAndRoutes) {
    CRecord record;
    EXPECT_TRUE(record.Choose(102, "ruralni razvoj", 102));
    // A tab separates columns in the text form, so the one in this term must come out as a space.
    EXPECT_TRUE(record.Reject(103, "poljo\tprivreda"));
    EXPECT_FALSE(record.Choose(102, "ruralni razvoj", 102)); // the same route again
    EXPECT_TRUE(record.Choose(111, "gospodarska kriza", 110));
    EXPECT_TRUE(record.Choose(111, "", 111)); // a second route; the term stays
    // The result is false because 103 is already rejected, and the row below still has the first
    // spelling of the term.
    EXPECT_FALSE(record.Reject(103, "poljoprivreda"));
    // Rows follow the order of the first decisions, routes are joined by a space, and a rejected
    // row ends in an empty via column.
    EXPECT_EQ(record.Text(), "id\tstate\tterm\tvia\n"
                             "102\tchosen\truralni razvoj\t102\n"
                             "103\trejected\tpoljo privreda\t\n"
                             "111\tchosen\tgospodarska kriza\t110 111\n");
    // Rejecting a chosen one forgets how it was chosen; choosing it again starts afresh.
    EXPECT_TRUE(record.Reject(111, "gospodarska kriza"));
    EXPECT_TRUE(record.Choose(111, "gospodarska kriza", 111));
    EXPECT_EQ(record.Find(111)->via, std::vector<int32_t>{111});
    EXPECT_TRUE(record.Clear(103));
    EXPECT_FALSE(record.Clear(103));
    EXPECT_EQ(record.Find(103), nullptr);

    const CRecord back = CRecord::Parse(record.Text());
    EXPECT_EQ(back.Text(), record.Text());
}

TEST(Record, ReadsWhatAnEditorMayLeaveAndRefusesTheRest) {
    // A byte-order mark, CRLF, a blank line and a missing via column are fine.
    const CRecord fine =
        CRecord::Parse("\xEF\xBB\xBFid\tstate\tterm\tvia\r\n10\tchosen\tčšž\r\n\r\n20\trejected\n");
    ASSERT_EQ(fine.Entries().size(), 2u);
    EXPECT_EQ(fine.Entries()[0].term, "čšž");
    EXPECT_EQ(fine.Entries()[1].state, CRecord::State::Rejected);

    const struct {
        const char* text;
        const char* why;
    } damaged[] = {
        {"", "empty file, no header"},
        {"id,state,term\n", "line 1: not the header"},
        {"id\tstate\tterm\tvia\nx\tchosen\n", "line 2: no descriptor Id"},
        {"id\tstate\tterm\tvia\n1000001\tchosen\n", "line 2: no descriptor Id"},
        {"id\tstate\tterm\tvia\n10\tmaybe\n", "line 2: the state is neither"},
        {"id\tstate\tterm\tvia\n10\tchosen\tt\t10 x\n", "line 2: a route that is no"},
        {"id\tstate\tterm\tvia\n10\tchosen\n10\trejected\n", "line 3: a descriptor decided"},
    };
    for (const auto& c : damaged) {
        try {
            CRecord::Parse(c.text);
            ADD_FAILURE() << c.text;
        } catch (const CRecordError& e) {
            EXPECT_EQ(e.kind, CRecordError::Kind::Damaged);
            // rfind with position 0 can only match at the start, so the message must begin with
            // the expected words and may go on after them.
            EXPECT_EQ(std::string(e.what()).rfind(c.why, 0), 0u) << e.what();
        }
    }
}

TEST(Record, FileBesideTheDocumentIsReplacedWhole) {
    const auto dir = testDir();
    const auto document = dir / "zaštita voda.xml";
    // The document itself is never created: its path only supplies the folder and the name, which
    // is why the folder listing below shows a single file.
    const auto file = CRecord::FileBeside(document);
    EXPECT_EQ(file.filename().string(), "zaštita voda.xml.deskriptori.tsv");
    EXPECT_TRUE(CRecord::Load(file).Empty()); // no file yet: nothing decided

    CRecord record;
    record.Choose(10078, "zaštita voda", 10078);
    record.Save(file);
    EXPECT_EQ(CRecord::Load(file).Text(), record.Text());
    EXPECT_EQ(listDir(dir), "zaštita voda.xml.deskriptori.tsv"); // no temporary left

    // A folder that is not there: the error says so, with the system's number for it.
    try {
        record.Save(dir / "nowhere" / "x.tsv");
        ADD_FAILURE();
    } catch (const CRecordError& e) {
        EXPECT_EQ(e.kind, CRecordError::Kind::Unwritable);
        EXPECT_EQ(e.code, ENOENT);
    }
    // A damaged file is reported, never read as empty (the next save would lose it).
    writeFile(file, "id\tstate\tterm\tvia\n10078\tchosen\n10078\tchosen\n");
    EXPECT_THROW(CRecord::Load(file), CRecordError);
    // A folder under the record's name exists but cannot be read as a file, so it must not pass
    // for "nothing decided yet".
    std::filesystem::create_directory(dir / "folder.xml.deskriptori.tsv");
    EXPECT_THROW(CRecord::Load(CRecord::FileBeside(dir / "folder.xml")), CRecordError);
}

TEST_F(Rules, ChoosingARecordChoosesItsDescriptor) {
    using R = CRecordRules::Refusal;
    // A refused reference gives descriptor -1, yet via still holds the reference as it was asked
    // for. 1000101 is 1000000 + 101.
    const struct {
        int32_t ref;
        R refusal;
        int32_t descriptor;
        int32_t via;
    } cases[] = {
        {101, R::None, 101, 101},
        {110, R::None, 111, 110},        // a non-descriptor: its descriptor
        {1000101, R::None, 101, 101},    // a UF entry of 101
        {16, R::Classification, -1, 16}, // a field
        {1606, R::Classification, -1, 1606},
        {120, R::NoDescriptor, -1, 120},
        {999, R::Unknown, -1, 999},
        {-5, R::Unknown, -1, -5},
    };
    for (const auto& c : cases) {
        const CRecordRules::Choice choice = rules.Resolve(c.ref);
        EXPECT_EQ(choice.refusal, c.refusal) << c.ref;
        EXPECT_EQ(choice.descriptor, c.descriptor) << c.ref;
        EXPECT_EQ(choice.via, c.via) << c.ref;
    }
    // Both answers come from climbing the broader terms: 102, 101, 100, then 1606 and 16.
    EXPECT_EQ(rules.Microthesaurus(102), 1606);
    EXPECT_EQ(rules.Field(102), 16);
    EXPECT_EQ(rules.Field(999), -1);
}

TEST_F(Rules, WarningsBesideTheChosenDescriptors) {
    CRecord record;
    record.Choose(102, "ruralni razvoj", 102);
    record.Choose(100, "razvoj", 100);        // two levels up the bt chain
    record.Choose(103, "poljoprivreda", 103); // broader through RT-BT
    record.Choose(111, "gospodarska kriza", 110);
    record.Choose(111, "gospodarska kriza", 111);
    record.Reject(101, "regionalni razvoj"); // rejected: no warning for 102
    record.Choose(555555, "iz drugog pojmovnika", 555555);

    // Checks returns one result per entry in the same order, so index i pairs them. Only the
    // narrower side is warned: 102 names 100 and 103, while their own notes stay empty. The routes
    // of 111 are shown because one differs from the descriptor itself; 102 was chosen only as 102
    // and shows none.
    const std::vector<CRecordRules::Check> checks = rules.Checks(record);
    ASSERT_EQ(checks.size(), record.Entries().size());
    std::vector<std::string> notes;
    for (std::size_t i = 0; i < checks.size(); ++i) {
        notes.push_back(CRecordRules::Notes(record.Entries()[i], checks[i]));
    }
    EXPECT_EQ(notes, (std::vector<std::string>{"BT 100; BT 103", "", "", "via 110 111", "",
                                               "unknown Id"}));
}

TEST_F(Rules, CandidatesGroupByFieldAndMicrothesaurus) {
    add(2, "promet", -1, 1, 'P');
    add(2001, "prometna politika", 2, 2, 'M');
    add(200, "luka", 2001, 3, 'D');
    add(300, "bez mjesta", -1, 3, 'D'); // under no microthesaurus
    // The hierarchy has to be built again to take in the nodes added since SetUp.
    tree.BuildHierarchy();
    const CSubjectGroups groups =
        CSubjectGroups::Group({{102, 3, 2.0}, {200, 1, 4.5}, {103, 2, 1.0}, {300, 1, 0.5}}, rules);
    ASSERT_EQ(groups.fields.size(), 3u);
    EXPECT_EQ(groups.fields[0].id, 2); // one strong candidate outweighs two weaker ones
    EXPECT_EQ(groups.fields[1].id, 16);
    EXPECT_EQ(groups.fields[1].count, 5);
    EXPECT_DOUBLE_EQ(groups.fields[1].score, 3.0);
    ASSERT_EQ(groups.fields[1].microthesauri.size(), 1u);
    // Members are positions in the candidate list, not Ids: 0 is 102 and 2 is 103.
    EXPECT_EQ(groups.fields[1].microthesauri[0].members, (std::vector<std::size_t>{0, 2}));
    // Candidate 300 is kept under Id -1 instead of being dropped. Its 0.5 is also the lowest
    // score.
    EXPECT_EQ(groups.fields[2].id, -1);
    EXPECT_EQ(groups.fields[2].microthesauri[0].id, -1);
}
