/*
 * Checks that a fast streaming reader and a tree reader get the same style table from a document.
 * The streaming reader returns true when its answer can stand and false when the document has to
 * go to the tree reader, as with a DTD, namespaces or deep nesting. Tables are turned into
 * one-line strings for the comparison, and the count that Commands reports is held against the
 * tree reader's as well. The last test makes sure that documents which cannot be read leave stderr
 * empty and give no styles.
 */
#include "document/StyleTableReader.h"

#include <gtest/gtest.h>

#include "DocFixture.h"

namespace {

// Concatenation without operator+ (which trips a false -Wrestrict in GCC 12 at -O3).
template <class... Parts> std::string cat(const Parts&... parts) {
    // The fold appends the parts from left to right. They must be something std::string::append
    // takes as a single argument, so numbers go through std::to_string first.
    std::string out;
    (out.append(parts), ...);
    return out;
}

// Tells a value without a buffer, shown as -, from an empty one, shown as ''. The quotes also make
// blanks, tabs and line breaks at the ends visible in a comparison.
std::string field(const MyString& s) {
    return s.hasBuffer()
               ? cat("'", std::string(s.c_str(), static_cast<std::size_t>(s.length())), "'")
               : std::string("-");
}

// A count of 1 and one class whose only buffer is htmlTag p gives "1: [----'p']". A table without
// classes gives the count and the colon alone, which the checks of Commands and of the absent file
// use.
std::string describe(const StyleTableReader::Table& t) {
    std::string out = cat(std::to_string(t.count), ":");
    for (const StyleClass& c : t.styles) {
        out += cat(" [", field(c.fontFamily), field(c.fontSize), field(c.fontColor), field(c.align),
                   field(c.htmlTag), "]");
    }
    return out;
}

// The streaming reader against the tree reader on the shapes a style section can take.
TEST(StyleTableReader, StreamingMatchesTheTree) {
    const auto dir = workDir();
    const std::string cls = "<class><htmlTag>p</htmlTag></class>";
    const std::string longValue(70000, 'x');
    // streamed is the value readStreaming must return, not whether the document is good XML. Input
    // that is not well-formed, an empty file and an undeclared entity are true, because the
    // streaming reader settles them and must agree with the tree. Entities and attributes declared
    // in a DTD, an external DTD, and namespaces are false.
    struct Case {
        const char* name;
        std::string xml;
        bool streamed;
    } cases[] = {
        {"all properties",
         "<d><p>x</p><styles><class><fontFamily> Arial </fontFamily><fontSize>12</fontSize>"
         "<fontColor>red</fontColor><align>left</align><htmlTag>p</htmlTag></class>"
         "<class num=\"2\"><htmlTag>span</htmlTag></class></styles></d>",
         true},
        {"later property wins",
         "<d><styles><class num=\"1\"><align>left</align><align> "
         "right</align></class></styles></d>",
         true},
        {"classes beyond the count",
         cat("<d><styles>", cls, cls, cls, "<class num=\"2\"/></styles></d>"), true},
        {"count beyond the classes", cat("<d><styles>", cls, "<class num=\"5\"/></styles></d>"),
         true},
        {"other children between classes",
         cat("<d><styles>", cls, "<x><class/></x>text<!--c--><?pi x?>", cls,
             "<class num=\"3\"/></styles></d>"),
         true},
        {"last child of the section is text", "<d><styles><class num=\"1\"/> </styles></d>", true},
        {"last child of the section is a comment",
         "<d><styles><class num=\"1\"/><!--c--></styles></d>", true},
        {"last child of the section is not a class",
         cat("<d><styles>", cls, "<other num=\"1\"/></styles></d>"), true},
        {"root ends with white space", "<d><styles><class num=\"1\"/></styles>\n</d>", true},
        {"root ends with a comment", "<d><styles><class num=\"1\"/></styles><!--c--></d>", true},
        {"root ends with a processing instruction",
         "<d><styles><class num=\"1\"/></styles><?pi?></d>", true},
        {"root ends with CDATA", "<d><styles><class num=\"1\"/></styles><![CDATA[x]]></d>", true},
        {"root ends with an entity", "<d><styles><class num=\"1\"/></styles>&amp;</d>", true},
        {"comment after the root", "<d><styles><class num=\"1\"/></styles></d><!--c-->", true},
        {"section is a class",
         "<d><p/><class num=\"2\"><class><htmlTag>in</htmlTag></class>"
         "<htmlTag>x</htmlTag></class></d>",
         true},
        {"empty root", "<d/>", true},
        {"root with text only", "<d>text</d>", true},
        {"num forms",
         "<d><a><class num=\"007\"/></a><b><class num=\"+3\"/></b><c><class num=\" 1\"/></c></d>",
         true},
        {"num through references", cat("<d><styles>", cls, "<class num=\"&#50;\"/></styles></d>"),
         true},
        {"num with an escaped ampersand",
         cat("<d><styles>", cls, "<class num=\"&amp;#49;\"/></styles></d>"), true},
        {"num with a line break", cat("<d><styles>", cls, "<class num=\"1&#10;\"/></styles></d>"),
         true},
        {"num too large", "<d><styles><class num=\"2147483648\"/></styles></d>", true},
        {"num largest", cat("<d><styles>", cls, "<class num=\"2147483647\"/></styles></d>"), true},
        {"text with references, CDATA and markup",
         "<d><styles><class num=\"1\"><htmlTag> a&lt;<![CDATA[ b]]><i>no</i><!--c-->&#x10D; "
         "</htmlTag><align/></class></styles></d>",
         true},
        {"long property value",
         cat("<d><styles><class num=\"1\"><fontFamily>", longValue,
             "</fontFamily></class></styles></d>"),
         true},
        {"tabs and line breaks kept",
         "<d><styles><class num=\"1\"><htmlTag>\tp\n</htmlTag></class></styles></d>", true},
        {"UTF-8 text",
         "<d><styles><class num=\"1\"><fontFamily>\xC4\x8D\xC4\x87</fontFamily>"
         "</class></styles></d>",
         true},
        {"encoding declared",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><d><styles><class num=\"1\">"
         "<fontFamily>\xE8</fontFamily></class></styles></d>",
         true},
        {"not well-formed", "<d><styles><class num=\"1\"></styles></d>", true},
        {"undeclared entity", "<d><styles><class num=\"1\">&nbsp;</class></styles></d>", true},
        {"empty file", "", true},
        {"internal entity",
         "<!DOCTYPE d [<!ENTITY s \"span\">]><d><styles><class num=\"1\"><htmlTag>&s;</htmlTag>"
         "</class></styles></d>",
         false},
        {"default attribute",
         "<!DOCTYPE d [<!ATTLIST class num CDATA \"1\">]><d><styles><class/></styles></d>", false},
        {"entity as the root's last child",
         "<!DOCTYPE d [<!ENTITY e \"<class num='1'/>\">]><d>&e;</d>", false},
        {"external DTD", "<!DOCTYPE d SYSTEM \"none.dtd\"><d><class num=\"1\"/></d>", false},
        {"namespaced class",
         "<d xmlns:x=\"u\"><styles><x:class num=\"1\"><htmlTag>p</htmlTag></x:class></styles></d>",
         false},
        {"default namespace", "<d xmlns=\"u\"><styles><class num=\"1\"/></styles></d>", false},
        {"namespaced num", "<d><styles><class xmlns:x=\"u\" x:num=\"1\"/></styles></d>", false},
    };
    for (const auto& c : cases) {
        const std::string path = writeDoc(dir, c.xml);
        // A fresh table for each case, so nothing from the document before can make a comparison
        // pass.
        StyleTableReader::Table streamed;
        EXPECT_EQ(StyleTableReader::readStreaming(path, streamed), c.streamed) << c.name;
        // The cases hold no expected table; the tree reader's answer is the reference for the two
        // others.
        const std::string tree = describe(StyleTableReader::readTree(path));
        // After false the streamed table is not looked at: its content means nothing then, and a
        // caller has to ask the tree reader.
        if (c.streamed) {
            EXPECT_EQ(describe(streamed), tree) << c.name;
        }
        // The table built here has a count but no classes, so it prints as "2:" for a count of 2,
        // and the tree's text is cut after its colon to match. This also runs where streaming
        // declined, so Commands must reach the tree's count there too.
        EXPECT_EQ(describe(StyleTableReader::Table{Commands(path).count(), {}, {}}),
                  tree.substr(0, tree.find(':') + 1))
            << c.name;
    }
    StyleTableReader::Table absent;
    // A file that does not exist is a settled answer, zero styles, and is not passed on to the
    // tree reader.
    EXPECT_TRUE(StyleTableReader::readStreaming((dir / "absent.xml").string(), absent));
    EXPECT_EQ(describe(absent), "0:");
}

// The table of a deeply nested document is decided by the tree reader.
TEST(StyleTableReader, DeepDocumentsGoToTheTree) {
    const auto dir = workDir();
    std::string xml = "<d><styles><class num=\"1\"><htmlTag>p";
    // The elements are opened in one loop and closed in the next, so they nest: with d, styles,
    // class and htmlTag the depth reaches 304. Closing each at once would give 300 siblings and a
    // shallow document.
    for (int i = 0; i < 300; ++i) {
        xml += "<e>";
    }
    for (int i = 0; i < 300; ++i) {
        xml += "</e>";
    }
    xml += "</htmlTag></class></styles></d>";
    const std::string path = writeDoc(dir, xml);
    StyleTableReader::Table streamed;
    EXPECT_FALSE(StyleTableReader::readStreaming(path, streamed));
    EXPECT_EQ(Commands(path).count(), StyleTableReader::readTree(path).count);
}

// libxml2's own complaints ("huge text node", a missing file) never reach the terminal.
TEST(StyleTableReader, ReadsQuietly) {
    const auto dir = workDir();
    // 10u << 20 is 10485760, and ten more bytes follow. That is above the ten million bytes
    // libxml2 allows in one text node by default, so parsing fails although the markup is correct.
    const std::string huge =
        writeDoc(dir,
                 "<d><styles><class num=\"1\"><htmlTag>" + std::string((10u << 20) + 10, 'p') +
                     "</htmlTag></class></styles></d>",
                 "huge.xml");
    // The whole list is built before the first pass, so cut.xml is written before huge.xml is
    // read. Their separate names keep one from overwriting the other.
    for (const std::string& path : {huge, (dir / "missing.xml").string(), dir.string(),
                                    writeDoc(dir, "<d><styles>", "cut.xml")}) {
        // Capturing has to start before the constructor, where the document is read.
        // GetCapturedStderr ends it again, and the next pass could not start a new capture without
        // that.
        testing::internal::CaptureStderr();
        const Commands commands(path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << path.substr(0, 80);
        // A failed read counts as no styles, even for the huge document, whose class has num 1.
        EXPECT_EQ(commands.count(), 0);
    }
}

} // namespace
