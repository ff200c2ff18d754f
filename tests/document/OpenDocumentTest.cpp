#include "document/OpenDocument.h"

#include <gtest/gtest.h>

#include "DocFixture.h"

namespace {

TEST(OpenDocument, ReadsTheDocumentWithItsStylesDictionaryAndWriter) {
    const auto dir = workDir();
    const std::string path =
        writeDoc(dir, "<d><p styleNum=\"1\">Kuće i knjiga</p>" + styles({"p"}) + "</d>");
    const auto rtf = dir / "out.rtf";
    auto doc = COpenDocument::open(path, smallLexicon(), rtf.string());
    EXPECT_EQ(doc->commands().count(), 1);
    ASSERT_NE(doc->dict().findForm(iso("kuće")), nullptr);
    EXPECT_EQ(doc->dict().countKnownForms(), 2);
    const auto* found = doc->tree().find(2, 0, iso("kuć{a|e}"), false);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->data->text, iso("Kuće"));
    // The writer works on this document's tree, styles and dictionary.
    doc->writer().lemmaToHighlight = iso("kuć{a|e}");
    doc->writer().highlightLemma = true;
    doc->render();
    EXPECT_TRUE(std::filesystem::exists(rtf));
    EXPECT_NE(doc->writer().rtf().find("\\par\\li200\\ri200\\sb200\\sa100\\fs10 \\highlight2 Ku"),
              std::string::npos)
        << doc->writer().rtf();
    EXPECT_EQ(doc->writer().viewOffsetOf(found), 1);
}

// One element with many attributes, written "a0="" a1="" ..."
std::string ManyAttributes(int count) {
    std::string tag = "<p";
    for (int i = 0; i < count; ++i) {
        tag += " a" + std::to_string(i) + "=\"\"";
    }
    return tag + ">Knjiga</p>";
}

// A style table nested or long beyond what libxml2 builds a tree of; the document type
// declaration sends it to the tree reader.
std::string StyleTableBeyondTheTree(bool deep) {
    std::string value = "p";
    if (deep) {
        for (int i = 0; i < 300; ++i) {
            value = "<e>" + value + "</e>";
        }
    } else {
        value += std::string((std::size_t{10} << 20) + 10, ' ');
    }
    return "<!DOCTYPE d><d><p styleNum=\"1\">Knjiga</p><styles><class num=\"1\"><htmlTag>" + value +
           "</htmlTag></class></styles></d>";
}

TEST(OpenDocument, AFailureNamesItsCause) {
    const auto dir = workDir();
    const auto rtf = dir / "out.rtf";
    struct Case {
        std::string path;
        const char* cause;
    } cases[] = {
        {writeDoc(dir, "<d><p>a</d>", "broken.xml"), "nije ispravan XML (redak 1: "},
        {(dir / "absent.xml").string(), "datoteka ne postoji ili se ne može otvoriti."},
        // libxml2 compares each attribute with all before it: refused before it starts.
        {writeDoc(dir, "<d>" + ManyAttributes(200000) + "</d>", "attributes.xml"),
         "jedan element ima više od 10000 atributa."},
        // Read whole by the document reader but not by the style table's: refused, not shown
        // without its styles.
        {writeDoc(dir, StyleTableBeyondTheTree(true), "deep.xml"),
         "tablica stilova ne može se pročitati cijela ("},
        {writeDoc(dir, StyleTableBeyondTheTree(false), "long.xml"),
         "tablica stilova ne može se pročitati cijela ("},
    };
    for (const Case& c : cases) {
        try {
            COpenDocument::open(c.path, smallLexicon(), rtf.string());
            ADD_FAILURE() << c.path << " opened";
        } catch (const CXmlTree::xError& e) {
            EXPECT_NE(std::string(e.what()).find(c.cause), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(std::filesystem::exists(rtf));

    // Just below the bound the document opens.
    const std::string many = writeDoc(dir, "<d>" + ManyAttributes(10000) + "</d>", "many.xml");
    EXPECT_EQ(COpenDocument::open(many, smallLexicon(), rtf.string())->dict().countKnownForms(), 1);
}

} // namespace
