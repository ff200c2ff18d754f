/*
 * Checks the style table that Commands reads from a document, and the MyString values its entries
 * hold. Small documents are written into the test's own directory, read by Commands and compared
 * as one flattened string; single fields, entries outside the table and copies are looked at one
 * by one. The last test uses MyString alone, with no document.
 */
#include "document/Commands.h"

#include <gtest/gtest.h>

#include "DocFixture.h"

namespace {

// Gives the count and then "htmlTag/align" for each entry, so one comparison covers number, order
// and content; an entry with neither value shows as "/".
std::string table(const Commands& c) {
    std::string out = std::to_string(c.count()) + ":";
    for (int32_t i = 0; i < c.count(); ++i) {
        out += std::string(" ") + c.item(i).htmlTag.c_str() + "/" + c.item(i).align.c_str();
    }
    return out;
}

// The num of the last class alone sets the count: nums 9, 1, 3 give 3 entries, three classes
// ending in num 2 give 2, and num 4 on the second class gives 4, the rest empty. A last num that
// is missing, negative or not wholly a number gives 0. Of two htmlTag elements in one class the
// later one counts.
TEST(Commands, ReadsTheStyleSection) {
    const auto dir = workDir();
    const std::string cls = "<class><htmlTag>p</htmlTag></class>";
    struct Case {
        const char* name;
        std::string xml;
        std::string table;
    } cases[] = {
        {"three classes",
         "<d>x<styles><class num=\"9\"><htmlTag>h1</htmlTag></class><other/>"
         "<class num=\"1\"><htmlTag>span</htmlTag><align>left</align></class>"
         "<class num=\"3\"><htmlTag>p</htmlTag><htmlTag>div</htmlTag></class></styles></d>",
         "3: h1/ span/left div/"},
        {"num 2 of three", "<d><styles>" + cls + cls + "<class num=\"2\"/></styles></d>",
         "2: p/ p/"},
        {"num beyond the classes", "<d><styles>" + cls + "<class num=\"4\"/></styles></d>",
         "4: p/ / / /"},
        {"line break before the root's end", "<d><styles><class num=\"1\"/></styles>\n</d>", "0:"},
        {"num -1", "<d><styles><class num=\"-1\"/></styles></d>", "0:"},
        {"num abc", "<d><styles><class num=\"abc\"/></styles></d>", "0:"},
        {"num 1-2", "<d><styles><class num=\"1-2\"/></styles></d>", "0:"},
        {"num with trailing text", "<d><styles><class num=\"2x\"/></styles></d>", "0:"},
        {"num with a space", "<d><styles><class num=\" 1\"/></styles></d>", "0:"},
        {"num +1", "<d><styles><class num=\"+1\"><htmlTag>b</htmlTag></class></styles></d>",
         "1: b/"},
        {"no num", "<d><styles>" + cls + "</styles></d>", "0:"},
        {"root's last child is a class", "<d><class num=\"1\"><htmlTag>x</htmlTag></class></d>",
         "1: /"},
        {"spaces trimmed, tabs kept",
         "<d><styles><class num=\"1\"><align>  center </align><htmlTag>\tp\n</htmlTag>"
         "</class></styles></d>",
         "1: \tp\n/center"},
        {"entities replaced",
         "<!DOCTYPE d [<!ENTITY s \"span\">]><d><styles><class num=\"1\"><htmlTag>&s;&amp;"
         "</htmlTag></class></styles></d>",
         "1: span&/"},
        {"not well-formed", "<d><styles><class num=\"1\"></styles></d>", "0:"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(table(Commands(writeDoc(dir, c.xml))), c.table) << c.name;
    }
    // An absent file gives an empty table, not an exception.
    EXPECT_EQ(Commands((dir / "absent.xml").string()).count(), 0);
}

TEST(Commands, ItemOutsideTheTableIsEmpty) {
    const auto dir = workDir();
    const Commands c(writeDoc(dir, "<d><styles><class num=\"1\"><fontSize>12</fontSize>"
                                   "<htmlTag/></class></styles></d>"));
    ASSERT_EQ(c.count(), 1);
    EXPECT_STREQ(c.item(0).fontSize.c_str(), "12");
    EXPECT_TRUE(c.item(0).htmlTag.hasBuffer()); // present but empty
    EXPECT_FALSE(c.item(0).align.hasBuffer());  // absent
    // Just before, just past and far past the single entry: the item returned has no buffer, so it
    // does not equal even the empty string.
    for (int32_t i : {-1, 1, 1000}) {
        EXPECT_EQ(c.item(i).htmlTag.length(), 0);
        EXPECT_FALSE(c.item(i).htmlTag.equalsIgnoreCase(MyString("")));
    }
    const Commands copy(c);
    EXPECT_STREQ(copy.item(0).fontSize.c_str(), "12");
}

TEST(MyString, ComparesAndTrims) {
    EXPECT_TRUE(MyString("SPAN").equalsIgnoreCase(MyString("span")));
    // In ISO-8859-2 these letters are single bytes above 0x7F, so folding ASCII letters alone
    // would fail here.
    EXPECT_TRUE(MyString(iso("ŠĆŽĐČ").c_str()).equalsIgnoreCase(MyString(iso("šćžđč").c_str())));
    EXPECT_FALSE(MyString("spa").equalsIgnoreCase(MyString("span")));
    // A string without a buffer equals nothing, not even another such string, while two empty
    // strings with buffers are equal.
    EXPECT_FALSE(MyString().equalsIgnoreCase(MyString()));
    EXPECT_TRUE(MyString("").equalsIgnoreCase(MyString("")));
    EXPECT_STREQ(MyString("  a b  ").trim(" ").c_str(), "a b");
    EXPECT_STREQ(MyString("xxabxx").trim("x").c_str(), "ab");
    EXPECT_STREQ(MyString("   ").trim(" ").c_str(), "");
    EXPECT_EQ(MyString("abc").length(), 3);
    MyString a("one");
    MyString b;
    b = a;
    // Giving the source a new value must leave the earlier copy as it was.
    a = MyString("two");
    EXPECT_STREQ(b.c_str(), "one");
    EXPECT_STREQ(MyString().c_str(), "");
}

} // namespace
