/*
 * Checks the tree as a browser of the thesaurus sees it: which records exist, their parents,
 * children, kinds and levels, and how UF entries appear as extra children. CompleteRecord is tried
 * on single nodes, outside any tree. The other tests fill a tree, call BuildHierarchy to index and
 * link the records, then ask by Id. The answers also depend on showUF and language, which can be
 * changed afterwards without building again. Unknown Ids fall back to the root at position 0,
 * whereas a child number out of range throws.
 */
#include "TestTree.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// References above this value carry two numbers: 2000050 is entry 2 of record 50. That is why a
// record's own Id must stay at or below 999999.
constexpr int32_t UF = 1000000;

// The root takes position 0 from the start, but the index stays empty until BuildHierarchy runs,
// so lookups by Id are meaningful only after that.
TEST(EurovocTreeModel, NewTreeHoldsTheRootAlone) {
    TestTree tree;
    ASSERT_EQ(tree.nodes.size(), 1u);
    const CEurovocTree::CNode& root = tree.nodes[0];
    EXPECT_EQ(root.id, -1);
    EXPECT_EQ(root.kind, 'B');
    EXPECT_EQ(root.bt, -1);
    EXPECT_TRUE(tree.index.empty());
    EXPECT_FALSE(tree.showUF);
    EXPECT_EQ(tree.language, 0);
    EXPECT_EQ(tree.searchLanguage, 2);
    EXPECT_FALSE(tree.searchShowId);
}

TEST(EurovocTreeModel, EmptyDatabase) {
    TestTree tree;
    tree.BuildHierarchy();
    // The one index entry is the root's own, under Id -1.
    EXPECT_EQ(tree.index.size(), 1u);
    EXPECT_EQ(tree.GetChildCount(-1), 0);
    EXPECT_TRUE(tree.Exists(-1));
    EXPECT_FALSE(tree.Exists(1));
    EXPECT_FALSE(tree.Exists(0));
    EXPECT_THROW(tree.GetChild(-1, 0), CEurovocTree::OutOfBoundsException);
}

// CompleteRecord decides whether a record is kept and adjusts its kind and bt in place. In these
// rows level 1 gives 'P', level 2 gives 'M' even over an 'x', and levels 0 and 3 turn 'a' into
// 'D'. At level 3 'n' becomes 'N' and 'q' stays. A bt of 0 becomes -1, although 0 is itself a
// valid record Id.
TEST(EurovocTreeModel, CompleteRecord) {
    struct Case {
        int32_t id, level, bt;
        char kind;
        bool kept;
        char wantKind;
        int32_t wantBt;
    } cases[] = {
        {-1, 0, 5, 'a', false, 'a', 5},      // no Id: dropped
        {1000000, 0, 5, 'a', false, 'a', 5}, // would read as a UF reference
        {-5, 0, 5, 'a', false, 'a', 5},      // negative: dropped without a word
        {-1000001, 0, 5, 'a', false, 'a', 5},
        {0, 0, 5, 'a', true, 'D', 5},
        {7, 1, 0, 'a', true, 'P', -1}, // bt 0 means none
        {7, 2, 3, 'x', true, 'M', 3},
        {7, 3, 3, 'a', true, 'D', 3},
        {7, 3, 3, 'n', true, 'N', 3},
        {7, 3, 3, 'q', true, 'q', 3},
        {7, 0, -1, 'B', true, 'B', -1},
        {7, 66, 3, 'a', true, 'a', 3}, // level 66 keeps the letter as read
        {7, 66, 3, 'n', true, 'n', 3},
    };
    for (const Case& c : cases) {
        CEurovocTree::CNode node;
        node.id = c.id;
        node.level = c.level;
        node.bt = c.bt;
        node.kind = c.kind;
        SCOPED_TRACE(testing::Message()
                     << "id " << c.id << " level " << c.level << " kind " << c.kind);
        testing::internal::CaptureStderr();
        EXPECT_EQ(CEurovocTree::CompleteRecord(node), c.kept);
        const std::string report = testing::internal::GetCapturedStderr();
        // Only an Id above the range is reported. A negative one, including the -1 of a record
        // without an Id, is dropped silently.
        if (c.kept || c.id < 0) {
            EXPECT_EQ(report, "");
        } else {
            char line[120];
            std::snprintf(line, sizeof line,
                          "Zapis %06d ima Id izvan raspona od 000000 do 999999; zapis je "
                          "izostavljen.\n",
                          c.id);
            EXPECT_EQ(report, line);
        }
        // For a dropped record the kind and bt are left unchecked, so those columns mean nothing
        // in its row.
        if (c.kept) {
            EXPECT_EQ(node.kind, c.wantKind);
            EXPECT_EQ(node.bt, c.wantBt);
        }
    }
}

// The root is at 0 and record 10 at 1, so the two records with Id 20 are at 2 and 3, and the index
// keeps 3. Both still count as children of 10, but each resolves to "drugi".
TEST(EurovocTreeModel, RepeatedIdNamesTheLaterRecord) {
    TestTree tree;
    tree.Add(10, "otac");
    tree.Add(20, "prvi", 10);
    tree.Add(20, "drugi", 10);
    tree.BuildHierarchy();
    EXPECT_EQ(tree.index.at(20), 3);
    ASSERT_EQ(tree.GetChildCount(10), 2);
    EXPECT_EQ(tree.GetChild(10, 0), 20);
    EXPECT_EQ(tree.GetChild(10, 1), 20);
    EXPECT_EQ(tree.Resolve(20).term[0], "drugi");
}

TEST(EurovocTreeModel, UfEntriesAsChildren) {
    TestTree tree;
    tree.Add(5, "top");
    CEurovocTree::CNode& d = tree.Add(50, "D", 5);
    d.level = 3;
    d.uf[0] = {"u1", "u2"};
    d.uf[1] = {"e1"};
    tree.Add(51, "c1", 50);
    tree.Add(52, "c2", 50);
    tree.Add(53, "c3", 50);
    tree.BuildHierarchy();

    EXPECT_EQ(tree.GetChildCount(50), 3);
    EXPECT_EQ(tree.GetChild(50, 0), 51);
    // While showUF is off, a UF reference does not exist, even if the record has that entry.
    EXPECT_FALSE(tree.Exists(UF + 50));

    tree.showUF = true;
    // Two UF entries come first, then the three real children, so child 2 is record 51 and the
    // last valid number is 4.
    EXPECT_EQ(tree.GetChildCount(50), 5);
    EXPECT_EQ(tree.GetChild(50, 0), UF + 50);
    EXPECT_EQ(tree.GetChild(50, 1), 2 * UF + 50);
    EXPECT_EQ(tree.GetChild(50, 2), 51);
    EXPECT_EQ(tree.GetChild(50, 4), 53);
    EXPECT_THROW(tree.GetChild(50, 5), CEurovocTree::OutOfBoundsException);
    EXPECT_THROW(tree.GetChild(50, -1), CEurovocTree::OutOfBoundsException);

    const int32_t second = 2 * UF + 50;
    EXPECT_TRUE(CEurovocTree::IsUFReference(second));
    EXPECT_EQ(tree.GetParent(second), 50);
    EXPECT_EQ(tree.GetKind(second), 'N');
    // A UF entry counts as one level below its owner: 3 + 1.
    EXPECT_EQ(tree.GetLevel(second), 4);
    EXPECT_EQ(tree.GetChildCount(second), 0);
    EXPECT_THROW(tree.GetChild(second, 0), CEurovocTree::OutOfBoundsException);
    EXPECT_TRUE(tree.Exists(UF + 50));
    EXPECT_TRUE(tree.Exists(second));
    EXPECT_FALSE(tree.Exists(3 * UF + 50)); // beyond the UF list
    EXPECT_FALSE(tree.Exists(UF + 49));     // owner missing

    // The count follows the language: one English UF entry.
    tree.language = 1;
    // One English entry plus three children. The second reference, valid a moment ago, stops
    // existing with the language change, so references must not be kept across it.
    EXPECT_EQ(tree.GetChildCount(50), 4);
    EXPECT_EQ(tree.GetChild(50, 1), 51);
    EXPECT_FALSE(tree.Exists(second));
}

// Resolve returns the root node itself, not a copy, hence the comparison of addresses. The value
// 1000000 reads as the first UF entry of record 0: its parent, 0, and kind, 'N', come out even
// though no such record exists.
TEST(EurovocTreeModel, UnknownIdResolvesToTheRoot) {
    TestTree tree;
    tree.Add(1, "a");
    tree.Add(2, "b");
    tree.Add(3, "c", 1);
    tree.BuildHierarchy();
    for (int32_t ref : {999, -7, 1000000}) {
        SCOPED_TRACE(ref);
        EXPECT_EQ(&tree.Resolve(ref), &tree.nodes[0]);
        EXPECT_EQ(tree.GetParent(ref), ref == 1000000 ? 0 : -1);
        EXPECT_EQ(tree.GetKind(ref), ref == 1000000 ? 'N' : 'B');
    }
    // An unknown Id borrows the root's children, here records 1 and 2; record 3 lies below 1.
    EXPECT_EQ(tree.GetChildCount(999), 2);
    EXPECT_EQ(tree.GetChild(999, 1), 2);
    EXPECT_EQ(tree.GetLevel(999), 0);
    EXPECT_FALSE(tree.Exists(999));
    EXPECT_EQ(tree.index.count(999), 0u); // resolving adds nothing
    EXPECT_EQ(tree.GetParent(3), 1);
    EXPECT_EQ(tree.GetParent(1), -1);
}

TEST(EurovocTreeModel, KindLetters) {
    TestTree tree;
    CEurovocTree::CNode& seeOther = tree.Add(1, "a");
    seeOther.kind = 'N';
    // A record with a vidi link shows as 'V' whatever its stored kind. The target must exist,
    // since BuildHierarchy would otherwise clear the link.
    seeOther.vidi = 2;
    CEurovocTree::CNode& asRead = tree.Add(2, "b");
    asRead.kind = 'a';
    asRead.level = 66;
    tree.BuildHierarchy();
    EXPECT_EQ(tree.GetKind(1), 'V');
    EXPECT_EQ(tree.GetKind(2), 'a');
    EXPECT_EQ(tree.GetLevel(2), 66);
}

// The chain starts with the record asked for and ends below the root, which is never listed. Of
// the loop 10 and 11, the later one loses its bt while building, so 10 gives {10, 11}; 12, its own
// parent, gives just {12}.
TEST(EurovocTreeModel, AncestorChainStopsOnALoop) {
    TestTree tree;
    tree.Add(1, "top");
    tree.Add(2, "mid", 1);
    tree.Add(3, "low", 2);
    tree.Add(10, "a", 11);
    tree.Add(11, "b", 10);
    tree.Add(12, "self", 12);
    tree.BuildHierarchy();
    EXPECT_EQ(tree.AncestorChain(3), (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(tree.AncestorChain(1), (std::vector<int32_t>{1}));
    EXPECT_EQ(tree.AncestorChain(10), (std::vector<int32_t>{10, 11}));
    EXPECT_EQ(tree.AncestorChain(12), (std::vector<int32_t>{12}));
    tree.showUF = true;
    // A UF reference comes first in its own chain, followed by its owner and the owner's
    // ancestors.
    EXPECT_EQ(tree.AncestorChain(UF + 3), (std::vector<int32_t>{UF + 3, 3, 2, 1}));
}

TEST(EurovocTreeModel, ResetToRootDropsEveryRecord) {
    TestTree tree;
    tree.Add(1, "a");
    tree.BuildHierarchy();
    // The index and the root's child list have to go together with the records: the checks below
    // run without another BuildHierarchy, and a leftover index entry would still claim that record
    // 1 exists.
    tree.ResetToRoot();
    ASSERT_EQ(tree.nodes.size(), 1u);
    EXPECT_EQ(tree.nodes[0].id, -1);
    EXPECT_TRUE(tree.nodes[0].children.empty());
    EXPECT_FALSE(tree.Exists(1));
    EXPECT_EQ(tree.GetChildCount(-1), 0);
}

// What a window shows of a failure, in Croatian with its letters.
TEST(EurovocTreeModel, FailuresSayWhatHappened) {
    // The texts are compared byte for byte, so the Croatian letters must be encoded alike here and
    // where the exceptions define them.
    EXPECT_STREQ(CEurovocTree::LoadException().what(), "Baza tezaurusa se ne može pročitati.");
    EXPECT_STREQ(CEurovocTree::OutOfBoundsException().what(), "Redni broj je izvan raspona.");
}

} // namespace
