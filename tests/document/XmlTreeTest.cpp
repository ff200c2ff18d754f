/*
 * Parses small XML documents into a CXmlTree and checks the result from several sides: tokens and
 * their positions, nesting, the chain of leaves, searches, and the messages for documents that
 * cannot be read. The tree is constructed with the style commands, because the style of an element
 * decides how positions go on after its text. Parsing also counts words in a dictionary passed
 * along with the document. Helpers turn trees, walks and leaf chains into one-line strings, so
 * that a test can compare a whole structure at once.
 */
#include "document/XmlTree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sys/stat.h>

#include "DocFixture.h"

namespace {

// "text@position" for every node in document order (elements as <name>).
std::string describe(const CXmlTree& tree) {
    std::string out;
    ForEachNode(tree, [&](const CXmlTree::CNode& n, const CXmlTree::CData& d) {
        const std::string text(d.text);
        // Type 0 is an element. A separator prints as itself, so the blank in "Dobar dan" appears
        // as " @5" and leaves two blanks in a row in the expected strings.
        out += (d.type == 0 ? "<" + text + ">" : text) + "@" + std::to_string(n.position) + " ";
    });
    return out;
}

// A run of text is followed by 2 extra positions unless its style is span: Dobar dan! fills 0 to
// 10, so q is at 12 after a p style and at 10 after span. Empty elements add nothing. A reference
// does not break a run: in a&amp;b the & is at 1 and b at 2.
TEST(XmlTree, CountsPositionsWithAndWithoutSpan) {
    const auto dir = workDir();
    struct Case {
        const char* name;
        std::string xml;
        std::string nodes;
    } cases[] = {
        {"block", "<d><p styleNum=\"1\">Dobar dan!</p><q/>" + styles({"p"}) + "</d>",
         "<d>@0 <p>@0 Dobar@0  @5 dan@6 !@9 <q>@12 "},
        {"span", "<d><p styleNum=\"1\">Dobar dan!</p><q/>" + styles({"span"}) + "</d>",
         "<d>@0 <p>@0 Dobar@0  @5 dan@6 !@9 <q>@10 "},
        {"SPAN is a block style here",
         "<d><p styleNum=\"1\">ab</p><q/>" + styles({"SPAN"}) + "</d>", "<d>@0 <p>@0 ab@0 <q>@4 "},
        {"white space between tags", "<d><a/>\n  <b/></d>", "<d>@0 <a>@0 \n@0  @1  @2 <b>@5 "},
        {"styles after the body are ignored",
         "<d>ab<styles><class num=\"1\"><htmlTag>span</htmlTag></class></styles><e>late</e></d>",
         "<d>@0 ab@0 "},
        {"styleNum out of the table", "<d><p styleNum=\"7\">ab</p><q/></d>",
         "<d>@0 <p>@0 ab@0 <q>@4 "},
        {"predefined entities", "<d>a&amp;b&#x10D;</d>", "<d>@0 a@0 &@1 b\xE8@2 "},
    };
    for (const auto& c : cases) {
        OpenDoc doc(writeDoc(dir, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + c.xml));
        EXPECT_EQ(describe(doc.tree), c.nodes) << c.name;
    }
}

// "+name" on entering an element, "-name" on leaving it, a token's text as it is entered.
class WalkRecorder : public CTreeTraversal {
public:
    // Grows with each callback and is not cleared by begin, so a second run would be added to the
    // first; the test makes a new recorder for each document.
    std::string out;

protected:
    void begin() override { out += "["; }
    void enter(const CXmlTree::CData& d) override {
        out += d.type == CXmlTree::element ? "+" + std::string(d.text) + " " : std::string(d.text);
    }
    void leave(const CXmlTree::CData& d) override {
        out += d.type == CXmlTree::element ? "-" + std::string(d.text) + " " : std::string("|");
    }
    void end() override { out += "]"; }
};

std::string leaves(const CXmlTree& tree) {
    std::string out;
    // The chain ends with null. An element without children is a leaf as well and appears by its
    // bare name, as c@3 for an empty c.
    for (const auto* n = tree.firstLeaf(); n; n = tree.nextLeaf(n)) {
        out += std::string(tree.text(n)) + "@" + std::to_string(n->position) + " ";
    }
    return out;
}

// The same tree is seen three ways: nodes in document order, enter and leave calls, and the leaf
// chain. In the second case the style table begins inside b, so ef and gh are dropped, yet b, a
// and d are still left in order and a traversal gets balanced calls.
TEST(XmlTree, KeepsNestingSiblingsAndLeaves) {
    const auto dir = workDir();
    struct Case {
        const char* name;
        std::string xml;
        std::string nodes;
        std::string walk;
        std::string leaves;
    } cases[] = {
        {"nested and empty elements", "<d><a><b>x</b><c/></a>y<e><f><g/></f></e></d>",
         "<d>@0 <a>@0 <b>@0 x@0 <c>@3 y@3 <e>@6 <f>@6 <g>@6 ",
         "[+d +a +b x|-b +c -c -a y|+e +f +g -g -f -e -d ]", "x@0 c@3 y@3 g@6 "},
        {"elements open when the style table begins", "<d><a>ab<b>cd<styles/>ef</b></a>gh</d>",
         "<d>@0 <a>@0 ab@0 <b>@4 cd@4 ", "[+d +a ab|+b cd|-b -a -d ]", "ab@0 cd@4 "},
        {"words and separators of one run", "<d>Dobar dan!</d>", "<d>@0 Dobar@0  @5 dan@6 !@9 ",
         "[+d Dobar| |dan|!|-d ]", "Dobar@0  @5 dan@6 !@9 "},
    };
    for (const auto& c : cases) {
        OpenDoc doc(writeDoc(dir, c.xml));
        EXPECT_EQ(describe(doc.tree), c.nodes) << c.name;
        WalkRecorder walk;
        walk.run(doc.tree, doc.dict);
        EXPECT_EQ(walk.out, c.walk) << c.name;
        EXPECT_EQ(leaves(doc.tree), c.leaves) << c.name;
    }
}

TEST(XmlTree, ASecondDocumentHangsBesideTheFirst) {
    const auto dir = workDir();
    OpenDoc doc(writeDoc(dir, "<d><p>knjiga je</p></d>", "a.xml"));
    // The second root starts again at position 0, so positions are unique within one document but
    // not across the tree. The leaf chain nevertheless runs on from je into the second document.
    doc.tree.parse(writeDoc(dir, "<e>knjiga</e>", "b.xml"), doc.dict);
    EXPECT_EQ(describe(doc.tree), "<d>@0 <p>@0 knjiga@0  @6 je@7 <e>@0 knjiga@0 ");
    EXPECT_EQ(leaves(doc.tree), "knjiga@0  @6 je@7 knjiga@0 ");
    // Searching on from the first document's word comes round to it, not to the second's.
    EXPECT_EQ(doc.tree.findAll(3, "knjiga", false).size(), 1u);
    // Both documents were parsed with the same dictionary, so their occurrences add up.
    EXPECT_EQ(doc.dict.findForm("knjiga")->second.frequency, 2);
}

TEST(XmlTree, WhatWasReadBeforeAFailureStaysWalkable) {
    const auto dir = workDir();
    CDict dict;
    Commands commands;
    CXmlTree tree(commands, smallLexicon());
    // The document breaks off inside c. Text enters the tree when markup ends it, so "cd " is
    // there and the final e is not. Positions are the usual ones: ab takes 0 to 2, two more put b
    // at 4, and "cd " ends at 7, which puts c at 9.
    EXPECT_THROW(tree.parse(writeDoc(dir, "<d><a>ab</a><b>cd <c>e"), dict), CXmlTree::xError);
    EXPECT_EQ(describe(tree), "<d>@0 <a>@0 ab@0 <b>@4 cd@4  @6 <c>@9 ");
    EXPECT_EQ(tree.firstLeaf(), nullptr); // no leaf chain without a whole document
}

TEST(XmlTree, LooksUpAndCountsWords) {
    const auto dir = workDir();
    OpenDoc doc(writeDoc(dir, "<d>Knjiga KNJIGA knjiga je xyzzy <e/></d>"));
    const auto* k = doc.dict.findForm("knjiga");
    ASSERT_NE(k, nullptr);
    // Knjiga, KNJIGA and knjiga are counted under one lower-case form, the spelling findForm is
    // asked for.
    EXPECT_EQ(k->second.frequency, 3);
    EXPECT_EQ(k->second.lemmaRefs.size(), 3u);
    std::vector<int> types;
    for (const auto* n = doc.tree.firstLeaf(); n; n = doc.tree.nextLeaf(n)) {
        // In the list below 1 is a known word, 2 a separator, 3 an unknown word and 0 an element.
        // je gets 3 like xyzzy, because two-byte words are not looked up as known.
        types.push_back(doc.tree.type(n));
    }
    // the empty element is a leaf too
    EXPECT_EQ(types, (std::vector<int>{1, 2, 1, 2, 1, 2, 3, 2, 3, 2, 0}));
    // Counts different forms, not occurrences: the three spellings of knjiga make one.
    EXPECT_EQ(doc.dict.countKnownForms(), 1);
}

TEST(XmlTree, FindsWordsFromAPosition) {
    const auto dir = workDir();
    OpenDoc doc(writeDoc(dir, "<d><p>Knjiga je tu.</p><p>KNJIGA <b>knjiga</b></p>"
                              "<p>Kuće i kuća, pišem je</p></d>"));
    // Gives the word found with its position, or "null", so that a search without a result can be
    // compared like the others instead of being dereferenced.
    auto at = [&](int mode, int from, const std::string& text, bool cs) {
        const auto* n = doc.tree.find(mode, from, text, cs);
        return n ? std::string(doc.tree.text(n)) + "@" + std::to_string(n->position)
                 : std::string("null");
    };
    // Knjiga@0 ... "tu."@10..13 +2; <p>@15 KNJIGA@15 space@21 +2; <b>@24 knjiga@24 +2;
    // <p>@32 Kuće@32 i@37 kuća@39 pišem@45 je@51
    EXPECT_EQ(at(3, 0, "knjiga", false), "Knjiga@0");
    EXPECT_EQ(at(3, 1, "knjiga", false), "KNJIGA@15");
    EXPECT_EQ(at(3, 15, "knjiga", false), "KNJIGA@15"); // a word at the start is still found
    EXPECT_EQ(at(3, 21, "knjiga", false), "knjiga@24");
    // From the end of the last word of its element: moves on instead of finding it again.
    EXPECT_EQ(at(3, 30, "knjiga", false), "null");
    EXPECT_EQ(at(3, 0, "Knjiga", true), "Knjiga@0");
    // The other two occurrences differ in case, and the search does not come back to the one at 0.
    EXPECT_EQ(at(3, 1, "Knjiga", true), "null");
    EXPECT_EQ(at(3, 0, "je", false), "null"); // two-byte words are never known
    EXPECT_EQ(at(1, 0, iso("kuća"), false), iso("Kuće") + "@32");
    // Kuće starts at 32, before the start position 33, so the search goes on to the next word of
    // the same lemma.
    EXPECT_EQ(at(2, 33, iso("kuće"), false), iso("kuća") + "@39"); // kuć{a|e} stands for it
    EXPECT_EQ(at(2, 0, iso("kuć{a|e}"), false), iso("Kuće") + "@32");
    // Mode 2 widens the search to the lexicon pattern that joins pisati and pisanje, so pišem
    // answers to pisanje. Mode 1 keeps to the single lemma given and finds nothing.
    EXPECT_EQ(at(2, 0, "pisanje", false), iso("pišem") + "@45");
    EXPECT_EQ(at(1, 0, "pisanje", false), "null");
}

// What "find next" visits, one search after another from the end of the word found before.
std::vector<const CXmlTree::CNode*> findRepeatedly(const CXmlTree& tree, int mode,
                                                   const std::string& text, bool cs) {
    std::vector<const CXmlTree::CNode*> found;
    int32_t from = 0;
    while (const auto* n = tree.find(mode, from, text, cs)) {
        // A search can come round to a word found before instead of returning null. Positions must
        // rise from one hit to the next, so the first that does not ends the loop; without this
        // check it could run for ever. The test for an empty list comes first because back() needs
        // an element.
        if (!found.empty() && n->position <= found.back()->position) {
            break;
        }
        found.push_back(n);
        // Bytes and positions agree because the tree's text has one byte per letter. After Knjiga
        // at 0 the next search starts at 6, just behind the word, and cannot return it at once.
        from = n->position + static_cast<int32_t>(tree.text(n).size());
    }
    return found;
}

TEST(XmlTree, FindAllVisitsWhatRepeatedSearchesVisit) {
    const auto dir = workDir();
    // Mixes empty elements, nested ones, a block and a span style, and text directly under the
    // root, the places where stepping from one run of text to the next could go astray.
    const std::string handMade =
        writeDoc(dir,
                 "<d><a/><p styleNum=\"1\">Knjiga je tu.</p><e/><p styleNum=\"2\">KNJIGA <b>knjiga"
                 "</b><b/>knjiga</p><p>Kuće i kuća, kuću, pišem je</p>knjiga" +
                     styles({"p", "span"}) + "</d>",
                 "hand.xml");
    const std::string sample =
        std::string(LUMO_TEST_DATA_DIR) + "/../data/documents/izvjesce-o-regijama.xml";
    struct Search {
        int mode;
        std::string text;
        bool cs;
    } searches[] = {
        {3, "knjiga", false},    {3, "Knjiga", true},     {3, "zakon", false},
        {3, "vlada", false},     {1, iso("kuća"), false}, {2, iso("kuć{a|e}"), false},
        {2, "vlad{a|e}", false}, {2, "Hrvatska", false},  {2, "godina", false},
        {3, "nema", false},
    };
    for (const std::string& path : {handMade, sample}) {
        OpenDoc doc(path);
        std::size_t total = 0;
        for (const Search& s : searches) {
            // The lists hold node pointers, so findAll must give the very same nodes in the same
            // order, not just equal words.
            const auto expected = findRepeatedly(doc.tree, s.mode, s.text, s.cs);
            EXPECT_EQ(doc.tree.findAll(s.mode, s.text, s.cs), expected) << path << " " << s.text;
            total += expected.size();
        }
        // Two empty lists compare equal, so without this sum a search that found nothing in either
        // way would pass unnoticed.
        EXPECT_GT(total, 10u) << path; // the searches find something to compare
    }
}

TEST(XmlTree, EmptyRootFindsNothing) {
    const auto dir = workDir();
    OpenDoc doc(writeDoc(dir, "<d/>"));
    // An assertion, because the next line passes the root on. A root without content exists as a
    // node but has no children, and is its own first leaf.
    ASSERT_NE(doc.tree.top(), nullptr);
    EXPECT_EQ(doc.tree.firstChild(doc.tree.top()), nullptr);
    EXPECT_EQ(doc.tree.find(3, 0, "knjiga", false), nullptr);
    EXPECT_TRUE(doc.tree.findAll(3, "knjiga", false).empty());
    EXPECT_EQ(doc.tree.firstLeaf(), doc.tree.top());
}

TEST(XmlTree, RejectsUnreadableDocuments) {
    const auto dir = workDir();
    // The external entity case points at this file. Its word must not reach the dictionary, which
    // would show that the parser had loaded the entity.
    const std::string secret = writeDoc(dir, "<s>TAJNA</s>", "secret.xml");
    struct Case {
        const char* name;
        std::string xml;
        // Only the start of the message is compared, so a cause may stop early. That is how "nije
        // ispravan XML" covers cases whose further wording does not matter, such as the entities
        // that expand to tens of thousands of characters.
        const char* cause; // in the message, after "Dokument se ne može pročitati: "
    } cases[] = {
        {"not well-formed", "<d><p>text</d>", "nije ispravan XML (redak 1: "},
        {"empty file", "", "nije ispravan XML"},
        {"styleNum not an integer", "<d><p styleNum=\"x1\">a</p></d>",
         "styleNum \"x1\" nije cijeli broj."},
        {"styleNum with trailing text", "<d><p styleNum=\"1a\">a</p></d>",
         "styleNum \"1a\" nije cijeli broj."},
        {"styleNum empty", "<d><p styleNum=\"\">a</p></d>", "styleNum \"\" nije cijeli broj."},
        {"styleNum long", "<d><p styleNum=\"" + std::string(100, '7') + "\">a</p></d>",
         "styleNum \"7777777777777777777777777777777777777777...\" nije"},
        {"external entity", "<!DOCTYPE d [<!ENTITY x SYSTEM \"file://" + secret + "\">]><d>&x;</d>",
         "nije ispravan XML"},
        {"entity bomb",
         "<!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY e \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
         "<d>&e;&e;&e;&e;&e;&e;</d>",
         "nije ispravan XML"},
        // The common causes in Croatian, with their line; the rarer in libxml2's words.
        {"content after the end", "<d><p>a</p></d>\n<d/>",
         "nije ispravan XML (redak 2: iza kraja dokumenta ima još sadržaja)."},
        {"tags that do not match", "<d>\n<p>a</d>",
         "nije ispravan XML (redak 2: završna oznaka </d> ne odgovara početnoj <p>)."},
        {"a bare <", "<d>a < b</d>",
         "nije ispravan XML (redak 1: nedostaje ime oznake ili entiteta (znakovi '<' i '&' u "
         "tekstu pišu se &lt; i &amp;))."},
        {"undeclared entity", "<d>&nbsp;</d>",
         "nije ispravan XML (redak 1: entitet &nbsp; nije definiran)."},
        {"a bare &", "<d>a &b c</d>",
         "nije ispravan XML (redak 1: entitetu nedostaje ';' (znak '&' u tekstu piše se &amp;))."},
        {"not UTF-8 as declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><d>\xE8</d>",
         "nije ispravan XML (redak 1: znak koji XML ne dopušta, ili tekst koji nije u kodnoj "
         "stranici dokumenta)."},
        {"a control character", "<d>\x01</d>",
         "nije ispravan XML (redak 1: znak koji XML ne dopušta, ili tekst koji nije u kodnoj "
         "stranici dokumenta)."},
        {"attribute twice", "<d><p a=\"1\" a=\"2\">x</p></d>",
         "nije ispravan XML (redak 1: atribut a naveden je dvaput)."},
        {"attribute without quotes", "<d><p a=1>x</p></d>",
         "nije ispravan XML (redak 1: početna oznaka <p> nije zatvorena znakom '>')."},
        {"declaration not at the start", "<d>x</d><?xml version=\"1.0\"?>",
         "nije ispravan XML (redak 1: XML deklaracija smije stajati samo na početku dokumenta)."},
        {"a rarer fault, in libxml2's words", "<d><!-- a -- b --></d>",
         "nije ispravan XML (redak 1: Double hyphen within comment)."},
    };
    for (const auto& c : cases) {
        const std::string path = writeDoc(dir, c.xml);
        // Built outside the try block from the same broken document, so reading the styles must
        // not throw; the error has to come from parse.
        Commands commands(path);
        CXmlTree tree(commands, smallLexicon());
        CDict dict;
        try {
            tree.parse(path, dict);
            ADD_FAILURE() << c.name << ": read";
        } catch (const CXmlTree::xError& e) {
            // Position 0 means that the message starts with the text. Another place, or npos when
            // it is missing, fails the case.
            EXPECT_EQ(std::string(e.what()).find(std::string("Dokument se ne može pročitati: ") +
                                                 c.cause),
                      0u)
                << c.name << ": " << e.what();
        }
        // Asked for in lower case, the form under which words are stored, although the file spells
        // it in capitals.
        EXPECT_EQ(dict.findForm("tajna"), nullptr) << c.name;
    }
}

// A file that cannot be opened says the system's cause: in Croatian for the window, as the
// system put it for the command line.
TEST(XmlTree, AFileThatCannotBeOpenedSaysWhy) {
    const auto dir = workDir();
    const std::string pipe = (dir / "pipe.xml").string();
    // mkfifo fails when the name is taken, so a pipe left from an earlier run has to go first.
    // Removing a name that does not exist is not an error.
    std::filesystem::remove(pipe);
    // Opening a pipe for reading normally waits for a writer, and there is none here. Both
    // Commands and parse get this path, so they must turn it down without waiting, or the test
    // would hang.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* reason;
        const char* croatian;
    } cases[] = {
        {(dir / "absent.xml").string(), "No such file or directory", "Datoteka ne postoji."},
        {pipe, "not a regular file", "To nije obična datoteka."},
        {dir.string(), "Is a directory", "Na tom je mjestu mapa, a ne datoteka."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Commands none(c.path);
        CXmlTree tree(none, smallLexicon());
        CDict dict;
        try {
            tree.parse(c.path, dict);
            ADD_FAILURE() << "read";
        } catch (const CXmlTree::xNotOpened& e) {
            EXPECT_EQ(e.reason(), c.reason);
            EXPECT_EQ(e.what(), std::string("Dokument se ne može pročitati. ") + c.croatian);
        }
    }
}

TEST(XmlTree, StyleNumAcceptsSignedIntegers) {
    const auto dir = workDir();
    OpenDoc doc(writeDoc(dir, "<d><p styleNum=\"-3\">a</p><p styleNum=\"+1\">b</p></d>"));
    const CXmlTree& tree = doc.tree;
    // The number is kept as written in the document, sign included, even though -3 names no style.
    EXPECT_EQ(tree.data(tree.firstChild(tree.top())).styleNum, -3);
    EXPECT_EQ(tree.data(tree.nextSibling(tree.firstChild(tree.top()))).styleNum, 1);
}

// The ends of the int32 range name no style, and nothing overflows on the way.
TEST(XmlTree, StyleNumAtTheLimitsNamesNoStyle) {
    const auto dir = workDir();
    OpenDoc doc(writeDoc(dir, "<d><p styleNum=\"-2147483648\">a</p><p styleNum=\"2147483647\">"
                              "b</p></d>"));
    const CXmlTree& tree = doc.tree;
    // Both limits are stored exactly, neither clamped nor wrapped. Getting here also means that
    // parse took them through the style lookup that decides the positions after each text.
    EXPECT_EQ(tree.data(tree.firstChild(tree.top())).styleNum, INT32_MIN);
    EXPECT_EQ(tree.data(tree.nextSibling(tree.firstChild(tree.top()))).styleNum, INT32_MAX);
}

} // namespace
