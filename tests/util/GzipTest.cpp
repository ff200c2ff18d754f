/*
 * Checks CGzipWriter and CGzipReader by round trips: writeGzip sends text through a CAtomicFile,
 * and readAll drains a reader into one string. Failures come back in that same string as "ERROR:
 * ...", so a test compares one value whether it expects text or a reason. Plain files must come
 * through unchanged, damaged ones must fail, and standard input must behave like a file.
 */
#include "util/Gzip.h"

#include "FileHelpers.h"
#include "util/AtomicFile.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// More than 300 KB, so that reading it back through the 4096-byte buffer of readAll takes many
// calls.
std::string sampleText() {
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += "line " + std::to_string(i) + "\tkuća\tN\n";
    }
    return text;
}

void writeGzip(const fs::path& path, const std::string& text) {
    CAtomicFile file(path);
    ASSERT_TRUE(file.Open());
    CGzipWriter out(file);
    // The text is split at byte 1000 to show that separate writes join into one stream.
    ASSERT_TRUE(out.Write(text.substr(0, 1000)));
    ASSERT_TRUE(out.Write(text.substr(1000)));
    // Finish has to come before Commit: the end of the gzip data must be in the file before it
    // takes its final name.
    ASSERT_TRUE(out.Finish());
    ASSERT_TRUE(file.Commit());
}

// Everything the reader gives, or "ERROR: ..." once it fails.
std::string readAll(CGzipReader& in) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const int64_t got = in.Read(buffer, sizeof buffer);
        if (got < 0) {
            return "ERROR: " + in.Error();
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    // Close can still report an error after the last byte was read, so the text counts only if
    // Close succeeds.
    return in.Close() ? text : "ERROR: " + in.Error();
}

std::string readAll(const fs::path& path) {
    CGzipReader in;
    if (!in.Open(path.string())) {
        return "ERROR: " + in.Error();
    }
    return readAll(in);
}

} // namespace

TEST(Gzip, ReadsWhatItWroteAndPlainFilesAsThey) {
    const fs::path dir = testDir();
    const std::string text = sampleText();
    writeGzip(dir / "text.gz", text);
    EXPECT_NE(readFile(dir / "text.gz").substr(0, 2), "li"); // really compressed
    EXPECT_EQ(readAll(dir / "text.gz"), text);
    writeFile(dir / "plain.txt", text);
    EXPECT_EQ(readAll(dir / "plain.txt"), text);
    writeFile(dir / "empty.txt", "");
    EXPECT_EQ(readAll(dir / "empty.txt"), "");
    EXPECT_EQ(listDir(dir), "empty.txt plain.txt text.gz");
}

TEST(Gzip, CutOrDamagedDataIsAnErrorNotAnEarlyEnd) {
    const fs::path dir = testDir();
    writeGzip(dir / "text.gz", sampleText());
    const std::string whole = readFile(dir / "text.gz");
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string badCrc = whole;
    // A gzip file ends with four bytes of CRC and four of length. The sixth byte from the end
    // therefore lies in the CRC, and the XOR is sure to change it.
    badCrc[badCrc.size() - 6] ^= 0x55;
    std::string badData = whole;
    badData[whole.size() / 2] ^= 0x55;
    const Case cases[] = {
        {"cut in the middle", whole.substr(0, whole.size() / 2)},
        {"cut in the trailer", whole.substr(0, whole.size() - 3)},
        {"bad CRC", badCrc},
        {"damaged data", badData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir / "bad.gz", c.bytes);
        const std::string got = readAll(dir / "bad.gz");
        // rfind with position 0 can match only at the very start, so this asks whether the result
        // begins with "ERROR: ".
        EXPECT_EQ(got.rfind("ERROR: ", 0), 0u) << got.size() << " bytes read";
        EXPECT_NE(got.find("bad.gz"), std::string::npos) << got;
    }
}

TEST(Gzip, ReadExactRefusesAShortStream) {
    const fs::path dir = testDir();
    writeFile(dir / "short.txt", "abc");
    CGzipReader in;
    ASSERT_TRUE(in.Open((dir / "short.txt").string()));
    char buffer[8];
    EXPECT_TRUE(in.ReadExact(buffer, 2));
    // One of the three bytes is left, fewer than the two asked for, so the call has to fail
    // instead of giving a part.
    EXPECT_FALSE(in.ReadExact(buffer, 2));
    EXPECT_FALSE(in.Error().empty());
}

TEST(Gzip, OpenFailsWithTheReason) {
    const fs::path dir = testDir();
    // A pipe nobody writes to would block the open for ever: it is refused at once.
    ASSERT_EQ(mkfifo((dir / "pipe.xml").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.xml");
    writeFile(dir / "locked.xml", "<a/>");
    fs::permissions(dir / "locked.xml", fs::perms::none);
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"absent.gz", "No such file or directory"},
        {"pipe.xml", "not a regular file"},
        {"folder.xml", "Is a directory"},
        {"locked.xml", geteuid() == 0 ? "" : "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGzipReader in;
        const std::string path = (dir / c.name).string();
        if (*c.reason == '\0') {
            continue; // root reads what it likes
        }
        EXPECT_FALSE(in.Open(path));
        EXPECT_EQ(in.Error(), path + ": " + c.reason);
    }
}

TEST(Gzip, ReadsStandardInputCompressedOrPlain) {
    const fs::path dir = testDir();
    const std::string text = sampleText();
    writeGzip(dir / "text.gz", text);
    writeFile(dir / "plain.txt", text);
    for (const char* name : {"text.gz", "plain.txt"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(std::freopen((dir / name).string().c_str(), "rb", stdin), nullptr);
        CGzipReader in;
        ASSERT_TRUE(in.OpenStandardInput());
        EXPECT_EQ(readAll(in), text);
        // The first reader has used up the input, so standard input is opened anew before "-" is
        // tried.
        ASSERT_NE(std::freopen((dir / name).string().c_str(), "rb", stdin), nullptr);
        CGzipReader dash;
        ASSERT_TRUE(dash.Open("-"));
        EXPECT_EQ(readAll(dash), text);
    }
}
