/*
 * Checks how BuildHierarchy turns records in reading order into a tree, and what it reports on the
 * way. It indexes the Ids, with a later record replacing an earlier one, clears references to
 * undefined records, cuts bt loops and fills the child lists. Each problem gives one line on the
 * standard error stream, which Build captures so that tests can compare the wording and order
 * exactly. Tests look at nodes by position, where 0 is the root and records follow from 1, because
 * a repeated Id reaches only the later record.
 */
#include "TestTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

using Node = CEurovocTree::CNode;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Builds the hierarchy and returns what it wrote to the standard error stream.
std::string Build(TestTree& tree) {
    // gtest allows one capture of the stream at a time, and GetCapturedStderr ends it, so the two
    // calls must stay paired around the build.
    CaptureStderr();
    tree.BuildHierarchy();
    return GetCapturedStderr();
}

// Each case puts the undefined Id 777 in one field of record 42 and expects one report and a
// cleared value. The setters and getters are functions because some fields are plain Ids and
// others lists of links.
TEST(HierarchyBuilder, MissingReferenceIsReportedAndClearedPerField) {
    struct Case {
        const char* field;
        std::function<void(Node&)> set;
        std::function<int32_t(const Node&)> get;
    } cases[] = {
        {"PODRUCJE", [](Node& n) { n.podrucje = 777; }, [](const Node& n) { return n.podrucje; }},
        {"POTPODRUCJE", [](Node& n) { n.potpodrucje = 777; },
         [](const Node& n) { return n.potpodrucje; }},
        {"PREDNASLOV", [](Node& n) { n.prednaslov = 777; },
         [](const Node& n) { return n.prednaslov; }},
        {"VIDI", [](Node& n) { n.vidi = 777; }, [](const Node& n) { return n.vidi; }},
        {"BT", [](Node& n) { n.bt = 777; }, [](const Node& n) { return n.bt; }},
        {"PRIJE_1",
         [](Node& n) {
             n.prije.push_back({777, "q"});
         },
         [](const Node& n) { return n.prije.at(0).target; }},
        {"POSLIJE_1",
         [](Node& n) {
             n.poslije.push_back({777, "q"});
         },
         [](const Node& n) { return n.poslije.at(0).target; }},
        {"RT",
         [](Node& n) {
             n.rt.push_back({777, "q"});
         },
         [](const Node& n) { return n.rt.at(0).target; }},
        {"RT-NT",
         [](Node& n) {
             n.rtNt.push_back({777, "q"});
         },
         [](const Node& n) { return n.rtNt.at(0).target; }},
        {"RT-BT_1",
         [](Node& n) {
             n.rtBt.push_back({777, "q"});
         },
         [](const Node& n) { return n.rtBt.at(0).target; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        TestTree tree;
        tree.Add(1, "prvi");
        c.set(tree.Add(42, "zadnji")); // the last record is checked like any other
        EXPECT_EQ(Build(tree), std::string("U zapisu 000042 polje ") + c.field +
                                   " je 000777, a zapis 000777 nije definiran.\n");
        // Record 42 was added second, so it is at position 2, after the root and record 1.
        EXPECT_EQ(c.get(tree.nodes[2]), -1);
    }
}

// A link to an undefined record is set to -1 rather than erased, so later links keep their
// positions and the qualifier can still be shown in the entry.
TEST(HierarchyBuilder, ClearedLinkKeepsItsPlaceAndQualifier) {
    TestTree tree;
    tree.Add(1, "a");
    Node& n = tree.Add(2, "b");
    n.rtBt = {{1, "poli"}, {9, "poli"}, {1, ""}};
    Build(tree);
    const std::vector<CEurovocTree::CLink>& links = tree.nodes[2].rtBt;
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0].target, 1);
    EXPECT_EQ(links[1].target, -1);
    EXPECT_EQ(links[1].qualifier, "poli");
    EXPECT_EQ(links[2].target, 1);
}

// The reports follow the builder's own field order, not the order of assignment: VIDI comes before
// BT although bt is set first. With the width of six, -5 prints as -00005 because the sign takes
// one place.
TEST(HierarchyBuilder, ReportsComeInFieldOrderAndNegativeIdsCount) {
    TestTree tree;
    Node& n = tree.Add(3, "a");
    n.bt = -5;
    n.vidi = 8;
    n.rt = {{-1, "none"}, {123456, ""}};
    n.podrucje = -1; // -1 is "none", never reported
    EXPECT_EQ(Build(tree), "U zapisu 000003 polje VIDI je 000008, a zapis 000008 nije definiran.\n"
                           "U zapisu 000003 polje BT je -00005, a zapis -00005 nije definiran.\n"
                           "U zapisu 000003 polje RT je 123456, a zapis 123456 nije definiran.\n");
    EXPECT_EQ(tree.nodes[1].bt, -1);
    EXPECT_EQ(tree.nodes[1].vidi, -1);
    // With its bt cleared, the record becomes a child of the root.
    EXPECT_EQ(tree.GetChild(-1, 0), 3);
}

TEST(HierarchyBuilder, ChildrenKeepRecordOrder) {
    TestTree tree;
    // The child is read before its parent, so children can be attached only once all the records
    // are indexed.
    tree.Add(30, "c", 10);
    tree.Add(10, "a");
    tree.Add(20, "b", 404); // cleared: becomes top-level
    tree.Add(40, "d", 10);
    tree.Add(40, "d2", 10); // repeated Id: twice among the children
    tree.Add(50, "e");
    const std::string report = Build(tree);
    // The repeated Id is reported first although record 20 was read before it: all Ids are indexed
    // before any reference is checked.
    EXPECT_EQ(report, "U zapisu 000040 polje ID je 000040, a zapis 000040 definiran je i ranije; "
                      "vrijedi kasniji zapis.\n"
                      "U zapisu 000020 polje BT je 000404, a zapis 000404 nije definiran.\n");
    // Record 20, whose parent is undefined, takes its place between 10 and 50 by reading order,
    // not at the end.
    EXPECT_EQ(tree.nodes[0].children, (std::vector<int32_t>{10, 20, 50}));
    EXPECT_EQ(tree.Resolve(10).children, (std::vector<int32_t>{30, 40, 40}));
    EXPECT_EQ(tree.index.at(-1), 0);
    EXPECT_EQ(tree.index.at(40), 5);
}

TEST(HierarchyBuilder, ReferenceToARepeatedIdIsValid) {
    TestTree tree;
    tree.Add(7, "first");
    tree.Add(7, "second");
    tree.Add(8, "child", 7);
    EXPECT_EQ(Build(tree), "U zapisu 000007 polje ID je 000007, a zapis 000007 definiran je i "
                           "ranije; vrijedi kasniji zapis.\n");
    // The later record is the parent.
    EXPECT_TRUE(tree.nodes[1].children.empty());
    // Record 8 hangs below position 2, the node that Id 7 now stands for.
    EXPECT_EQ(tree.nodes[2].children, (std::vector<int32_t>{8}));
}

// Builds the expected line for a cut loop. The record's Id appears twice, since the record that
// closes the loop is also the one moved to the top: Loop(11, 10) names 000011, 000010 and 000011
// again.
std::string Loop(int32_t id, int32_t bt) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "U zapisu %06d polje BT je %06d, a time se zatvara petlja; zapis %06d "
                  "stavljen je na vrh.\n",
                  id, bt, id);
    return line;
}

// Builds the expected line for a repeated Id, written when the later record replaces the earlier
// one in the index.
std::string Repeated(int32_t id) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "U zapisu %06d polje ID je %06d, a zapis %06d definiran je i ranije; "
                  "vrijedi kasniji zapis.\n",
                  id, id, id);
    return line;
}

// Every record stays reachable from the root: a loop is cut at the record read last of it,
// which goes to the top level with its `bt` cleared.
TEST(HierarchyBuilder, BtLoopIsCutAtTheRecordThatClosesIt) {
    // In the case with a tail, 10 -> 12 -> 11 -> 10 is the loop and 11 is its last record read, so
    // 11 goes to the top. Record 20 is read later still but is outside the loop, so it keeps its
    // bt and stays below 11, next to 12.
    struct Record {
        int32_t id, bt;
    };
    struct Case {
        const char* name;
        std::vector<Record> records;
        std::string report;
        std::vector<int32_t> top;                                       // the root's children
        // Children are listed by position because two records can share an Id. In the two-step
        // case the first 7 loses its bt, since 8 leads back to Id 7, while 8 stays below the later
        // 7 at position 3.
        std::vector<std::pair<int32_t, std::vector<int32_t>>> children; // by position
    } cases[] = {
        {"two records", {{10, 11}, {11, 10}}, Loop(11, 10), {11}, {{1, {}}, {2, {10}}}},
        {"own bt", {{5, 5}, {6, -1}}, Loop(5, 5), {5, 6}, {{1, {}}}},
        {"three with a tail",
         {{10, 12}, {12, 11}, {11, 10}, {20, 11}},
         Loop(11, 10),
         {11},
         {{3, {12, 20}}, {2, {10}}}},
        {"a chain into a loop", {{1, 2}, {2, 3}, {3, 2}}, Loop(3, 2), {3}, {{3, {2}}, {2, {1}}}},
        {"two loops", {{1, 2}, {2, 1}, {3, 3}}, Loop(2, 1) + Loop(3, 3), {2, 3}, {}},
        // The earlier record with Id 7 shows the later one, its own parent.
        {"through a repeated Id",
         {{7, 7}, {7, -1}},
         Repeated(7) + Loop(7, 7),
         {7, 7},
         {{1, {}}, {2, {}}}},
        {"through a repeated Id, two steps",
         {{7, 8}, {8, 7}, {7, -1}},
         Repeated(7) + Loop(7, 8),
         {7, 7},
         {{3, {8}}, {2, {}}}},
        {"no loop", {{1, -1}, {2, 1}, {3, 2}}, "", {1}, {{1, {2}}, {2, {3}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTree tree;
        for (const Record& r : c.records) {
            tree.Add(r.id, "t", r.bt);
        }
        EXPECT_EQ(Build(tree), c.report);
        EXPECT_EQ(tree.nodes[0].children, c.top);
        // Only the positions a case lists are checked; the two-loops case lists none and relies on
        // the report and the top level.
        for (const auto& [position, children] : c.children) {
            EXPECT_EQ(tree.nodes[static_cast<std::size_t>(position)].children, children)
                << "position " << position;
        }
        // Every walk up ends at the root.
        for (std::size_t i = 1; i < tree.nodes.size(); ++i) {
            // A chain lists each record once and leaves out the root, so it can never be longer
            // than the node list.
            EXPECT_LE(tree.AncestorChain(tree.nodes[i].id).size(), tree.nodes.size());
        }
    }
}

} // namespace
