/*
 * Builds gzip lexicons from tab-separated text and checks both what the builder reports and what
 * it leaves on disk. Input goes through BuildLexicon into a file in the test's directory; the
 * returned counters are compared with the hand-written lines, and successful builds are often read
 * back through CPopuni, so writer and reader are tested against one another. Failing builds must
 * throw LexiconBuildError, keep an earlier output and leave no extra file, which is why directory
 * listings are compared whole. Source literals are UTF-8 while the lexicon holds ISO-8859-2, so
 * non-ASCII expectations pass through iso().
 */
#include "morphology/LexiconBuilder.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <zlib.h>

#include <gtest/gtest.h>

#include "morphology/Popuni.h"
#include "tests/ProcessLimits.h"
#include "tests/TestDir.h"
#include "text/StringUtils.h"

namespace {

// The converter is static, so it is set up at the first call and shared by the later ones.
std::string iso(const std::string& utf8) {
    static CStringUtils::CStringConverter c("UTF-8", "ISO-8859-2");
    return c.Convert(utf8);
}

// Binary mode keeps "\r\n" and NUL bytes exactly as the test wrote them. The temporary stream
// closes at the end of the statement, so the file is complete when the builder opens it.
void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A gzip file of `text`, through zlib's own writer.
void writeGzip(const std::filesystem::path& path, const std::string& text) {
    // A failing ASSERT returns from this helper only, not from the test that called it, and it
    // compiles only because the helper returns void.
    gzFile out = gzopen(path.string().c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // zlib takes the length as unsigned and returns an int, hence the two casts. A short write or
    // an error shows up as a different count.
    ASSERT_EQ(gzwrite(out, text.data(), static_cast<unsigned>(text.size())),
              static_cast<int>(text.size()));
    // Closing flushes what zlib still buffers and writes the trailer, so a late write error
    // appears only here.
    ASSERT_EQ(gzclose(out), Z_OK);
}

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Directory iteration has no fixed order. Sorting lets a test compare the whole listing with a
// literal list, which also catches files nobody expected.
std::vector<std::string> names(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The shared prefix stays outside the brackets and the endings go inside, in the order of the
// lemmas: "pisati" and "pisanje" share "pisa" and give "pisa[ti|nje]". When one lemma is itself
// the prefix, braces are used and its empty ending is left out, so "kuća", "kuć", "kuće" give
// "kuć{a|e}". Without a shared prefix the lemmas stand whole in brackets. One lemma is its own
// pattern and an empty list gives an empty string.
TEST(LexiconBuilder, DerivesLemmaPatterns) {
    using V = std::vector<std::string>;
    struct Case {
        V lemmas;
        std::string pattern;
    } cases[] = {
        {{"knjiga"}, "knjiga"},
        {{"pisati", "pisanje"}, "pisa[ti|nje]"}, // the whole common prefix
        {{iso("kuć"), iso("kuća")}, iso("kuć{a}")},
        {{iso("kuća"), iso("kuć"), iso("kuće")}, iso("kuć{a|e}")},
        {{"biti", "ne+biti"}, "[biti|ne+biti]"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeriveLemmaPattern(c.lemmas), c.pattern);
    }
}

TEST(LexiconBuilder, BuildsTheFixture) {
    const auto dir = testDir();
    const auto out = dir / "small.bin.gz";
    // The empty options leave pattern derivation off, so patterns in the result come from the
    // input's own column.
    const LexiconBuildStats s =
        BuildLexicon(std::string(LUMO_TEST_DATA_DIR) + "/data/lexicon-small.tsv", out.string(), {});
    EXPECT_EQ(s.malformed, 1u);
    EXPECT_EQ(s.unrepresentable, 0u);
    // ASSERT rather than EXPECT, because the next line indexes the first example.
    ASSERT_EQ(s.examples.size(), 1u);
    EXPECT_NE(s.examples[0].find("line 1"), std::string::npos);
    CPopuni lex(out.string().c_str(), nullptr);
    // The builder's count of forms must agree with what the loader finds in the file.
    EXPECT_EQ(lex.formCount(), s.forms);
    CPodaci r;
    ASSERT_TRUE(lex.lookup("sam", r));
    EXPECT_TRUE(r.lemmaPatterns.empty()); // no pattern column, nothing derived
    CPodaci dobro;
    ASSERT_TRUE(lex.lookup("dobro", dobro));
    // Two lemmas alone would not prove that the pattern column was read, so the patterns are
    // compared by value and in order.
    ASSERT_EQ(dobro.lemmas.size(), 2u);
    EXPECT_EQ(dobro.lemmaPatterns, (std::vector<std::string>{"dobro", "dobar"}));
    // Guards the loop below, which would pass without checking anything if the directory were
    // empty.
    EXPECT_TRUE(std::filesystem::directory_iterator(dir) != std::filesystem::directory_iterator());
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        EXPECT_EQ(e.path().filename(), "small.bin.gz"); // no temporary file left behind
    }
}

TEST(LexiconBuilder, GroupsLinesInAnyOrderAndReportsWhatItSkips) {
    const auto dir = testDir();
    const auto in = dir / "in.tsv";
    // The form "kuća" comes in three spellings with other lines in between, so grouping must work
    // on the lower-cased form and cannot rely on neighbouring lines. The first line ends in CR LF,
    // and its tag must still come out as "t1".
    writeText(in, "Kuća\tA\tt1\r\n"
                  "kuća\tB\tt2\n"
                  "\n"
                  "other\tC\tt9\n"
                  "KUĆA\tA\tt3\n"
                  "kuća\tA\tt1\n"      // a repeated entry is stored once
                  "køben\tkøben\tnp\n" // ø is not in ISO-8859-2
                  "only-two\tcolumns\n"
                  "bad\xC3\tx\ty\n" // invalid UTF-8
                  "kuća\tB\tt4");   // no final newline
    const auto out = dir / "out.bin.gz";
    // Puts an earlier output in place, so the build has to replace a file and not just create one.
    writeText(out, "old");
    // The true option turns on deriving patterns for forms whose lines bring none.
    const LexiconBuildStats s = BuildLexicon(in.string(), out.string(), {true});
    // These two are the line with ø and the one with invalid UTF-8. The malformed one is
    // "only-two", which lacks a column. The blank line is in neither count and gets no example,
    // hence three examples in all.
    EXPECT_EQ(s.unrepresentable, 2u);
    EXPECT_EQ(s.malformed, 1u);
    EXPECT_EQ(s.examples.size(), 3u);
    // Forms are "kuća" and "other". Lemmas are A and B for the first and C for the second. Entries
    // are A/t1, A/t3, B/t2, B/t4 and C/t9; the repeated A/t1 does not count again.
    EXPECT_EQ(s.forms, 2u);
    EXPECT_EQ(s.lemmas, 3u);
    EXPECT_EQ(s.entries, 5u);

    CPopuni lex(out.string().c_str(), nullptr);
    CPodaci r;
    ASSERT_TRUE(lex.lookup(iso("kuća"), r));
    ASSERT_EQ(r.lemmas.size(), 2u); // A's entries are put together
    EXPECT_EQ(r.lemmas[0].lemma, "A");
    EXPECT_EQ(r.lemmas[0].tags, (std::vector<std::string>{"t1", "t3"}));
    EXPECT_EQ(r.lemmas[1].lemma, "B");
    EXPECT_EQ(r.lemmas[1].tags, (std::vector<std::string>{"t2", "t4"}));
    // A and B share no prefix, so both stand whole in the brackets.
    EXPECT_EQ(r.lemmaPatterns, std::vector<std::string>{"[A|B]"}); // derived
    CPodaci o;
    ASSERT_TRUE(lex.lookup("other", o));
    EXPECT_EQ(o.lemmaPatterns, std::vector<std::string>{"C"});
}

TEST(LexiconBuilder, ReadsGzipInputAndFailsCleanly) {
    const auto dir = testDir();
    // First the input is missing, then the folder for the output. Both must surface as the
    // builder's own error type.
    EXPECT_THROW(BuildLexicon((dir / "absent.tsv").string(), (dir / "x.bin.gz").string(), {}),
                 LexiconBuildError);
    EXPECT_THROW(BuildLexicon(std::string(LUMO_TEST_DATA_DIR) + "/data/lexicon-small.tsv",
                              (dir / "no-such-dir" / "x.bin.gz").string(), {}),
                 LexiconBuildError);
    EXPECT_FALSE(std::filesystem::exists(dir / "x.bin.gz"));
    // An output that cannot be replaced (a folder with something in it) stays as it was, and
    // no temporary file is left beside it.
    std::filesystem::create_directories(dir / "busy.bin.gz" / "inside");
    // The input is good here, so the build gets as far as putting its result in place and fails
    // there.
    EXPECT_THROW(BuildLexicon(std::string(LUMO_TEST_DATA_DIR) + "/data/lexicon-small.tsv",
                              (dir / "busy.bin.gz").string(), {}),
                 LexiconBuildError);
    EXPECT_TRUE(std::filesystem::exists(dir / "busy.bin.gz" / "inside"));
    // Comparing the full listing covers the failed builds above as well, since they used the same
    // directory.
    EXPECT_EQ(names(dir), std::vector<std::string>{"busy.bin.gz"});
}

// The disk full midway: the previous lexicon stays as it was, and no temporary is left.
TEST(LexiconBuilder, AFullDiskLeavesThePreviousLexicon) {
    const auto dir = testDir();
    std::string tsv;
    // Distinct forms and lemmas keep the compressed output large enough to pass the 16 KB limit
    // below. With a small output the build would succeed and the test would fail.
    for (int i = 0; i < 40000; ++i) {
        tsv += "oblik" + std::to_string(i) + "\tlema" + std::to_string(i) + "\tN\n";
    }
    // Both files are written before the size limit applies, so the limit can only hit the
    // builder's own writing.
    std::ofstream(dir / "in.tsv", std::ios::binary) << tsv;
    std::ofstream(dir / "x.bin.gz", std::ios::binary) << "previous";
    // The outcome comes back as a status: 0 when the builder reported its error, 1 when it
    // finished in spite of the limit.
    const int status = RunWithFileSizeLimit(16 << 10, [&] {
        try {
            BuildLexicon((dir / "in.tsv").string(), (dir / "x.bin.gz").string(), {});
        } catch (const LexiconBuildError&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(status, 0);
    std::ifstream in(dir / "x.bin.gz", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "previous");
    EXPECT_EQ(names(dir), (std::vector<std::string>{"in.tsv", "x.bin.gz"}));
}

TEST(LexiconBuilder, ACutOrDamagedGzipInputWritesNothing) {
    const auto dir = testDir();
    std::string text;
    for (int i = 0; i < 50000; ++i) {
        text += "oblik" + std::to_string(i) + "\tlema" + std::to_string(i % 700) + "\tN\n";
    }
    writeGzip(dir / "whole.tsv.gz", text);
    const std::string whole = readBytes(dir / "whole.tsv.gz");
    std::string badCrc = whole;
    // A gzip file ends with four bytes of CRC and four of length, so the fifth byte from the end
    // belongs to the CRC. Flipping one bit there leaves the data and the length right, and only
    // the checksum comparison can notice.
    badCrc[badCrc.size() - 5] ^= 0x20;
    // The second case drops just the eight trailer bytes: the compressed data is complete, so the
    // builder must also insist on a proper end of the stream.
    const std::pair<const char*, std::string> cases[] = {
        {"cut in the middle", whole.substr(0, whole.size() / 2)},
        {"cut before the trailer", whole.substr(0, whole.size() - 8)},
        {"bad CRC", badCrc},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Both files are rewritten in each round, so one case cannot pass on what another left
        // behind.
        writeText(dir / "bad.tsv.gz", bytes);
        writeText(dir / "out.bin.gz", "old");
        try {
            BuildLexicon((dir / "bad.tsv.gz").string(), (dir / "out.bin.gz").string(), {});
            ADD_FAILURE() << "a damaged input was taken";
        } catch (const LexiconBuildError& e) {
            // The message has to name the input file, so that a user can tell which one is
            // damaged.
            EXPECT_NE(std::string(e.what()).find("bad.tsv.gz"), std::string::npos) << e.what();
        }
        EXPECT_EQ(readBytes(dir / "out.bin.gz"), "old");
        EXPECT_EQ(names(dir),
                  (std::vector<std::string>{"bad.tsv.gz", "out.bin.gz", "whole.tsv.gz"}));
    }
    // The whole file builds.
    const LexiconBuildStats s =
        BuildLexicon((dir / "whole.tsv.gz").string(), (dir / "out.bin.gz").string(), {});
    // The forms are distinct although only 700 lemmas are in use, so each line gives one form. It
    // also shows that the rejections above came from the damage and not from the text.
    EXPECT_EQ(s.forms, 50000u);
}

TEST(LexiconBuilder, ALineWithANulByteIsSkippedAndReported) {
    const auto dir = testDir();
    const auto in = dir / "in.tsv";
    // The length must be given, as a string made from the bare literal would stop at the first
    // NUL. It is 12 + 15 + 15 = 42 bytes, with "ć" taking two in UTF-8; a change to the text needs
    // a new count.
    writeText(in, std::string("prvi\tlema\tN\n"
                              "dru\0gi\tlema2\tN\n"
                              "treći\tlema3\tV\n",
                              42));
    const auto out = dir / "out.bin.gz";
    const LexiconBuildStats s = BuildLexicon(in.string(), out.string(), {});
    EXPECT_EQ(s.withNul, 1u);
    ASSERT_EQ(s.examples.size(), 1u);
    // The NUL is shown as a backslash and a zero, so the message can be printed whole.
    EXPECT_EQ(s.examples[0], "line 2 (a NUL byte): dru\\0gi\tlema2\tN");
    EXPECT_EQ(s.forms, 2u);
    // Every later string keeps its number: the forms find their own lemmas.
    CPopuni lex(out.string().c_str(), nullptr);
    // Strings are numbered by their place in a NUL-terminated pool. A stored NUL would split one
    // string in two and shift the later numbers by one, which the form after the bad line would
    // show.
    CPodaci r;
    ASSERT_TRUE(lex.lookup(iso("treći"), r));
    ASSERT_EQ(r.lemmas.size(), 1u);
    EXPECT_EQ(r.lemmas[0].lemma, "lema3");
    EXPECT_EQ(r.lemmas[0].tags, std::vector<std::string>{"V"});
    // The part before the NUL must not have become a form of its own.
    EXPECT_FALSE(lex.lookup("dru", r));
}

// One form with a great many lines: each is looked at once, not against all before it
// (the hang guard is generous: before, 100,000 lines took 10 s). Memory stays near the input.
TEST(LexiconBuilder, OneFormOfAGreatManyLinesIsGroupedInOnePass) {
    const auto dir = testDir();
    std::string text;
    for (int i = 0; i < 300000; ++i) {
        text += "voda\tlema" + std::to_string(i) + "\tN\n";
    }
    writeText(dir / "in.tsv", text);
    // A steady clock is not affected by changes of the system time during the test.
    const auto started = std::chrono::steady_clock::now();
    const LexiconBuildStats s =
        BuildLexicon((dir / "in.tsv").string(), (dir / "out.bin.gz").string(), {});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    EXPECT_EQ(s.forms, 1u);
    // Counts the shortened form, not the lines dropped from it.
    EXPECT_EQ(s.truncated, 1u);
    CPopuni lex((dir / "out.bin.gz").string().c_str(), nullptr);
    CPodaci r;
    ASSERT_TRUE(lex.lookup("voda", r));
    // The record stores its count in a signed byte, so 127 is the most it can hold. The first 127
    // lemmas are kept, "lema0" to "lema126", and the rest are dropped.
    EXPECT_EQ(r.lemmas.size(), 127u);
    EXPECT_EQ(r.lemmas[0].lemma, "lema0"); // lemmas in order of first occurrence
    EXPECT_EQ(r.lemmas[126].lemma, "lema126");
}

// Input without a line break ends with a clear message, in bounded memory.
TEST(LexiconBuilder, InputWithoutLineBreaksIsRefused) {
    const auto dir = testDir();
    // Eight megabytes of the letter x without a line break, well past the 1 MB allowed for a line.
    writeText(dir / "zeros.bin", std::string(std::size_t{8} << 20, 'x'));
    EXPECT_TRUE(RunsWithinMemory(std::size_t{256} << 20, [&] {
        // Only the expected message returns normally. A different message is thrown on, and an
        // accepted input throws after the try block, where this handler cannot catch it.
        try {
            BuildLexicon((dir / "zeros.bin").string(), (dir / "out.bin.gz").string(), {});
        } catch (const LexiconBuildError& error) {
            if (std::string(error.what()).find("a line longer than 1 MB") == std::string::npos) {
                throw;
            }
            return;
        }
        throw std::runtime_error("accepted");
    }));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.bin.gz"));
}

} // namespace
