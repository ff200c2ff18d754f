/*
 * Renders small XML documents to RTF and compares the result byte for byte with strings put
 * together from a header, a body and a tail. A document is written to a work directory, opened
 * with its tree, dictionary and style commands, and handed to a CRtfTraversal bound to an output
 * path. After a run or render, later tests map tree positions to the characters a view shows and
 * back. The last ones deal with the output file itself: links, targets that cannot be written and
 * a write that fails midway.
 */
#include "document/RtfTraversal.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "DocFixture.h"
#include "tests/ProcessLimits.h"

namespace {

// The empty first entry of the table is colour 0, so \cf0 goes back to the default colour, \cf1
// picks (240, 240, 240) and \highlight2 picks (248, 133, 136). The expected bodies depend on this
// order.
const std::string header = "{\\rtf1\\ansi\\deff0\\viewkind1 {\\colortbl ;\\red240\\green240"
                           "\\blue240;\\red248\\green133\\blue136;}";
const std::string tail = "\\par \\par \\par}";
// Ends in a control word without a blank, so what follows must be another control word or a blank
// that RTF swallows: after \sa100, " ab" shows just ab.
const std::string par = "\\par\\li200\\ri200\\sb200\\sa100";

// Bodies are typed in UTF-8 but the RTF holds CP1250, where ć is one byte instead of two. The
// converter is built at the first call and shared by later ones.
std::string cp1250(const std::string& utf8) {
    static CStringUtils::CStringConverter c("UTF-8", "CP1250");
    return c.Convert(utf8);
}

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

enum Mode { plain, grey, lemmas, form, lemma };

TEST(RtfTraversal, WritesEveryModeByteForByte) {
    const auto dir = workDir();
    // The blank and the capital in " Center" must still give \qc. Size 12 is expected as \fs22 and
    // an empty size as \fs10, which fits the number plus 10 with empty counted as zero.
    const std::string st12 = "<styles><class num=\"1\"><fontSize>12</fontSize><align> Center"
                             "</align><htmlTag>p</htmlTag></class></styles>";
    // One blank after a control word ends it and is not shown. In the grey case two blanks follow
    // the second \cf1: the first ends the control word, the second is the separator token, greyed
    // apart from je.
    struct Case {
        const char* name;
        std::string xml;
        Mode mode;
        std::string search;
        std::string body; // UTF-8, between the header and the tail
    } cases[] = {
        {"plain text", "<d>Dobar dan</d>", plain, "", "Dobar dan"},
        {"grey stop words", "<d>je dobar</d>", grey, "", "\\cf1 je\\cf0 \\cf1  \\cf0 dobar"},
        {"mark lemmas", "<d>Kuće</d>", lemmas, "", "\\highlight2 Kuć\\highlight e"},
        {"mark lemmas without a pattern", "<d>sam</d>", lemmas, "", "\\highlight2\\highlight sam"},
        {"mark lemmas of unknown words", "<d>xyz!</d>", lemmas, "", "xyz!"},
        {"style with font size and alignment", "<d><p styleNum=\"1\">Dobar</p>" + st12 + "</d>",
         plain, "", par + "\\qc\\fs22 Dobar"},
        {"empty font size", "<d><p styleNum=\"1\"> ab</p>" + styles({"p"}) + "</d>", plain, "",
         par + "\\fs10  ab"},
        {"SPAN writes no paragraph", "<d><p styleNum=\"1\">ab</p>" + styles({"SPAN"}) + "</d>",
         plain, "", "\\fs10 ab"},
        {"style number outside the table",
         "<d><p styleNum=\"5\">ab</p>" + styles({"span"}) + "</d>", plain, "", par + "\\fs10 ab"},
        {"p and HEAD without a style table", "<d><p>ab</p><HEAD>x</HEAD><P>y</P></d>", plain, "",
         par + " ab" + par + " xy"},
        {"p with a style table", "<d><p>ab</p>" + styles({"span"}) + "</d>", plain, "", "ab"},
        {"highlighted digits", "<d>2004.</d>", form, "2004", "\\highlight2 2004\\highlight ."},
        {"highlighted form", "<d>Knjiga i knjige</d>", form, "knjiga",
         "\\highlight2 Knjiga\\highlight  i knjige"},
        {"highlight with capitals finds nothing", "<d>Knjiga</d>", form, "Knjiga", "Knjiga"},
        {"highlighted lemma", "<d>Knjige, knjigu; kuća</d>", lemma, "knjiga",
         "\\highlight2 Knjige\\highlight , \\highlight2 knjigu\\highlight ; kuća"},
        // A pattern from the lemma list marks the words its search finds.
        {"highlighted lemma pattern", "<d>Kuće i kuću, knjiga</d>", lemma, "kuć{a|e}",
         "\\highlight2 Kuće\\highlight  i \\highlight2 kuću\\highlight , knjiga"},
        {"highlighted square pattern", "<d>pišem pisanje</d>", lemma, "pis[ati|anje]",
         "\\highlight2 pišem\\highlight  \\highlight2 pisanje\\highlight "},
        {"pattern of another lemma", "<d>Kuće</d>", lemma, "škol{a|e}", "Kuće"},
        {"escapes", "<d>a{b}\\c</d>", plain, "", "a\\{b\\}\\\\c"},
        {"escapes greyed", "<d>{</d>", grey, "", "\\cf1 \\{\\cf0 "},
    };
    for (const auto& c : cases) {
        const std::string path = writeDoc(dir, c.xml);
        OpenDoc doc(path);
        CRtfTraversal rtf((dir / "SARNA_tmp.rtf").string(), doc.commands, doc.dict);
        // A case marked plain falls through to the default-constructed mode. The search text is
        // converted in the form and lemma branches and ignored in the others.
        const CRtfTraversal::Mode mode = c.mode == grey     ? CRtfTraversal::Mode::grey()
                                         : c.mode == lemmas ? CRtfTraversal::Mode::lemmas()
                                         : c.mode == form ? CRtfTraversal::Mode::form(iso(c.search))
                                         : c.mode == lemma
                                             ? CRtfTraversal::Mode::lemma(iso(c.search))
                                             : CRtfTraversal::Mode();
        rtf.render(doc.tree, doc.dict, mode);
        const std::string expected = header + cp1250(c.body) + tail;
        EXPECT_EQ(rtf.rtf(), expected) << c.name;
        // The file is read while rtf is still alive, so render must have finished it before
        // returning; output left for a destructor to flush would fail here.
        EXPECT_EQ(readFile(dir / "SARNA_tmp.rtf"), expected) << c.name;
    }
}

TEST(RtfTraversal, ModesPersistAndClear) {
    const auto dir = workDir();
    OpenDoc doc(writeDoc(dir, "<d>je dobar</d>"));
    CRtfTraversal rtf((dir / "SARNA_tmp.rtf").string(), doc.commands, doc.dict);
    EXPECT_EQ(rtf.mode().kind, CRtfTraversal::Mode::plain);
    rtf.render(doc.tree, doc.dict, CRtfTraversal::Mode::grey());
    rtf.run(doc.tree, doc.dict); // every run starts afresh, in the mode last given
    EXPECT_EQ(rtf.rtf(), header + "\\cf1 je\\cf0 \\cf1  \\cf0 dobar" + tail);
    EXPECT_EQ(rtf.mode(), CRtfTraversal::Mode::grey());
    rtf.render(doc.tree, doc.dict, {});
    EXPECT_EQ(rtf.rtf(), header + "je dobar" + tail);
}

// Runs of words: every token inside a run, words known or not and the separators between
// them, is highlighted; a run ends before the separator after its last word.
TEST(RtfTraversal, HighlightsRunsOfWords) {
    const auto dir = workDir();
    OpenDoc doc(writeDoc(dir, "<d>Knjiga xyz i kuća, knjige</d>"));
    CRtfTraversal rtf((dir / "SARNA_tmp.rtf").string(), doc.commands, doc.dict);
    // Positions: Knjiga 0, xyz 7, i 11, kuća 13, knjige 19.
    rtf.render(doc.tree, doc.dict, CRtfTraversal::Mode::spans({{0, 10}, {19, 25}}));
    // Runs are half-open ranges of tree positions: {0, 10} takes Knjiga, the blank at 6 and xyz at
    // 7 to 10, but not the blank at 10. Tokens are wrapped one by one, so this run gives three
    // pairs of marks.
    EXPECT_EQ(rtf.rtf(), header +
                             cp1250("\\highlight2 Knjiga\\highlight \\highlight2  \\highlight "
                                    "\\highlight2 xyz\\highlight  i kuća, \\highlight2 "
                                    "knjige\\highlight ") +
                             tail);
    // Another mode replaces the runs.
    rtf.render(doc.tree, doc.dict, CRtfTraversal::Mode::lemmas());
    // xyz is an unknown word, which the lemma mode leaves unmarked, so a mark behind it could only
    // be left over from the runs.
    EXPECT_EQ(rtf.rtf().find("xyz\\highlight"), std::string::npos);
    rtf.render(doc.tree, doc.dict, {});
    EXPECT_EQ(rtf.rtf(), header + cp1250("Knjiga xyz i kuća, knjige") + tail);
}

// Tree positions of runs, as the suggestions give them, to the characters the view shows.
TEST(RtfTraversal, MapsTreeSpansToViewCharacters) {
    const auto dir = workDir();
    OpenDoc doc(writeDoc(dir, "<d><p styleNum=\"1\">Knjiga xyz</p><p styleNum=\"1\">i\nkuća</p>" +
                                  styles({"p"}) + "</d>"));
    CRtfTraversal rtf((dir / "SARNA_tmp.rtf").string(), doc.commands, doc.dict);
    rtf.run(doc.tree, doc.dict);
    // View text: "|Knjiga xyz|i" "kuća|||" (the raw LF not shown).
    const CXmlTree::CNode* knjiga = doc.tree.find(3, 0, iso("knjiga"), false);
    const CXmlTree::CNode* kuca = doc.tree.find(3, 0, iso("kuća"), false);
    ASSERT_NE(knjiga, nullptr);
    ASSERT_NE(kuca, nullptr);
    // The first paragraph takes 10 positions plus 2 for its end, so i is at 12, the line feed at
    // 13 and kuća at 14 to 18, its ć being one byte in the tree.
    const int32_t end = kuca->position + 4;
    EXPECT_EQ(rtf.viewSpan(knjiga->position, knjiga->position + 6), std::make_pair(1, 7));
    // Tree 0 to 18 becomes view 1 to 17. The opening break adds one; the break between the
    // paragraphs counts 2 in the tree but 1 in the view, and the line feed 1 and 0.
    EXPECT_EQ(rtf.viewSpan(knjiga->position, end), std::make_pair(1, 17));
    EXPECT_EQ(rtf.viewSpan(kuca->position, end), std::make_pair(13, 17));
    EXPECT_EQ(rtf.viewSpan(end, end + 10), std::make_pair(-1, -1));
}

TEST(RtfTraversal, MapsTokensToViewCharacters) {
    const auto dir = workDir();
    OpenDoc doc(writeDoc(dir, "<d><p styleNum=\"1\">Dobar dan</p><p styleNum=\"1\">a\nb{</p>" +
                                  styles({"p"}) + "</d>"));
    CRtfTraversal rtf((dir / "SARNA_tmp.rtf").string(), doc.commands, doc.dict);
    // This mode puts highlight marks into the RTF. The offsets below count shown characters, so
    // neither the marks nor the backslash before the brace may shift them.
    rtf.render(doc.tree, doc.dict, CRtfTraversal::Mode::lemmas());
    // View text: "\x2029Dobar dan\x2029a" "b{" and the final breaks; the raw LF is not shown.
    std::vector<std::string> got;
    for (const auto& [node, view] : rtf.viewPositions()) {
        got.push_back(std::string(doc.tree.text(node)) + "@" + std::to_string(view) + "/" +
                      std::to_string(node->position));
        EXPECT_EQ(rtf.viewOffsetOf(node), view);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"Dobar@1/0", " @6/5", "dan@7/6", "a@11/11", "\n@12/12",
                                             "b@12/13", "{@13/14"}));
    EXPECT_EQ(rtf.treePositionAt(0), 0);
    EXPECT_EQ(rtf.treePositionAt(10), 11); // from the end of "dan": the next paragraph
    // The line feed and b share view offset 12; the answer is the tree position of the first, 12,
    // not that of b, 13.
    EXPECT_EQ(rtf.treePositionAt(12), 12);
    EXPECT_EQ(rtf.treePositionAt(14), 15); // past the last token
    // A search continued from the end of dan must not find the same dan again, which the step to
    // 11 ensures.
    EXPECT_EQ(doc.tree.find(3, rtf.treePositionAt(10), "dan", false), nullptr);
    EXPECT_EQ(rtf.viewOffsetOf(doc.tree.top()), -1);
}

// A link at the name is written through: the file it leads to gets the RTF, the link stays.
TEST(RtfTraversal, WritesThroughALinkToItsFile) {
    const auto dir = workDir();
    OpenDoc doc(writeDoc(dir, "<d>Dobar dan</d>"));
    const auto linked = dir / "linked.rtf";
    std::ofstream(linked) << "old";
    const auto target = dir / "SARNA_tmp.rtf";
    std::error_code ec;
    std::filesystem::create_symlink(linked, target, ec);
    if (ec) {
        GTEST_SKIP() << "no symbolic links here";
    }
    CRtfTraversal rtf(target.string(), doc.commands, doc.dict);
    rtf.run(doc.tree, doc.dict);
    // Renaming a finished temporary onto the link's own name would turn it into a regular file;
    // this check would catch that.
    EXPECT_TRUE(std::filesystem::is_symlink(target));
    EXPECT_EQ(readFile(linked), header + "Dobar dan" + tail);
}

TEST(RtfTraversal, ReportsAFileThatCannotBeWritten) {
    const auto dir = workDir();
    OpenDoc doc(writeDoc(dir, "<d>Dobar dan</d>"));
    // The constructor stands outside EXPECT_THROW, so it must accept a path in a directory that
    // does not exist. The error is due when run writes.
    CRtfTraversal missingDir((dir / "no" / "SARNA_tmp.rtf").string(), doc.commands, doc.dict);
    EXPECT_THROW(missingDir.run(doc.tree, doc.dict), CRtfTraversal::WriteException);
    std::filesystem::create_directories(dir / "busy" / "x");
    CRtfTraversal onDirectory((dir / "busy").string(), doc.commands, doc.dict);
    EXPECT_THROW(onDirectory.run(doc.tree, doc.dict), CRtfTraversal::WriteException);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "busy" / "x"));
    // The pattern has a dot, so SARNA_tmp.rtf itself would not match. The loop looks at the top
    // level of dir, not inside busy.
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
    }
}

// The disk full midway: the previous RTF file stays as it was, and no temporary is left.
TEST(RtfTraversal, AFullDiskLeavesThePreviousFile) {
    const auto dir = workDir();
    std::string text = "<d>";
    // 20000 times 10 characters make 200000 bytes, well above the limit of 64 << 10, or 65536, so
    // the write fails partway. The document is written and opened before the limit applies,
    // because its own file is that large too.
    for (int i = 0; i < 20000; ++i) {
        text += "Dobar dan ";
    }
    OpenDoc doc(writeDoc(dir, text + "</d>"));
    const auto target = dir / "SARNA_tmp.rtf";
    std::ofstream(target) << "previous";
    const int status = RunWithFileSizeLimit(64 << 10, [&] {
        CRtfTraversal rtf(target.string(), doc.commands, doc.dict);
        try {
            rtf.run(doc.tree, doc.dict);
        } catch (const CRtfTraversal::WriteException&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(status, 0);
    // Had run opened the target itself for writing, the old text would be gone by the time the
    // limit was hit.
    EXPECT_EQ(readFile(target), "previous");
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
    }
}

} // namespace
