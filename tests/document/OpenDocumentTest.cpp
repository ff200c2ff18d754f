/*
 * Checks COpenDocument, which opens a document together with its style table, dictionary and RTF
 * writer. The helpers write plain, compressed, cut or oversized input files, and the two describe
 * overloads turn a tree and a style table into strings that can be compared whole. The tests look
 * at one opened document in detail, at the message for each kind of failure, and at whether
 * opening gives the same result as reading the styles and the body separately, or as reading the
 * same text uncompressed.
 */
#include "document/OpenDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zlib.h>

#include "DocFixture.h"

namespace {

// `xml` gzip-compressed into `name`; `cut` bytes taken off the end.
std::string writeGzipDoc(const std::filesystem::path& dir, const std::string& xml, const char* name,
                         std::size_t cut = 0) {
    const auto path = dir / name;
    gzFile out = gzopen(path.string().c_str(), "wb");
    gzwrite(out, xml.data(), static_cast<unsigned>(xml.size()));
    gzclose(out);
    // The size is final only after gzclose has flushed the stream. A gzip file ends in 8 bytes of
    // checksum and length, so a cut of 8 keeps the compressed data whole and loses only that
    // trailer.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - cut);
    return path.string();
}

TEST(OpenDocument, ReadsTheDocumentWithItsStylesDictionaryAndWriter) {
    const auto dir = workDir();
    const std::string path =
        writeDoc(dir, "<d><p styleNum=\"1\">Kuće i knjiga</p>" + styles({"p"}) + "</d>");
    const auto rtf = dir / "out.rtf";
    auto doc = COpenDocument::open(path, smallLexicon(), rtf.string());
    EXPECT_EQ(doc->commands().count(), 1);
    // Forms are looked up in lower case and in ISO-8859-2, although the document has "Kuće" in
    // UTF-8.
    ASSERT_NE(doc->dict().findForm(iso("kuće")), nullptr);
    EXPECT_EQ(doc->dict().countKnownForms(), 2);
    // The search goes by the lemma, while the node found keeps the text as the document writes it,
    // capital included.
    const auto* found = doc->tree().find(2, 0, iso("kuć{a|e}"), false);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(doc->tree().text(found), iso("Kuće"));
    // The writer works on this document's tree, styles and dictionary.
    doc->render(CRtfTraversal::Mode::lemma(iso("kuć{a|e}")));
    EXPECT_TRUE(std::filesystem::exists(rtf));
    // The expected text stops at "Ku", before the first letter outside ASCII; the highlight in
    // front of it shows that the lemma given to render reached this word.
    EXPECT_NE(doc->writer().rtf().find("\\par\\li200\\ri200\\sb200\\sa100\\fs10 \\highlight2 Ku"),
              std::string::npos)
        << doc->writer().rtf();
    EXPECT_EQ(doc->writer().viewOffsetOf(found), 1);
}

// One element with many attributes, written "a0="" a1="" ..."
std::string ManyAttributes(int count) {
    // The names differ because XML forbids repeating an attribute in one element; with equal names
    // the document would be refused as malformed, not for its number of attributes.
    std::string tag = "<p";
    for (int i = 0; i < count; ++i) {
        tag += " a" + std::to_string(i) + "=\"\"";
    }
    return tag + ">Knjiga</p>";
}

// A style table nested or long beyond what libxml2 builds a tree of; the document type
// declaration sends it to the tree reader.
std::string StyleTableBeyondTheTree(bool deep) {
    // Without its option for huge documents libxml2 stops at 256 nested elements and at text of
    // 10,000,000 bytes. The deep value nests 300 elements; the long one has 1 + 10,485,760 + 10 =
    // 10,485,771 characters.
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
    // Each cause is only a part of the message, so text that varies, such as the parser's own
    // words after "redak 1: ", is not fixed here.
    struct Case {
        std::string path;
        const char* cause;
    } cases[] = {
        {writeDoc(dir, "<d><p>a</d>", "broken.xml"), "nije ispravan XML (redak 1: "},
        {(dir / "absent.xml").string(), "Dokument se ne može pročitati. Datoteka ne postoji."},
        {writeGzipDoc(dir, "<d><p>" + std::string(100000, 'a') + "</p></d>", "cut.xml.gz", 8),
         "datoteka se ne može pročitati do kraja."},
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
        // Only CXmlTree::xError counts as the expected failure; an exception of another type
        // leaves the test body and fails the test.
        try {
            COpenDocument::open(c.path, smallLexicon(), rtf.string());
            ADD_FAILURE() << c.path << " opened";
        } catch (const CXmlTree::xError& e) {
            EXPECT_NE(std::string(e.what()).find(c.cause), std::string::npos) << e.what();
        }
    }
    // No failed opening may leave an output file behind, whichever stage refused the document.
    // This has to come before the successful opening below, which is given the same path.
    EXPECT_FALSE(std::filesystem::exists(rtf));

    // Just below the bound the document opens.
    const std::string many = writeDoc(dir, "<d>" + ManyAttributes(10000) + "</d>", "many.xml");
    // Exactly 10000 attributes are still accepted, as the message speaks of more than 10000; the
    // one known form is the element's "Knjiga".
    EXPECT_EQ(COpenDocument::open(many, smallLexicon(), rtf.string())->dict().countKnownForms(), 1);
}

// Every node in document order: position, type, styleNum and text.
std::string describe(const CXmlTree& tree) {
    std::string out;
    ForEachNode(tree, [&](const CXmlTree::CNode& n, const CXmlTree::CData& d) {
        out += std::to_string(n.position) + " " + std::to_string(d.type) + " " +
               std::to_string(d.styleNum) + " " + std::string(d.text) + "\n";
    });
    // The leaves are linked by a walk of their own, so their positions are added separately: two
    // trees with equal nodes but different leaf order give different strings.
    for (const CXmlTree::CNode* leaf = tree.firstLeaf(); leaf; leaf = tree.nextLeaf(leaf)) {
        out += std::to_string(leaf->position) + " ";
    }
    return out;
}

// The brackets and bars keep empty values and stray spaces visible, so a value that moved to
// another field or was not trimmed changes the string.
std::string describe(const Commands& commands) {
    std::string out = std::to_string(commands.count());
    for (int32_t i = 0; i < commands.count(); ++i) {
        const StyleClass& s = commands.item(i);
        out += std::string(" [") + s.htmlTag.c_str() + "|" + s.align.c_str() + "|" +
               s.fontSize.c_str() + "]";
    }
    return out;
}

// Opening reads the style table in the same pass as the body, with every position as if the
// table had been read first; documents the streaming table reader declines go to the tree
// reader as before.
TEST(OpenDocument, ReadsAsIfTheStyleTableWereReadFirst) {
    const auto dir = workDir();
    // The first two classes carry no num and the last one sets the count to 3. "SPAN" in capitals
    // and the spaces around "center" bring letter case and trimming into the comparison.
    const std::string table = "<styles><class><htmlTag>p</htmlTag><fontSize>12</fontSize></class>"
                              "<class><htmlTag>span</htmlTag></class><class num=\"3\"><htmlTag>"
                              "SPAN</htmlTag><align> center </align></class></styles>";
    // The styleNum values go beyond the table on purpose: 9 has no class among the three, and 0 is
    // tried as well. The empty element in the last part splits its text in two.
    const std::string body = "<p styleNum=\"1\">Knjiga je dobra. <b styleNum=\"2\">Kuće i "
                             "kuća</b> pisati</p>\n<q styleNum=\"3\">Dobar dan!</q><r "
                             "styleNum=\"0\">x</r><s styleNum=\"9\">kuće</s><t "
                             "styleNum=\"2\">a<u/>b</t>";
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const struct {
        const char* what;
        std::string xml;
    } cases[] = {
        {"span runs", head + "<d>" + body + table + "</d>"},
        {"only span", "<d><p styleNum=\"1\">a b</p>c<p>d</p>" + styles({"span"}) + "</d>"},
        {"default namespace", "<d xmlns=\"urn:x\">" + body + table + "</d>"},
        {"prefixed name",
         "<d xmlns:a=\"urn:x\"><a:p styleNum=\"2\">Kuće</a:p>" + body + table + "</d>"},
        {"document type", "<!DOCTYPE d [<!ELEMENT d ANY>]><d>" + body + table + "</d>"},
        {"comment after the table", "<d>" + body + table + "<!-- c --></d>"},
        {"line break after the table", "<d>" + body + table + "\n</d>"},
        {"CDATA and a processing instruction",
         "<d><p styleNum=\"2\"><![CDATA[Kuće <i> & dan]]> i</p>" + body +
             "<styles><class><htmlTag><![CDATA[span]]></htmlTag></class><?pi x?><class "
             "num=\"2\"><htmlTag>span</htmlTag></class></styles></d>"},
        {"class as the last child", "<d>" + body +
                                        "<class num=\"1\"><htmlTag>span</htmlTag>"
                                        "</class></d>"},
        {"table inside the body", "<d><p styleNum=\"2\">Kuće <x>" + table + "</x> i</p></d>"},
        {"styleNum on the table", "<d><p styleNum=\"1\">Kuće</p>a b<styles styleNum=\"1\">"
                                  "<class><htmlTag>span</htmlTag></class></styles></d>"},
        {"no table", "<d>" + body + "</d>"},
    };
    for (const auto& c : cases) {
        const std::string path = writeDoc(dir, c.xml);
        // The reference result: OpenDoc constructs its Commands from the file before its tree
        // parses the same file, so here the styles are known from the first element on.
        const OpenDoc classic(path);
        CRtfTraversal classicWriter((dir / "classic.rtf").string(), classic.commands, classic.dict);
        classicWriter.run(classic.tree, classic.dict);
        // The second writer gets its own file name because the classic one still exists; the RTF
        // itself is compared through rtf(), not from the files.
        auto doc = COpenDocument::open(path, smallLexicon(), (dir / "out.rtf").string());
        doc->render();
        // The styles and the tree are compared before the RTF, so that a failure shows whether
        // reading or writing differs; of the dictionaries only the number of forms is compared.
        EXPECT_EQ(describe(doc->commands()), describe(classic.commands)) << c.what;
        EXPECT_EQ(describe(doc->tree()), describe(classic.tree)) << c.what;
        EXPECT_EQ(doc->writer().rtf(), classicWriter.rtf()) << c.what;
        EXPECT_EQ(doc->dict().forms().size(), classic.dict.forms().size()) << c.what;
    }
}

// A gzip-compressed document reads as the same document plain, styles and all.
TEST(OpenDocument, ReadsACompressedDocumentAsThePlainOne) {
    const auto dir = workDir();
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><d><p styleNum=\"1\">"
                            "Knjiga je dobra.</p><q styleNum=\"2\">Kuće i kuća</q>" +
                            styles({"p", "span"}) + "</d>";
    // Both documents stay open together, so the two inputs and the two outputs in the shared
    // directory need different names.
    auto plain =
        COpenDocument::open(writeDoc(dir, xml), smallLexicon(), (dir / "plain.rtf").string());
    auto packed = COpenDocument::open(writeGzipDoc(dir, xml, "doc.xml.gz"), smallLexicon(),
                                      (dir / "packed.rtf").string());
    plain->render();
    packed->render();
    EXPECT_EQ(describe(packed->commands()), describe(plain->commands()));
    // Nodes, leaves, styles and output must agree, so a style table lost in the compressed reading
    // would show even if the body text came through whole.
    EXPECT_EQ(describe(packed->tree()), describe(plain->tree()));
    EXPECT_EQ(packed->writer().rtf(), plain->writer().rtf());
    EXPECT_EQ(packed->dict().countKnownForms(), plain->dict().countKnownForms());
}

} // namespace
