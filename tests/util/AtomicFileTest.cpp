#include "util/AtomicFile.h"

#include "FileHelpers.h"
#include "tests/ProcessLimits.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(AtomicFile, ReplacesTheTargetOnlyOnCommit) {
    const fs::path dir = testDir();
    writeFile(dir / "out.txt", "old");
    {
        CAtomicFile file(dir / "out.txt");
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("new "));
        ASSERT_TRUE(file.Write("text"));
        EXPECT_EQ(readFile(dir / "out.txt"), "old");
        ASSERT_TRUE(file.Commit()) << file.Error();
        EXPECT_TRUE(file.Error().empty());
    }
    EXPECT_EQ(readFile(dir / "out.txt"), "new text");
    EXPECT_EQ(listDir(dir), "out.txt");
}

TEST(AtomicFile, AnUncommittedFileLeavesTheOldOneAndNoTemporary) {
    const fs::path dir = testDir();
    writeFile(dir / "out.txt", "old");
    {
        CAtomicFile file(dir / "out.txt");
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("half"));
    }
    EXPECT_EQ(readFile(dir / "out.txt"), "old");
    EXPECT_EQ(listDir(dir), "out.txt");
}

TEST(AtomicFile, FailuresSayWhyAndLeaveNothingBehind) {
    const fs::path dir = testDir();
    CAtomicFile missingFolder(dir / "no-such-folder" / "out.txt");
    EXPECT_FALSE(missingFolder.Open());
    EXPECT_NE(missingFolder.Error().find("No such file or directory"), std::string::npos)
        << missingFolder.Error();

    // A non-empty folder at the target name cannot be replaced by a file.
    fs::create_directories(dir / "busy" / "inside");
    CAtomicFile onFolder(dir / "busy");
    ASSERT_TRUE(onFolder.Open());
    ASSERT_TRUE(onFolder.Write("text"));
    EXPECT_FALSE(onFolder.Commit());
    EXPECT_NE(onFolder.Error().find("cannot replace"), std::string::npos) << onFolder.Error();
    EXPECT_FALSE(onFolder.Write("more"));
    EXPECT_EQ(listDir(dir), "busy");
}

TEST(AtomicFile, APlantedLinkIsReplacedNotFollowed) {
    const fs::path dir = testDir();
    writeFile(dir / "victim.txt", "keep");
    fs::create_symlink(dir / "victim.txt", dir / "out.txt");
    CAtomicFile file(dir / "out.txt");
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Write("new"));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(readFile(dir / "victim.txt"), "keep");
    EXPECT_FALSE(fs::is_symlink(dir / "out.txt"));
    EXPECT_EQ(readFile(dir / "out.txt"), "new");
}

namespace {

struct PairCase {
    const char* name;
    bool oldPair;     // an old pair is there before
    bool failBetween; // the write fails after the first file is replaced
    bool busySecond;  // the second name is a non-empty folder
    bool expectSuccess;
};

} // namespace

TEST(AtomicFile, APairIsReplacedWholeOrNotAtAll) {
    const PairCase cases[] = {
        {"new pair", false, false, false, true},
        {"replaces an old pair", true, false, false, true},
        {"fails after the first rename", true, true, false, false},
        {"fails after the first rename, no old pair", false, true, false, false},
        {"second name cannot be replaced", true, false, true, false},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = testDir();
        if (c.oldPair) {
            writeFile(dir / "a.mst", "old master");
            writeFile(dir / "a.xrf", "old xrf");
        }
        if (c.busySecond) {
            fs::remove(dir / "a.xrf");
            fs::create_directories(dir / "a.xrf" / "inside");
        }
        const std::string before = listDir(dir);
        CAtomicFile first(dir / "a.mst");
        CAtomicFile second(dir / "a.xrf");
        ASSERT_TRUE(first.Open() && second.Open());
        ASSERT_TRUE(first.Write("new master") && second.Write("new xrf"));
        bool ran = false;
        const bool ok = CAtomicFile::CommitPair(first, second, [&] {
            ran = true;
            // By now the first new file is in place; the old one is kept aside.
            EXPECT_EQ(readFile(dir / "a.mst"), "new master");
            return !c.failBetween;
        });
        EXPECT_EQ(ok, c.expectSuccess);
        if (ok) {
            EXPECT_TRUE(ran);
            EXPECT_EQ(readFile(dir / "a.mst"), "new master");
            EXPECT_EQ(readFile(dir / "a.xrf"), "new xrf");
            EXPECT_EQ(listDir(dir), "a.mst a.xrf");
            continue;
        }
        EXPECT_FALSE(first.Error().empty() && second.Error().empty());
        EXPECT_EQ(listDir(dir), before);
        if (c.oldPair && !c.busySecond) {
            EXPECT_EQ(readFile(dir / "a.mst"), "old master");
            EXPECT_EQ(readFile(dir / "a.xrf"), "old xrf");
        }
    }
}

// A disk that fills up midway (here a file size limit): the old files stay, no temporary.
TEST(AtomicFile, AFullDiskLeavesTheOldFilesAndNoTemporary) {
    const fs::path dir = testDir();
    writeFile(dir / "out.txt", "old");
    writeFile(dir / "a.mst", "old master");
    writeFile(dir / "a.xrf", "old xrf");
    const std::string big(std::size_t{1} << 20, 'x');
    EXPECT_EQ(RunWithFileSizeLimit(64 << 10,
                                   [&] {
                                       CAtomicFile file(dir / "out.txt");
                                       const bool ok =
                                           file.Open() && file.Write(big) && file.Commit();
                                       return ok || file.Error().empty() ? 1 : 0;
                                   }),
              0);
    EXPECT_EQ(RunWithFileSizeLimit(64 << 10,
                                   [&] {
                                       CAtomicFile first(dir / "a.mst");
                                       CAtomicFile second(dir / "a.xrf");
                                       const bool ok = first.Open() && second.Open() &&
                                                       first.Write("new master") &&
                                                       second.Write(big) &&
                                                       CAtomicFile::CommitPair(first, second);
                                       return ok ? 1 : 0;
                                   }),
              0);
    EXPECT_EQ(readFile(dir / "out.txt"), "old");
    EXPECT_EQ(readFile(dir / "a.mst"), "old master");
    EXPECT_EQ(readFile(dir / "a.xrf"), "old xrf");
    EXPECT_EQ(listDir(dir), "a.mst a.xrf out.txt");
}
