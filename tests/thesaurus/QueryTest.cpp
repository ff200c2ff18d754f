/*
 * Runs the thesaurus search against small trees filled by hand, and against the real EUROVOC file
 * where one is present. A query is built from a tree, a text and a show-Id flag; when the tree's
 * language or that flag differs from what the search texts were built for, they are rebuilt in the
 * tree's nodes and then shared by later queries. Expected hits are either written out or computed
 * by a slow reference search over those same node texts, so the reference must run after a query
 * has been constructed. BuildHierarchy comes after the records and their links are in place.
 */
#include "TestTree.h"

#include "storage/OpenThesaurus.h"
#include "text/StringUtils.h"
#include "thesaurus/Query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

// Packs a UF text and its record into one number: the k-th UF text, counted from 0, of record id
// is (k + 1) * UF + id. 2000005 is thus the second UF text of record 5, and 2000005 % UF gives 5
// back. This works as long as ids stay below 1000000.
constexpr int32_t UF = 1000000;
using Query = CEurovocTree::CQuery;

struct Hit {
    std::string text;
    int32_t position;
    int32_t id;
    bool operator==(const Hit&) const = default;
};

// GoogleTest prints a failed comparison through this operator. It must stay in the namespace of
// Hit, or argument-dependent lookup would not find it.
std::ostream& operator<<(std::ostream& os, const Hit& h) {
    return os << "{" << h.text << ", " << h.position << ", " << h.id << "}";
}

// GetId answers by the tree's showUF at the moment of the call, so the ids copied here are those
// of the current setting and do not follow a later change.
std::vector<Hit> Hits(const Query& q) {
    std::vector<Hit> hits;
    for (int32_t i = 0; i < q.GetCount(); ++i) {
        hits.push_back({q.GetText(i), q.GetPosition(i), q.GetId(i)});
    }
    return hits;
}

class QueryTest : public testing::Test {
protected:
    void SetUp() override {
        // Ids run from 1 without gaps, which makes the index in tree.nodes equal to the id; the
        // tests rely on this when they read tree.nodes[2] for record 2.
        tree.Add(1, "kamen", -1, "stone").kind = 'D';
        tree.Add(2, "baka", -1, "grandmother");
        tree.Add(3, "KAMENOLOM", -1, "quarry");
        tree.Add(4, "česta", -1, "frequent");
        tree.Add(5, "cesta", -1, "road").uf[0] = {"put", "Kameni put"};
        tree.Add(6, "čaj kamenjar", -1, "tea");
        tree.Add(7, "", -1, "nothing in Croatian");
        CEurovocTree::CNode& chained = tree.Add(8, "ulica", -1, "street");
        // Record 8 is shown behind the text of record 5, as "cesta.ulica". The link has to be set
        // before BuildHierarchy runs.
        chained.prednaslov = 5;
        tree.BuildHierarchy();
    }
    TestTree tree;
};

TEST_F(QueryTest, EmptyTextGivesEverythingAlphabetically) {
    Query q(tree, "", false);
    std::vector<std::string> texts;
    for (const Hit& h : Hits(q)) {
        EXPECT_EQ(h.position, 0) << h.text;
        texts.push_back(h.text);
    }
    // Nine texts: seven of the eight records have a Croatian term, and record 5 adds two UF texts.
    // Record 7 has an empty term and gives no hit, although an empty query matches at position 0
    // of every other text.
    EXPECT_EQ(texts,
              (std::vector<std::string>{"baka", "cesta", "cesta.ulica", "čaj kamenjar", "česta",
                                        "kamen", "Kameni put", "KAMENOLOM", "put"}));
}

// Positions differ from byte offsets as soon as an accent precedes the hit: in "čaj kamenjar" the
// match for "ka" starts at byte 5, since č takes two bytes, but is reported at character 4.
TEST_F(QueryTest, OrderingAndPositions) {
    struct Case {
        const char* text;
        std::vector<Hit> want;
    } cases[] = {
        // prefix hits first, each group in collation order; positions in characters
        {"ka",
         {{"kamen", 0, 1},
          {"Kameni put", 0, 5},
          {"KAMENOLOM", 0, 3},
          {"baka", 2, 2},
          {"čaj kamenjar", 4, 6}}},
        {"cesta", {{"cesta", 0, 5}, {"cesta.ulica", 0, 8}}}, // accents count: not česta
        {"ČESTA", {{"česta", 0, 4}}},
        {"ulica", {{"cesta.ulica", 6, 8}}}, // found after its prefix chain
        {"put", {{"put", 0, 5}, {"Kameni put", 7, 5}}},
        {"kamenolomi i rudnici", {}},
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Hits(Query(tree, c.text, false)), c.want);
    }
}

TEST_F(QueryTest, ShowIdMakesIdsSearchable) {
    // The suffix belongs to the searched text. "cesta.ulica" has 11 characters and " : Id. "
    // another 7, so the digit stands at position 18.
    Query q(tree, "8", true);
    ASSERT_EQ(q.GetCount(), 1);
    EXPECT_EQ(q.GetText(0), "cesta.ulica : Id. 8");
    EXPECT_EQ(q.GetPosition(0), 18);
    EXPECT_EQ(Query(tree, "8", false).GetCount(), 0);
}

TEST_F(QueryTest, UfHitsNameTheirRecordUnlessUfIsShown) {
    Query q(tree, "put", false);
    ASSERT_EQ(q.GetCount(), 2);
    EXPECT_EQ(q.GetKind(0), 'N');
    EXPECT_EQ(q.GetId(0), 5);
    EXPECT_EQ(q.GetId(1), 5);
    // The same query object is asked again without being rebuilt: it keeps the packed references,
    // and showUF only decides whether GetId reduces them to the record. "put" is the first UF text
    // of record 5 and "Kameni put" the second.
    tree.showUF = true;
    EXPECT_EQ(q.GetId(0), UF + 5);
    EXPECT_EQ(q.GetId(1), 2 * UF + 5);

    Query k(tree, "kamen", false);
    EXPECT_EQ(k.GetKind(0), 'D');
}

TEST_F(QueryTest, AccessorBounds) {
    Query q(tree, "kamen", false);
    const int32_t n = q.GetCount();
    ASSERT_GT(n, 0);
    // Valid indexes are 0 to n - 1, so these are the nearest wrong ones on either side, and every
    // accessor has to check for itself.
    for (int32_t i : {-1, n}) {
        SCOPED_TRACE(i);
        EXPECT_THROW(q.GetText(i), CEurovocTree::OutOfBoundsException);
        EXPECT_THROW(q.GetTextRef(i), CEurovocTree::OutOfBoundsException);
        EXPECT_THROW(q.GetId(i), CEurovocTree::OutOfBoundsException);
        EXPECT_THROW(q.GetPosition(i), CEurovocTree::OutOfBoundsException);
        EXPECT_THROW(q.GetKind(i), CEurovocTree::OutOfBoundsException);
    }
    Query none(tree, "zzz", false);
    EXPECT_THROW(none.GetText(0), CEurovocTree::OutOfBoundsException);
}

TEST_F(QueryTest, ResultsReferToTheTreesTexts) {
    Query q(tree, "baka", false);
    ASSERT_EQ(q.GetCount(), 1);
    // Addresses are compared, not contents: the query hands out the node's own string. Such a
    // reference is therefore good only while that node and its text stay unchanged.
    EXPECT_EQ(&q.GetTextRef(0), &tree.nodes[2].displayText);
}

TEST_F(QueryTest, SearchTextsAreRebuiltOnlyForANewLanguageOrIdSetting) {
    // The four are "kamen", "Kameni put", "KAMENOLOM" and "čaj kamenjar". This first query also
    // builds the search texts that the next steps expect to be reused.
    EXPECT_EQ(Query(tree, "kamen", false).GetCount(), 4);
    EXPECT_EQ(tree.searchLanguage, 0);
    // A changed term is not seen while the texts are current...
    tree.nodes[1].term[0] = "pijesak";
    // Same language and same flag, so the search still runs over the text "kamen" even though the
    // term has been changed underneath it.
    EXPECT_EQ(Query(tree, "pijesak", false).GetCount(), 0);
    EXPECT_EQ(tree.nodes[1].displayText, "kamen");
    // ...and is once the show-Id setting changes.
    EXPECT_EQ(Query(tree, "pijesak", true).GetCount(), 1);
    EXPECT_EQ(tree.nodes[1].displayText, "pijesak : Id. 1");
    EXPECT_TRUE(tree.searchShowId);

    // Setting the language rebuilds nothing by itself; the next query notices that it differs from
    // searchLanguage and does the work.
    tree.language = 1;
    Query english(tree, "STONE", false);
    EXPECT_EQ(tree.searchLanguage, 1);
    ASSERT_EQ(english.GetCount(), 1);
    EXPECT_EQ(english.GetText(0), "stone");
    // Records without Croatian text are searchable in English only.
    EXPECT_EQ(Query(tree, "croatian", false).GetCount(), 1);
    // Record 5 has UF texts in Croatian only. The rebuild must clear them, or an English search
    // would still find "put".
    EXPECT_TRUE(tree.nodes[5].ufDisplayTexts.empty());
}

TEST(QueryTexts, AMatchNeverRunsFromOneTextIntoTheNext) {
    TestTree tree;
    tree.Add(1, "ab");
    tree.Add(2, "b\xC4"); // cut-off sequence at the end
    tree.Add(3, "cd");
    tree.BuildHierarchy();
    // The explicit length 2 keeps the zero byte in the query. A search over texts laid end to end
    // with zero bytes between them could match it at the end of "ab"; likewise "bc" could only
    // come from the end of one text and the start of the next.
    EXPECT_EQ(CEurovocTree::CQuery(tree, std::string("b\0", 2), false).GetCount(), 0);
    EXPECT_EQ(CEurovocTree::CQuery(tree, "bc", false).GetCount(), 0);
    const CEurovocTree::CQuery cd(tree, "cd", false);
    ASSERT_EQ(cd.GetCount(), 1);
    EXPECT_EQ(cd.GetId(0), 3);
    EXPECT_EQ(CEurovocTree::CQuery(tree, "B", false).GetCount(), 2);
}

// The search as described, step by step: every text copied, upper-cased and searched,
// then a stable sort with CompareUtf8. What the tree's prepared search must give exactly.
std::vector<Hit> PlainSearch(const CEurovocTree& tree, const std::string& text) {
    std::string q = text;
    CStringUtils::ToUpperUtf8(q);
    std::vector<Hit> hits;
    auto search = [&](const std::string& shown, int32_t ref) {
        std::string t = shown;
        CStringUtils::ToUpperUtf8(t);
        // An empty text is skipped explicitly, because an empty query would otherwise be found in
        // it at 0. The length test merely saves a search that cannot succeed.
        if (t.empty() || t.size() < q.size()) {
            return;
        }
        const std::size_t at = t.find(q);
        if (at != std::string::npos) {
            // find gives a byte offset in the upper-cased copy; CharCount turns the bytes before
            // it into characters. The hit itself carries the text as shown, not the copy.
            hits.push_back({shown, CStringUtils::CharCount(t.c_str(), static_cast<int32_t>(at)),
                            tree.showUF ? ref : ref % UF});
        }
    };
    for (std::size_t i = 1; i < tree.nodes.size(); ++i) {
        const CEurovocTree::CNode& node = tree.nodes[i];
        search(node.displayText, node.id);
        for (std::size_t k = 0; k < node.ufDisplayTexts.size(); ++k) {
            search(node.ufDisplayTexts[k], static_cast<int32_t>(k + 1) * UF + node.id);
        }
    }
    // Hits at position 0 form the first group. Stability matters for texts that compare equal:
    // they keep the order in which they were collected, by record and then the record's own text
    // before its UF texts.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if ((a.position == 0) != (b.position == 0)) {
            return a.position == 0;
        }
        return CStringUtils::CompareUtf8(a.text.c_str(), b.text.c_str()) < 0;
    });
    return hits;
}

TEST(QueryOrder, SameAsTheStepByStepSearch) {
    // Texts that collate close together: case, accents, digraphs, signs, prefixes of each
    // other, the same text twice, characters from U+0800 up and broken sequences (never two
    // different characters of weight 0 at the same place after the same start, where
    // CompareUtf8 calls texts equal whatever follows).
    TestTree tree;
    // Some literals are split in two because a hex escape swallows every hex digit after it:
    // without the split, the a or b following \x93 would become part of the escape.
    const char* const terms[] = {"kamen",
                                 "Kamen",
                                 "KAMEN",
                                 "kámen",
                                 "kamen",
                                 "kamenje",
                                 "kamen-most",
                                 "kamen most",
                                 "kamen.most",
                                 "čaj",
                                 "ćaj",
                                 "caj",
                                 "Čaj",
                                 "dž",
                                 "dz",
                                 "đak",
                                 "šal",
                                 "sat",
                                 "ß",
                                 "žaba",
                                 "zaba",
                                 "a\xE2\x80\x93"
                                 "b",
                                 "a\xE2\x80\x93"
                                 "a",
                                 "ab\xC4",
                                 "x\x80kamen",     // a stray continuation byte
                                 "y\xC4kamen",     // a lead byte without its continuation
                                 "w\xE2\x80kamen", // a three-byte lead swallowing a letter
                                 "šljunčani šareni kamen",
                                 "10",
                                 "9",
                                 "(kamen)",
                                 ""};
    int32_t id = 1;
    for (const char* term : terms) {
        CEurovocTree::CNode& node = tree.Add(id++, term, -1, term);
        // Each record gets the same second UF text, so queries such as "ka" meet long runs of
        // equal texts, and the order among them shows whether ties are kept in record order. The
        // record with the empty term can be found through its UF texts alone.
        node.uf[0] = {std::string(term) + " uf", "Kamen"};
    }
    tree.nodes[5].prednaslov = 1;
    tree.nodes[9].prednaslov = 5;
    tree.BuildHierarchy();
    for (const bool showId : {false, true}) {
        for (const char* text : {"", "k", "ka", "KAMEN", "a", "č", "\xE2\x80\x93", "1", "uf",
                                 "kamen.kamenje", "men", "zzz"}) {
            SCOPED_TRACE(std::string(text) + (showId ? " with Ids" : ""));
            // The query has to come before PlainSearch, which reads the display texts that this
            // constructor brings up to date for the current flag.
            const Query q(tree, text, showId);
            EXPECT_EQ(Hits(q), PlainSearch(tree, text));
        }
    }
}

TEST(QueryOrder, SameAsTheStepByStepSearchOnTheRealThesaurus) {
    const std::string file = std::string(LUMO_SHARED_DATA_DIR) + "/eurovoc/eurovoc.xml.gz";
    // The full data is optional, so its absence skips the test instead of failing it.
    if (!std::filesystem::exists(file)) {
        GTEST_SKIP() << "no real EUROVOC at " << file;
    }
    std::unique_ptr<CEurovocTree> tree = CreateForFile(file);
    tree->Load(file, nullptr, 0);
    for (const int32_t language : {0, 1}) {
        tree->language = language;
        for (const bool showId : {false, true}) {
            for (const char* text :
                 {"", "e", "en", "environnement", "č", "ŠUMA", "-", "12", "zzzz"}) {
                SCOPED_TRACE(std::string(text) + " in language " + std::to_string(language) +
                             (showId ? " with Ids" : ""));
                const Query q(*tree, text, showId);
                EXPECT_EQ(Hits(q), PlainSearch(*tree, text));
            }
        }
    }
}

TEST(QueryEmptyTree, NoRecordsNoHits) {
    TestTree tree;
    tree.BuildHierarchy();
    // An empty text matches every non-empty text, so zero hits here means there is nothing to
    // search, not that nothing fits.
    EXPECT_EQ(CEurovocTree::CQuery(tree, "", false).GetCount(), 0);
}

} // namespace
