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

// Checks matching, evidence and ranking on a thesaurus built node by node, where Load does nothing
// and Add supplies the content. The fixture compiles a small lexicon, fills the tree and builds
// its hierarchy; a test then makes a CTermIndex from tree and lexicon, parses a generated XML
// document, and joins the two in CSuggestions. The tree's language has to be set before the index
// is made from it. Source strings are UTF-8 while the matcher returns ISO-8859-2, so results are
// converted before they are compared.
class HandTree : public CEurovocTree {
public:
    void Load(const std::string&, const ProgressFunction&, int32_t) override {}
    // Slot 0 of term and uf holds Croatian, slot 1 English. The returned reference serves to set
    // uf, vidi or prednaslov in the same statement; a later push_back may move the nodes.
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

// One line per reading: form, lemma, tag. A form on several lines has several readings, which many
// cases depend on: "luka" belongs to luka, luk and the name Luka, "mora" to more and morati,
// "voda" to voda and vod. Words left out, such as Split, Hrvatska and očuvanje, are unknown to the
// lexicon and can match only as written, so adding a line here can change the expected results of
// a case that uses the word.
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
                               "brodovi\tbrod\tn\n"
                               "luka\tluka\tn\n"
                               "luka\tluk\tn\n"
                               "luka\tLuka\tnp\n"
                               "luke\tluka\tn\n"
                               "luk\tluk\tn\n"
                               "putnička\tputnički\tadj\n"
                               "rijeka\tRijeka\tnp\n"
                               "mora\tmore\tn\n"
                               "mora\tmorati\tv\n"
                               "biti\tbiti\tv\n"
                               "je\tbiti\tv\n"
                               "da\tda\tc\n"
                               "voda\tvoda\tn\n"
                               "voda\tvod\tn\n"
                               "vodom\tvoda\tn\n"
                               "birač\tbirač\tn\n"
                               "birača\tbirač\tn\n"
                               "birači\tbirač\tn\n"
                               "kuna\tkuna\tn\n"
                               "stopa\tstopa\tn\n"
                               "nezaposlenost\tnezaposlenost\tn\n"
                               "nezaposlenosti\tnezaposlenost\tn\n"
                               "mladih\tmlad\tadj\n";

class Matcher : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testDir();
        std::ofstream(dir / "lexicon.tsv", std::ios::binary) << lexiconTsv;
        // The stream above is a temporary, closed at the end of its statement, so the text is
        // complete on disk before it is read here.
        BuildLexicon((dir / "lexicon.tsv").string(), (dir / "lexicon.bin.gz").string(), {});
        lexicon = std::make_unique<CPopuni>((dir / "lexicon.bin.gz").string().c_str(), nullptr);

        tree = std::make_unique<HandTree>();
        // Levels 1 and 2 are the fields and microthesauri, which yield no candidates; 3 and above
        // are descriptors, and 0 marks a record that leads to a descriptor through vidi.
        tree->Add(1, 1, "OKOLIŠ", "ENVIRONMENT");
        tree->Add(2, 2, "energija", "energy");
        tree->Add(10, 3, "zaštita okoliša", "environmental protection").uf[0] = {
            "očuvanje okoliša"};
        // Also the second word of 10, so "zaštita okoliša" tests that the longer term hides the
        // shorter one.
        tree->Add(11, 3, "okoliš", "environment");
        tree->Add(12, 4, "škola, osnovna", "primary school");
        // The comma marks an inverted term: both "osnovna škola" and "škola, osnovna" have to
        // match it.
        tree->Add(13, 4, "onečišćenje, morsko (brodovi)", "marine pollution (ships)");
        // The word in parentheses is a qualifier. It is not part of the matched words but has to
        // occur, in some form, in the same paragraph.
        tree->Add(14, 3, "cijena energije", "energy price");
        tree->Add(15, 3, "cijena", "price");
        tree->Add(16, 0, "zagađenje mora").vidi = 13;
        // "Zagađenje mora" in a text is reported as 13, not as 16.
        tree->Add(17, 5, "Split").prednaslov = 18;
        // Refers to 18 before that node is added, which works because the hierarchy is built after
        // the last Add.
        tree->Add(18, 4, "Hrvatska");
        tree->Add(19, 3, "rijeka", "river");
        // The same word is the own term of 19 and a UF entry of 20, so one span gives two
        // occurrences.
        tree->Add(20, 3, "vodotok").uf[0] = {"rijeka"};
        tree->Add(21, 3, "Mali", "Mali");
        tree->Add(22, 3, "more", "sea");
        tree->Add(23, 3, "BIT", "BIT").uf[0] = {"SA"};
        tree->Add(30, 3, "luka", "work");
        // The English terms of 30, 31 and 32 do not translate the Croatian ones; they serve the
        // English cases on names, plurals, spelling and function words.
        tree->Add(31, 3, "luka (putnička)", "patents licence");
        tree->Add(32, 3, "kuna", "inheritance").uf[1] = {"will"};
        tree->Add(34, 3, "voda");
        tree->Add(35, 3, "zaštita voda");
        // Shares "nezaposlenost" with 37, so in "stopa nezaposlenosti mladih" two terms of two
        // words compete for the middle word.
        tree->Add(36, 3, "nezaposlenost").uf[0] = {"stopa nezaposlenosti"};
        tree->Add(37, 3, "nezaposlenost mladih").uf[0] = {"besposlica"};
        // An empty term: 38 can be reached solely through the record 39.
        tree->Add(38, 3, "");
        tree->Add(39, 0, "qqqa").vidi = 38;
        // A singular UF here and the plural of the same word in 42 show whether a number
        // difference is respected.
        tree->Add(41, 3, "biračko tijelo").uf[0] = {"birač"};
        tree->Add(42, 3, "izlaznost birača").uf[0] = {"birači"};
        tree->Add(40, 3, "međunarodno privatno pravo", "private international law").uf[1] = {
            "applicable law", "conflict of laws"};
        // Has to follow the last Add; a test that adds more nodes calls it again.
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

    // Parses in the constructor, so a Doc is complete once it exists. It keeps the commands and
    // the tree together, as CSuggestions is built from both.
    struct Doc {
        Doc(const std::string& path, const CPopuni& lexicon)
            : commands(path), xml(commands, lexicon) {
            xml.parse(path, dict);
        }
        CDict dict;
        // Declared before xml because members are initialised in declaration order and the
        // constructor of xml takes commands.
        Commands commands;
        CXmlTree xml;
    };

    // The occurrences of the thesaurus in `body`, "descriptor:found" in document order.
    std::string Found(int32_t language, const std::string& body) const;

    fs::path dir;
    std::unique_ptr<CPopuni> lexicon;
    std::unique_ptr<HandTree> tree;
};

// The converter is created on the first call and reused by later ones.
std::string Utf8(const std::string& iso) {
    static CStringUtils::CStringConverter toUtf8("ISO-8859-2", "UTF-8");
    return toUtf8.Convert(iso);
}

// For words handed to the document tree, which is searched in ISO-8859-2.
std::string Iso(const std::string& utf8) {
    static CStringUtils::CStringConverter toIso("UTF-8", "ISO-8859-2");
    return toIso.Convert(utf8);
}

// A document and the occurrences it should give.
struct OccurrenceCase {
    const char* what;
    // 0 is Croatian and 1 English, the same index as in term and uf.
    int32_t language;
    const char* body;
    const char* occurrences; // descriptor:found in document order
};

// Builds index, document and suggestions anew for each call, so cases do not affect one another
// except through tree->language, which stays set. The method can be const because it changes the
// tree behind the pointer.
std::string Matcher::Found(int32_t language, const std::string& body) const {
    tree->language = language;
    const CTermIndex index(*tree, *lexicon);
    const Doc doc(Write(body), *lexicon);
    const CSuggestions suggestions(index, doc.xml, doc.commands);
    std::string got;
    for (const CSuggestions::Occurrence& o : suggestions.occurrences()) {
        // A width of 0 asks for no context, as the matched words alone are compared. Two hits come
        // out as "14:Cijena energije 15:cijene".
        got += (got.empty() ? "" : " ") + std::to_string(o.descriptor) + ":" +
               Utf8(CSuggestions::concordance(o, 0).found);
    }
    return got;
}

TEST_F(Matcher, OccurrencesOfSmallDocuments) {
    // In "Cijena energije raste, cijene padaju." descriptor 14 takes the first two words, so 15 is
    // not reported inside them but is for the later "cijene". "Morskog onečišćenja" fails in its
    // paragraph for lack of a form of "brod"; the next paragraph has "brodova" and matches.
    // "Splitu" is no hit, since without a lexicon entry nothing ties it to "Split". "Hrvatska
    // Split" gives 18 and 17 apart, although 18 is the prednaslov of 17.
    const OccurrenceCase cases[] = {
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
    for (const OccurrenceCase& c : cases) {
        EXPECT_EQ(Found(c.language, c.body), c.occurrences) << c.what;
    }
}

// What a word of the document can mean, and where a run of words ends.
TEST_F(Matcher, ReadingsOfTheDocumentsWords) {
    // "Mora" counts for 22 once: before "biti" and before "da" it is read as the verb. In "Stopa
    // nezaposlenosti mladih" the own term of 37 beats the UF of 36, although the UF starts a word
    // earlier. In "Zaštita okoliša i voda" descriptor 35 spans all four words and the shorter 10
    // and 34 inside it are still reported, unlike in a plain overlap; "vodom" is not how the term
    // writes the word, so there 35 is missing. "Birača" is reached from the singular UF of 41,
    // while the plural UF of 42 needs "Birači".
    const OccurrenceCase cases[] = {
        {"a term word means itself: luka is not luk", 0,
         "<p styleNum=\"1\">Kupio je luk. Luke su pune.</p>", "30:Luke"},
        {"a qualified term where its qualifier is in the paragraph", 0,
         "<p styleNum=\"1\">Putnička luka u Splitu.</p>", "30:luka 31:luka"},
        {"a capitalised word inside a sentence with a name's reading is a name", 0,
         "<p styleNum=\"1\">Grad Rijeka i rijeka Sava.</p>", "19:rijeka 20:rijeka"},
        {"a verb before an infinitive or da", 0,
         "<p styleNum=\"1\">Vlada mora biti jasna. Mora je puno; mora da je tako.</p>", "22:Mora"},
        {"commas, dashes, slashes and quotation marks end a run", 0,
         "<p styleNum=\"1\">Troškove zaštite, voda i struje. Zaštita -- voda. Zaštita / voda. "
         "Zaštita \"voda\". Zaštita voda.</p>",
         "34:voda 34:voda 34:voda 34:voda 35:Zaštita voda"},
        {"a descriptor's own term before a UF of as many words", 0,
         "<p styleNum=\"1\">Stopa nezaposlenosti mladih raste.</p>", "37:nezaposlenosti mladih"},
        {"a paragraph in capitals is no row of abbreviations", 0,
         "<p styleNum=\"1\">ZAŠTITA OKOLIŠA I BIT STVARI SU VAŽNI.</p>", "10:ZAŠTITA OKOLIŠA"},
        {"a head word governs the modifier after i or ili, written as the term writes it", 0,
         "<p styleNum=\"1\">Zaštita okoliša i voda. Zaštiti okoliša ili voda. Zaštita okoliša i "
         "vodom.</p>",
         "10:Zaštita okoliša 35:Zaštita okoliša i voda 34:voda 10:Zaštiti okoliša 35:Zaštiti "
         "okoliša ili voda 34:voda 10:Zaštita okoliša 34:vodom"},
        {"one form is no singular UF of one descriptor and a plural one of another", 0,
         "<p styleNum=\"1\">Birača je malo. Birači su tu.</p>", "41:Birača 41:Birači 42:Birači"},
        {"English plural and spelling variants", 1, "<p styleNum=\"1\">patent licenses</p>",
         "31:patent licenses"},
        {"English function words are no one-word occurrence", 1,
         "<p styleNum=\"1\">You will read the will.</p>", ""},
        {"a capitalised word the document never writes small is a name", 1,
         "<p styleNum=\"1\">Subject to the Work and Derivative Works.</p>", ""},
        {"one it also writes small is weak evidence, but evidence", 1,
         "<p styleNum=\"1\">Subject to the Work or any work.</p>", "30:Work 30:work"},
    };
    for (const OccurrenceCase& c : cases) {
        EXPECT_EQ(Found(c.language, c.body), c.occurrences) << c.what;
    }
}

// How each occurrence matched, as the explanation shows it.
TEST_F(Matcher, EvidenceOfEachOccurrence) {
    // gtest makes a new fixture for each test, so the language is the tree's initial one here,
    // whatever other tests have set.
    const CTermIndex index(*tree, *lexicon);
    const Doc doc(Write("<p styleNum=\"1\">Očuvanje okoliša i zaštitu okoliša. Voda. Plaća "
                        "deset tisuća kuna.</p><p styleNum=\"1\">Besposlica.</p><p "
                        "styleNum=\"1\">Besposlica mladih je velika.</p>"),
                  *lexicon);
    const CSuggestions suggestions(index, doc.xml, doc.commands);
    // Two different terms led to descriptor 10, its UF entry and its own term, with one occurrence
    // each. The first member of a pair is the term's position in index.terms().
    const CSuggestions::Evidence protection = suggestions.evidence(index, 10);
    ASSERT_EQ(protection.terms.size(), 2u);
    EXPECT_EQ(index.terms()[static_cast<std::size_t>(protection.terms[0].first)].kind,
              CTermIndex::uf);
    EXPECT_EQ(index.termText(protection.terms[0].first), "očuvanje okoliša");
    EXPECT_EQ(index.terms()[static_cast<std::size_t>(protection.terms[1].first)].kind,
              CTermIndex::own);
    EXPECT_EQ(protection.exact, 1); // "Očuvanje okoliša" as written, letter case aside
    EXPECT_EQ(protection.lemma, 1); // "zaštitu okoliša" through the lemma
    // "Voda" is written like the term, hence exact, and still ambiguous because the lexicon also
    // gives it the lemma vod. The two flags are independent.
    const auto water = suggestions.occurrencesOf(34);
    ASSERT_EQ(water.size(), 1u);
    EXPECT_TRUE(water[0]->ambiguous);
    EXPECT_TRUE(water[0]->exact);
    // The number words before "kuna" make it an amount. It has one lemma, so it is not ambiguous.
    const auto money = suggestions.occurrencesOf(32);
    ASSERT_EQ(money.size(), 1u);
    EXPECT_TRUE(money[0]->amount);
    EXPECT_FALSE(money[0]->ambiguous);
    // A one-word UF of a descriptor of two words, with no word of it in the paragraph and
    // with one.
    const auto idle = suggestions.occurrencesOf(37);
    ASSERT_EQ(idle.size(), 2u);
    EXPECT_TRUE(idle[0]->alone);
    EXPECT_FALSE(idle[1]->alone);
    EXPECT_LT(idle[0]->weight, idle[1]->weight);
    // A descriptor found only through a non-descriptor names itself.
    EXPECT_EQ(index.descriptorOf(38), 38);
    EXPECT_EQ(index.descriptorOf(39), 38);
}

// Evidence that counts, but weighs less and is marked so: "descriptor:marks" per occurrence.
TEST_F(Matcher, WeakEvidenceIsMarked) {
    // "Source price" at the start of a sentence stays unmarked, as its capital proves nothing
    // there; after "The" it does, and "price" is marked as part of a name. "Applicable law" shares
    // the word "law" with "private international law" and is marked alone until "international"
    // stands in the same paragraph.
    const OccurrenceCase cases[] = {
        {"a word joined by a hyphen is part of a compound", 1,
         "<p styleNum=\"1\">A price-free offer at a price.</p>", "15:compound 15:-"},
        {"in English a word after a capitalised one inside a sentence heads a name", 1,
         "<p styleNum=\"1\">Source price. The Source price and the German price.</p>",
         "15:- 15:name 15:-"},
        {"not so in Croatian", 0, "<p styleNum=\"1\">Tu je Zagrebačka cijena.</p>", "15:-"},
        {"an English UF keeping the term's head needs another word of the term near", 1,
         "<p styleNum=\"1\">Unless required by applicable law.</p><p styleNum=\"1\">The "
         "applicable law is international.</p><p styleNum=\"1\">A conflict of laws.</p>",
         "40:alone 40:- 40:-"},
        {"a Croatian UF of several words is a synonym on its own", 0,
         "<p styleNum=\"1\">Očuvanje okoliša.</p>", "10:-"},
    };
    for (const OccurrenceCase& c : cases) {
        tree->language = c.language;
        const CTermIndex index(*tree, *lexicon);
        const Doc doc(Write(c.body), *lexicon);
        const CSuggestions suggestions(index, doc.xml, doc.commands);
        std::string got;
        for (const CSuggestions::Occurrence& o : suggestions.occurrences()) {
            // The marks are joined without a separator in the order alone, name, compound; "-"
            // stands for none. An occurrence with two of them would read "namecompound".
            std::string marks = o.alone ? "alone" : "";
            marks += o.name ? "name" : "";
            marks += o.compound ? "compound" : "";
            got += (got.empty() ? "" : " ") + std::to_string(o.descriptor) + ":" +
                   (marks.empty() ? "-" : marks);
            // A mark has to lower the weight below that of the matched term. For unmarked
            // occurrences the weight is not checked.
            if (!marks.empty()) {
                EXPECT_LT(o.weight, index.terms()[static_cast<std::size_t>(o.term)].weight)
                    << c.what;
            }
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
    // Two hits, the heading and "okolišu". The "okoliša" between them belongs to "zaštiti
    // okoliša", which goes to descriptor 10.
    const auto found = suggestions.occurrencesOf(11);
    ASSERT_EQ(found.size(), 2u);
    // Searching for the word from the reported position has to end at that very position, so a
    // caller can go from an occurrence to its node in the document.
    const CXmlTree::CNode* word = doc.xml.find(3, found[1]->position, Iso("okolišu"), false);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->position, found[1]->position);
    // The end is one past the last character. "okolišu" is 7 bytes in ISO-8859-2 but 8 in UTF-8,
    // so positions count the former.
    EXPECT_EQ(found[1]->endPosition, found[1]->position + 7);
    EXPECT_TRUE(found[0]->heading);
    // The width limits each side separately: "okoliša i " and " općenito." are 10 characters each,
    // and a cut may fall inside a sentence or next to a word.
    const CSuggestions::Concordance c = CSuggestions::concordance(*found[1], 10);
    EXPECT_EQ(Utf8(c.left), "okoliša i ");
    EXPECT_EQ(Utf8(c.found), "okolišu");
    EXPECT_EQ(Utf8(c.right), " općenito.");
    EXPECT_EQ(Utf8(CSuggestions::concordance(*found[1], 3).left), " i ");
    // A UF reference and a non-descriptor name their descriptor; fields name none.
    EXPECT_EQ(index.descriptorOf(1000010), 10);
    EXPECT_EQ(index.descriptorOf(16), 13);
    // -1 stands for no descriptor, here for a field.
    EXPECT_EQ(index.descriptorOf(1), -1);
    EXPECT_TRUE(suggestions.occurrencesOf(1).empty());
}

TEST_F(Matcher, RankingOrder) {
    // One index serves all the cases, as only the document changes.
    const CTermIndex index(*tree, *lexicon);
    // Pairs of cases set two effects against each other. One "Cijena energije" goes before one
    // "Okoliš", since a longer term weighs more, but nine of the latter go before two of the
    // former. "Voda" comes first in its text and still ranks after "Cijena" because it is
    // ambiguous; likewise three mentions of "kuna", two of them amounts, rank below a single
    // "Cijena".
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
        {"a form of several lemmas weighs less", "<p styleNum=\"1\">Voda. Cijena.</p>", {15, 34}},
        {"an amount weighs less",
         "<p styleNum=\"1\">Kuna za 100 kuna i 200 kuna. Cijena.</p>",
         {15, 32}},
        {"nine mentions of a word before two of a two-word term",
         "<p styleNum=\"1\">Okoliš. Okoliš. Okoliš. Okoliš. Okoliš. Okoliš. Okoliš. Okoliš. "
         "Okoliš. Cijena energije. Cijena energije.</p>",
         {11, 14}},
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
            // Ranks start at 1 and have to agree with the order of candidates().
            EXPECT_EQ(suggestions.rank(order[i]), static_cast<int32_t>(i + 1)) << c.what;
        }
    }
}

// Thousands of distinct words are looked up on several threads, each its own share: a word
// first seen early, one in the middle and one at the end keep their own lemmas.
TEST_F(Matcher, ALargeThesaurusMatchesAsASmallOne) {
    for (int32_t id = 1000; id < 9000; ++id) {
        // Id 4500 is left free for a word the lexicon knows; the other generated terms are unknown
        // to it and match as written.
        if (id != 4500) {
            tree->Add(id, 3, "pojam" + std::to_string(id));
        }
    }
    tree->Add(4500, 3, "Morsko");
    tree->Add(9000, 3, "mali okoliš");
    // SetUp has already built the hierarchy once, before these nodes existed.
    tree->BuildHierarchy();
    // "malog okoliša" has to reach 9000 through the lemmas mali and okoliš and, as the longer
    // term, hide 11. "POJAM4321" matches its unknown term with letter case aside.
    EXPECT_EQ(Found(0, "<p styleNum=\"1\">Zaštitu okoliša, malog okoliša i POJAM4321. Morsko.</p>"),
              "10:Zaštitu okoliša 9000:malog okoliša 4321:POJAM4321 4500:Morsko");
}

} // namespace
