/*
 * Checks the texts a tree produces for one record: the short form of its Id, the one-line caption
 * and the full entry with its linked lines. Each test that needs a tree adds its records first,
 * calls BuildHierarchy once they are all in, and only then reads, because that call fills the Id
 * index and clears links to undefined records. Captions and entries accept a plain Id or a UF
 * reference, and captions follow the tree's current language. An unknown Id is no error: it yields
 * the root's empty texts.
 */
#include "TestTree.h"

#include <gtest/gtest.h>

namespace {

// A UF reference is the entry's position, counted from 1, times this value plus the record's Id:
// UF + 3 is the first UF entry of record 3, 2 * UF + 3 the second.
constexpr int32_t UF = 1000000;

// The Id comes out without leading zeros, unlike the six-digit form in the messages on the
// standard error stream.
TEST(TermText, FormatId) {
    EXPECT_EQ(CEurovocTree::FormatId(7), "7");
    EXPECT_EQ(CEurovocTree::FormatId(0), "0");
    EXPECT_EQ(CEurovocTree::FormatId(999999), "999999");
    EXPECT_EQ(CEurovocTree::FormatId(1234), "1234");
}

// Records 1..5 form prefix chains: 3 -> 2 -> 1 (2 has no Croatian term), 4 <-> 5 loop.
class TermTextTest : public testing::Test {
protected:
    void SetUp() override {
        tree.Add(1, "Z", -1, "Ze");
        tree.Add(2, "", -1, "Ye").prednaslov = 1;
        CEurovocTree::CNode& x = tree.Add(3, "X", -1, "Xe");
        x.prednaslov = 2;
        x.label = std::string(1, 'L');
        x.uf[0].push_back("u1");
        // An empty second entry: 2 * UF + 3 points at it and 3 * UF + 3 past the end of the list,
        // and both must give the same empty text.
        x.uf[0].emplace_back();
        tree.Add(4, "P", -1).prednaslov = 5;
        tree.Add(5, "Q", -1).prednaslov = 4;
        // A record that names itself, the shortest loop, must show its term once.
        tree.Add(6, "S", -1).prednaslov = 6;
        tree.BuildHierarchy();
    }
    TestTree tree;
};

TEST_F(TermTextTest, Table) {
    struct Case {
        int32_t ref;
        bool label, chain, id;
        int32_t language;
        const char* want;
    } cases[] = {
        {3, true, false, true, 0, "L : X : Id. 3"}, // tree caption
        {3, false, false, false, 0, "X"},
        {3, false, true, false, 0, "Z.X"}, // empty term in the chain leaves no separator
        {3, false, true, true, 1, "Ze.Ye.Xe : Id. 3"},
        {2, false, true, false, 0, "Z"},
        {UF + 3, true, false, true, 0, "L : u1 : Id. 3"},
        {UF + 3, false, false, false, 0, "u1"},
        {2 * UF + 3, false, false, true, 0, " : Id. 3"},
        {3 * UF + 3, false, false, true, 0, " : Id. 3"}, // beyond the UF list: no text
        {UF + 3, false, false, false, 1, ""},            // no English UF entries
        {4, false, true, false, 0, "Q.P"},               // loop: each record once
        {5, false, true, false, 0, "P.Q"},
        {6, false, true, false, 0, "S"},
        {404, true, true, true, 0, " : Id. 404"}, // unknown: the root's empty texts
        {404, false, true, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ref " << c.ref << " want " << c.want);
        // The tree is shared by all rows, so the language is set for each one before the text is
        // read.
        tree.language = c.language;
        EXPECT_EQ(tree.GetTermText(c.ref, c.label, c.chain, c.id), c.want);
    }
}

using Lines = std::vector<std::pair<std::string, int32_t>>;

// Turns the entry into plain pairs that gtest can compare as a whole. The second value is the Id a
// line links to, or -1 when it links nowhere.
Lines Entry(const CEurovocTree& tree, int32_t ref) {
    Lines lines;
    for (const EntryLine& line : tree.GetEntry(ref)) {
        lines.emplace_back(line.text, line.id);
    }
    return lines;
}

// Record 4 sits below 3, 2 and 1, so the entry gets separate TT, MT and BT lines. The empty
// strings in headLines, sn and uf must leave no line at all, while both languages' terms, notes
// and UF entries appear.
TEST(TermEntry, FullRecordInOrder) {
    TestTree tree;
    tree.Add(1, "polje", -1).label = "04";
    tree.Add(2, "mikro", 1);
    tree.Add(3, "vrh", 2);
    tree.Add(9, "vezani", -1, "linked");
    CEurovocTree::CNode& r = tree.Add(4, "opis", 3, "descr");
    r.headLines = {"glava", ""};
    r.label = "0406";
    r.sn[0] = {"napomena", ""};
    r.sn[1] = {"note"};
    r.uf[0] = {"sinonim"};
    r.uf[1] = {"", "synonym"};
    // Record 404 does not exist, so BuildHierarchy sets that target to -1. Its line stays, with
    // the qualifier and no term: "RT: gone: ".
    r.rt = {{9, "q"}, {9, ""}, {404, "gone"}};
    r.rtNt = {{9, ""}};
    r.rtBt = {{9, "poli"}};
    r.vidi = 9;
    r.prije = {{9, ""}};
    r.poslije = {{404, ""}};
    // The two links to 404 are reported while building; the text is captured here only to keep it
    // out of the test output.
    testing::internal::CaptureStderr();
    tree.BuildHierarchy();
    testing::internal::GetCapturedStderr();

    const Lines want = {
        {"glava", -1},
        {"[0406]", -1},
        {"opis", -1},
        {"descr", -1},
        {"", -1},
        {"SN: napomena", -1},
        {"SN: note", -1},
        {"UF: sinonim", -1},
        {"UF: synonym", -1},
        {"TT: 04 : polje : Id. 1", 1},
        {"MT: mikro : Id. 2", 2},
        {"BT: vrh : Id. 3", 3},
        {"RT: q: vezani : Id. 9", 9},
        {"RT: vezani : Id. 9", 9},
        {"RT: gone: ", -1},
        {"RT-NT: vezani : Id. 9", 9},
        {"RT-BT: poli: vezani : Id. 9", 9},
        {"VIDI: vezani : Id. 9", 9},
        {"Prije: vezani : Id. 9", 9},
        {"Poslije: ", -1},
    };
    EXPECT_EQ(Entry(tree, 4), want);
    // A UF reference shows its record's entry; links follow the current language.
    tree.language = 1;
    const Lines english = Entry(tree, UF + 4);
    EXPECT_EQ(english.size(), want.size());
    // Index 12 is the first RT line: four heading lines, the empty one, two SN, two UF, then TT,
    // MT and BT come before it.
    EXPECT_EQ(english[12], (std::pair<std::string, int32_t>{"RT: q: linked : Id. 9", 9}));
}

// TT is the topmost ancestor, MT the one just below it and BT the direct parent. With a single
// ancestor there is no MT line, and with two, MT and BT name the same record, as for record 3.
TEST(TermEntry, AncestorLinesByDepth) {
    TestTree tree;
    tree.Add(1, "a");
    tree.Add(2, "b", 1);
    tree.Add(3, "c", 2);
    tree.Add(4, "d", 3);
    // Records 10 and 11 name each other. BuildHierarchy puts 11, read later, at the top, so 10
    // keeps it as its only ancestor.
    tree.Add(10, "x", 11);
    tree.Add(11, "y", 10);
    tree.BuildHierarchy();
    struct Case {
        int32_t ref;
        Lines tail; // lines after the empty line
    } cases[] = {
        {1, {}},
        {2, {{"TT: a : Id. 1", 1}, {"BT: a : Id. 1", 1}}},
        {3, {{"TT: a : Id. 1", 1}, {"MT: b : Id. 2", 2}, {"BT: b : Id. 2", 2}}},
        {4, {{"TT: a : Id. 1", 1}, {"MT: b : Id. 2", 2}, {"BT: c : Id. 3", 3}}},
        // a bt loop ends at the first repeated record
        {10, {{"TT: y : Id. 11", 11}, {"BT: y : Id. 11", 11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        Lines lines = Entry(tree, c.ref);
        // Stops the test before lines[1] and begin() + 2 would reach past the end of a short
        // entry.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1], (std::pair<std::string, int32_t>{"", -1}));
        EXPECT_EQ(Lines(lines.begin() + 2, lines.end()), c.tail);
    }
}

TEST(TermEntry, EmptyCroatianTermAndUnknownRecord) {
    TestTree tree;
    tree.Add(1, "", -1, "only english");
    tree.BuildHierarchy();
    EXPECT_EQ(Entry(tree, 1), (Lines{{"only english", -1}, {"", -1}}));
    // Both 404 and -1 end at the root, which has no texts, so only the empty separator line is
    // left.
    EXPECT_EQ(Entry(tree, 404), (Lines{{"", -1}}));
    EXPECT_EQ(Entry(tree, -1), (Lines{{"", -1}}));
}

} // namespace
