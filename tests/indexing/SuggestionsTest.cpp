// The matcher on a hand-made thesaurus and lexicon: which words of a document count as an
// occurrence of which descriptor, and in what order the candidates come.
#include "indexing/Suggestions.h"
#include "document/Commands.h"
#include "document/XmlTree.h"
#include "indexing/TermIndex.h"
#include "morphology/Dict.h"
#include "morphology/LexiconBuilder.h"
#include "morphology/Popuni.h"
#include "text/StringUtils.h"

#include <gtest/gtest.h>

#include "tests/TestDir.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

class HandTree : public CEurovocTree {
public:
    void Load(const std::string&, const ProgressFunction&, int32_t) override {}
    CNode& Add(int32_t id, int32_t level, const std::string& hr, const std::string& en = {}) {
        CNode node;
        node.id = id;
        node.level = level;
        node.term[0] = hr;
        node.term[1] = en;
        nodes.push_back(node);
        return nodes.back();
    }
};

const char* const lexiconTsv = "zaštita\tzaštita\tn\n"
                               "zaštite\tzaštita\tn\n"
                               "zaštitu\tzaštita\tn\n"
                               "zaštiti\tzaštita\tn\n"
                               "okoliš\tokoliš\tn\n"
                               "okoliša\tokoliš\tn\n"
                               "okolišu\tokoliš\tn\n"
                               "škola\tškola\tn\n"
                               "školi\tškola\tn\n"
                               "osnovna\tosnovni\tadj\n"
                               "osnovnoj\tosnovni\tadj\n"
                               "onečišćenje\tonečišćenje\tn\n"
                               "onečišćenja\tonečišćenje\tn\n"
                               "morsko\tmorski\tadj\n"
                               "morskog\tmorski\tadj\n"
                               "cijena\tcijena\tn\n"
                               "cijene\tcijena\tn\n"
                               "energija\tenergija\tn\n"
                               "energije\tenergija\tn\n"
                               "rijeka\trijeka\tn\n"
                               "rijeke\trijeka\tn\n"
                               "mali\tmali\tadj\n"
                               "malog\tmali\tadj\n"
                               "more\tmore\tn\n"
                               "bit\tbiti\tv\n"
                               "brod\tbrod\tn\n"
                               "brodova\tbrod\tn\n"
                               "brodovi\tbrod\tn\n";

class Matcher : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testDir();
        std::ofstream(dir / "lexicon.tsv", std::ios::binary) << lexiconTsv;
        BuildLexicon((dir / "lexicon.tsv").string(), (dir / "lexicon.bin.gz").string(), {});
        lexicon = std::make_unique<CPopuni>((dir / "lexicon.bin.gz").string().c_str(), nullptr);

        tree = std::make_unique<HandTree>();
        tree->Add(1, 1, "OKOLIŠ", "ENVIRONMENT");
        tree->Add(2, 2, "energija", "energy");
        tree->Add(10, 3, "zaštita okoliša", "environmental protection").uf[0] = {
            "očuvanje okoliša"};
        tree->Add(11, 3, "okoliš", "environment");
        tree->Add(12, 4, "škola, osnovna", "primary school");
        tree->Add(13, 4, "onečišćenje, morsko (brodovi)", "marine pollution (ships)");
        tree->Add(14, 3, "cijena energije", "energy price");
        tree->Add(15, 3, "cijena", "price");
        tree->Add(16, 0, "zagađenje mora").vidi = 13;
        tree->Add(17, 5, "Split").prednaslov = 18;
        tree->Add(18, 4, "Hrvatska");
        tree->Add(19, 3, "rijeka", "river");
        tree->Add(20, 3, "vodotok").uf[0] = {"rijeka"};
        tree->Add(21, 3, "Mali", "Mali");
        tree->Add(22, 3, "more", "sea");
        tree->Add(23, 3, "BIT", "BIT").uf[0] = {"SA"};
        tree->BuildHierarchy();
    }

    // The document of `body` with styles 1 p, 2 span, 3 h1.
    std::string Write(const std::string& body) const {
        const fs::path path = dir / "doc.xml";
        std::ofstream(path, std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc>" << body
            << "<styles><class><htmlTag>p</htmlTag></class><class><htmlTag>span</htmlTag>"
               "</class><class num=\"3\"><htmlTag>h1</htmlTag></class></styles></doc>";
        return path.string();
    }

    struct Doc {
        Doc(const std::string& path, const CPopuni& lexicon)
            : commands(path), xml(commands, lexicon) {
            xml.parse(path, dict);
        }
        CDict dict;
        Commands commands;
        CXmlTree xml;
    };

    fs::path dir;
    std::unique_ptr<CPopuni> lexicon;
    std::unique_ptr<HandTree> tree;
};

std::string Utf8(const std::string& iso) {
    static CStringUtils::CStringConverter toUtf8("ISO-8859-2", "UTF-8");
    return toUtf8.Convert(iso);
}

std::string Iso(const std::string& utf8) {
    static CStringUtils::CStringConverter toIso("UTF-8", "ISO-8859-2");
    return toIso.Convert(utf8);
}

TEST_F(Matcher, OccurrencesOfSmallDocuments) {
    struct Case {
        const char* what;
        int32_t language;
        const char* body;
        const char* occurrences; // descriptor:found in document order
    } cases[] = {
        {"inflected multi-word term, longest wins over okoliš", 0,
         "<p styleNum=\"1\">Mjere za zaštitu okoliša i ZAŠTITI OKOLIŠA.</p>",
         "10:zaštitu okoliša 10:ZAŠTITI OKOLIŠA"},
        {"UF entry counts for its descriptor", 0, "<p styleNum=\"1\">Očuvanje okoliša.</p>",
         "10:Očuvanje okoliša"},
        {"non-descriptor record counts for its descriptor", 0,
         "<p styleNum=\"1\">Zagađenje mora raste.</p>", "13:Zagađenje mora"},
        {"comma-inverted term, natural and written order", 0,
         "<p styleNum=\"1\">U osnovnoj školi; škola, osnovna.</p>",
         "12:osnovnoj školi 12:škola, osnovna"},
        {"a qualified term needs its qualifier in the paragraph", 0,
         "<p styleNum=\"1\">Morskog onečišćenja ima.</p><p styleNum=\"1\">Morsko onečišćenje "
         "s brodova.</p>",
         "13:Morsko onečišćenje"},
        {"overlap: the longer term only", 0,
         "<p styleNum=\"1\">Cijena energije raste, cijene padaju.</p>",
         "14:Cijena energije 15:cijene"},
        {"paragraph end breaks a run", 0,
         "<p styleNum=\"1\">Zaštita</p><p styleNum=\"1\">okoliša</p>", "11:okoliša"},
        {"heading end breaks a run", 0, "<h styleNum=\"3\">Zaštita</h><p styleNum=\"1\">okoliš</p>",
         "11:okoliš"},
        {"an inline span does not", 0,
         "<p styleNum=\"1\">Zaštita <s styleNum=\"2\">okoliša</s> je važna.</p>",
         "10:Zaštita okoliša"},
        {"sentence end breaks a run", 0, "<p styleNum=\"1\">Zaštita. Okoliš je čist.</p>",
         "11:Okoliš"},
        {"unknown words only as written, letter case aside; no prefix chain", 0,
         "<p styleNum=\"1\">SPLIT, Splitu, Hrvatska Split.</p>", "17:SPLIT 18:Hrvatska 17:Split"},
        {"fields and microthesauri are no candidates", 0,
         "<p styleNum=\"1\">Energija je energija.</p>", ""},
        {"one span, two descriptors", 0, "<p styleNum=\"1\">Rijeke.</p>", "19:Rijeke 20:Rijeke"},
        {"a name known to the lexicon only capitalised", 0,
         "<p styleNum=\"1\">Mali grad, malog grada, MALI.</p>", "21:Mali 21:MALI"},
        {"abbreviations only in capitals", 0, "<p styleNum=\"1\">Bit je sa SA, BIT i bit.</p>",
         "23:SA 23:BIT"},
        {"English side, a title and plurals", 1,
         "<p styleNum=\"1\">Environmental Protection</p><p styleNum=\"1\">Of the environment; "
         "energy prices.</p>",
         "10:Environmental Protection 11:environment 14:energy prices"},
        {"English qualifier and words", 1,
         "<p styleNum=\"1\">marine pollution from ships</p><p styleNum=\"1\">marine "
         "pollution</p>",
         "13:marine pollution"},
        {"English words by form only, not by the Croatian lexicon", 1,
         "<p styleNum=\"1\">Mali, malog; more sea.</p>", "21:Mali 22:sea"},
    };
    for (const Case& c : cases) {
        tree->language = c.language;
        const CTermIndex index(*tree, *lexicon);
        const Doc doc(Write(c.body), *lexicon);
        const CSuggestions suggestions(index, doc.xml, doc.commands);
        std::string got;
        for (const CSuggestions::Occurrence& o : suggestions.occurrences()) {
            got += (got.empty() ? "" : " ") + std::to_string(o.descriptor) + ":" +
                   Utf8(CSuggestions::concordance(o, 0).found);
        }
        EXPECT_EQ(got, c.occurrences) << c.what;
    }
}

TEST_F(Matcher, OccurrencePositionsAreThoseOfFind) {
    const CTermIndex index(*tree, *lexicon);
    const Doc doc(Write("<h styleNum=\"3\">Okoliš</h><p styleNum=\"1\">Danas o zaštiti "
                        "okoliša i okolišu općenito.</p>"),
                  *lexicon);
    const CSuggestions suggestions(index, doc.xml, doc.commands);
    const auto found = suggestions.occurrencesOf(11);
    ASSERT_EQ(found.size(), 2u);
    const CXmlTree::CNode* word = doc.xml.find(3, found[1]->position, Iso("okolišu"), false);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->position, found[1]->position);
    EXPECT_EQ(found[1]->endPosition, found[1]->position + 7);
    EXPECT_TRUE(found[0]->heading);
    const CSuggestions::Concordance c = CSuggestions::concordance(*found[1], 10);
    EXPECT_EQ(Utf8(c.left), "okoliša i ");
    EXPECT_EQ(Utf8(c.found), "okolišu");
    EXPECT_EQ(Utf8(c.right), " općenito.");
    EXPECT_EQ(Utf8(CSuggestions::concordance(*found[1], 3).left), " i ");
    // A UF reference and a non-descriptor name their descriptor; fields name none.
    EXPECT_EQ(index.descriptorOf(1000010), 10);
    EXPECT_EQ(index.descriptorOf(16), 13);
    EXPECT_EQ(index.descriptorOf(1), -1);
    EXPECT_TRUE(suggestions.occurrencesOf(1).empty());
}

TEST_F(Matcher, RankingOrder) {
    const CTermIndex index(*tree, *lexicon);
    struct Case {
        const char* what;
        const char* body;
        std::vector<int32_t> order;
    } cases[] = {
        {"more occurrences first",
         "<p styleNum=\"1\">Cijena. Okoliš, okoliš, okoliš.</p>",
         {11, 15}},
        {"a longer term weighs more", "<p styleNum=\"1\">Okoliš. Cijena energije.</p>", {14, 11}},
        {"ties: the earlier first occurrence",
         "<p styleNum=\"1\">Split. Zagađenje. Hrvatska.</p>",
         {17, 18}},
        {"ties: then the smaller Id", "<p styleNum=\"1\">Rijeka.</p>", {19, 20}},
        {"a heading counts more",
         "<h styleNum=\"3\">Hrvatska</h><p styleNum=\"1\">Split.</p>",
         {18, 17}},
    };
    for (const Case& c : cases) {
        const Doc doc(Write(c.body), *lexicon);
        const CSuggestions suggestions(index, doc.xml, doc.commands);
        std::vector<int32_t> order;
        for (const CSuggestions::Candidate& candidate : suggestions.candidates()) {
            order.push_back(candidate.id);
        }
        EXPECT_EQ(order, c.order) << c.what;
        for (std::size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(suggestions.rank(order[i]), static_cast<int32_t>(i + 1)) << c.what;
        }
    }
}

// Thousands of distinct words are looked up on several threads, each its own share: a word
// first seen early, one in the middle and one at the end keep their own lemmas.
TEST_F(Matcher, ALargeThesaurusMatchesAsASmallOne) {
    for (int32_t id = 1000; id < 9000; ++id) {
        if (id != 4500) {
            tree->Add(id, 3, "pojam" + std::to_string(id));
        }
    }
    tree->Add(4500, 3, "Morsko");
    tree->Add(9000, 3, "mali okoliš");
    tree->BuildHierarchy();
    const CTermIndex index(*tree, *lexicon);
    const Doc doc(Write("<p styleNum=\"1\">Zaštitu okoliša, malog okoliša i POJAM4321. "
                        "Morsko.</p>"),
                  *lexicon);
    const CSuggestions suggestions(index, doc.xml, doc.commands);
    std::string got;
    for (const CSuggestions::Occurrence& o : suggestions.occurrences()) {
        got += (got.empty() ? "" : " ") + std::to_string(o.descriptor) + ":" +
               Utf8(CSuggestions::concordance(o, 0).found);
    }
    EXPECT_EQ(got, "10:Zaštitu okoliša 9000:malog okoliša 4321:POJAM4321 4500:Morsko");
}

} // namespace
