/*
 * Exercises CAtomicFile on real files: text written after Open must stay out of sight under the
 * target name until Commit, and a writer that is dropped, fails or dies from a handled signal must
 * leave no temporary. The tests lay files in testDir(), run a writer, then compare contents with
 * readFile and leftovers with listDir. Steps that kill a process or need a second one run in a
 * child, which reports through its exit status. Pairs are covered from both ends: CommitPair
 * replaces two files together, and RecoverPair settles what a killed writer left on disk.
 */
#include "util/AtomicFile.h"

#include "FileHelpers.h"
#include "tests/ProcessLimits.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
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
        // Read while the writer is still open: both writes have succeeded, yet the target name
        // still shows the old text.
        EXPECT_EQ(readFile(dir / "out.txt"), "old");
        ASSERT_TRUE(file.Commit()) << file.Error();
        EXPECT_TRUE(file.Error().empty());
    }
    EXPECT_EQ(readFile(dir / "out.txt"), "new text");
    // listDir gives every name in the folder, so an exact match also proves that no temporary is
    // left beside the target.
    EXPECT_EQ(listDir(dir), "out.txt");
}

TEST(AtomicFile, AnUncommittedFileLeavesTheOldOneAndNoTemporary) {
    const fs::path dir = testDir();
    writeFile(dir / "out.txt", "old");
    {
        // The inner block ends without Commit, so the destructor has to discard the temporary
        // before the checks after the block run.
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
    // Open and Write succeed although the target is a folder; the clash only shows when Commit
    // tries to take over the name.
    ASSERT_TRUE(onFolder.Open());
    ASSERT_TRUE(onFolder.Write("text"));
    EXPECT_FALSE(onFolder.Commit());
    EXPECT_NE(onFolder.Error().find("cannot replace"), std::string::npos) << onFolder.Error();
    // A writer whose Commit has failed takes no more text.
    EXPECT_FALSE(onFolder.Write("more"));
    EXPECT_EQ(listDir(dir), "busy");
}

// A link is written through: the file it leads to is replaced in its own folder and the
// link stays; an existing file keeps its permissions.
TEST(AtomicFile, WritesThroughALinkAndKeepsTheMode) {
    const fs::path dir = testDir();
    fs::create_directory(dir / "real");
    writeFile(dir / "real" / "target.txt", "old");
    fs::permissions(dir / "real" / "target.txt",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A relative link is resolved from the folder that holds the link, so this one leads to
    // dir/real/target.txt wherever the test is started.
    fs::create_symlink("real/target.txt", dir / "link.txt");
    fs::create_symlink("link.txt", dir / "chain.txt");
    // Nothing exists at the end of this link, but its folder does, so the write has to create
    // real/created.txt.
    fs::create_symlink("real/created.txt", dir / "dangling.txt");
    // This link leads to itself. Following it never reaches a file, so Open has to give up with an
    // error, as checked at the end.
    fs::create_symlink("loop.txt", dir / "loop.txt");
    for (const char* name : {"link.txt", "chain.txt", "dangling.txt"}) {
        SCOPED_TRACE(name);
        CAtomicFile file(dir / name);
        // Each writer writes its own link's name, so the text found later tells which link was
        // written through last.
        ASSERT_TRUE(file.Open() && file.Write(name) && file.Commit()) << file.Error();
        EXPECT_TRUE(fs::is_symlink(dir / name));
        EXPECT_EQ(readFile(dir / name), name);
    }
    // link.txt and chain.txt both end at this file. The loop writes "link.txt" first and then
    // "chain.txt", so the second text remains; "dangling.txt" went to created.txt.
    EXPECT_EQ(readFile(dir / "real" / "target.txt"), "chain.txt");
    EXPECT_EQ(fs::status(dir / "real" / "target.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(listDir(dir / "real"), "created.txt target.txt");
    CAtomicFile loop(dir / "loop.txt");
    EXPECT_FALSE(loop.Open());
    EXPECT_NE(loop.Error().find("symbolic links"), std::string::npos) << loop.Error();
}

// A pipe or a device is written, never replaced by a file.
TEST(AtomicFile, WritesDirectlyToAPipeOrADevice) {
    const fs::path dir = testDir();
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    // Opening a pipe for writing normally waits until someone opens it for reading, so the reader
    // has to be another process.
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        const std::string got = readFile(dir / "pipe");
        // _exit leaves the child at once, without running the exit handlers and stream flushes it
        // inherited from the test process. A failed EXPECT here would not count in the parent, so
        // the result travels as the exit status.
        _exit(got == "through the pipe" ? 0 : 1);
    }
    CAtomicFile pipe(dir / "pipe");
    // Commit has to close the pipe: the child reads up to end of file, and this object is still
    // alive when waitpid below waits for the child.
    EXPECT_TRUE(pipe.Open() && pipe.Direct() && pipe.Write("through the pipe") && pipe.Commit())
        << pipe.Error();
    int status = 0;
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(fs::status(dir / "pipe").type(), fs::file_type::fifo);
    EXPECT_EQ(listDir(dir), "pipe");

    CAtomicFile device("/dev/null");
    EXPECT_TRUE(device.Open() && device.Write("nothing") && device.Commit()) << device.Error();
    EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
}

// "-" is standard output; a failed write there says "write error" and why.
TEST(AtomicFile, DashIsStandardOutput) {
    const fs::path dir = testDir();
    const fs::path error = dir / "error.txt";
    // Gives 0 when everything was written, 1 when the writer failed and its message is in
    // error.txt, and 3 when standard output could not be redirected. The lambda returns only a
    // number, so the message needs a file. The limit of 1 << 30 bytes is far above the few bytes
    // written.
    const auto writeTo = [&error](const fs::path& where) {
        return RunWithFileSizeLimit(1 << 30, [&] {
            if (std::freopen(where.c_str(), "wb", stdout) == nullptr) {
                return 3;
            }
            CAtomicFile out("-");
            const bool ok =
                out.Open() && out.Direct() && out.Write("to standard output") && out.Commit();
            if (ok) {
                return 0;
            }
            std::FILE* report = std::fopen(error.c_str(), "wb");
            std::fputs(out.Error().c_str(), report);
            std::fclose(report);
            return 1;
        });
    };
    EXPECT_EQ(writeTo(dir / "out.txt"), 0);
    EXPECT_EQ(readFile(dir / "out.txt"), "to standard output");
    // Writes to /dev/full fail with "No space left on device". Not every system has it, so this
    // part runs only where it exists.
    if (fs::exists("/dev/full")) {
        EXPECT_EQ(writeTo("/dev/full"), 1);
        EXPECT_EQ(readFile(error), "write error: No space left on device");
    }
}
namespace {

struct PairCase {
    const char* name;
    bool oldPair;     // an old pair is there before
    bool failBetween; // the write fails after the first file is replaced
    bool busySecond;  // the second name is a non-empty folder
    // Where this is false, the folder must also list the same names afterwards as before.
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
            // A folder cannot be created under a name that a file holds, so the old a.xrf goes
            // first.
            fs::remove(dir / "a.xrf");
            fs::create_directories(dir / "a.xrf" / "inside");
        }
        // Taken before the writers open, so it holds no temporaries. With no old pair it is "",
        // and a failed CommitPair must then take away the new a.mst as well.
        const std::string before = listDir(dir);
        CAtomicFile first(dir / "a.mst");
        CAtomicFile second(dir / "a.xrf");
        ASSERT_TRUE(first.Open() && second.Open());
        ASSERT_TRUE(first.Write("new master") && second.Write("new xrf"));
        bool ran = false;
        // The callback runs between the two replacements, and its false return makes CommitPair
        // fail at the point where only the first file is new. Whether it ran is checked only after
        // a success.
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
        // Either writer may carry the reason, so it is enough that one of the two messages is not
        // empty.
        EXPECT_FALSE(first.Error().empty() && second.Error().empty());
        EXPECT_EQ(listDir(dir), before);
        // The busy row is left out because its a.xrf is a folder and has no text to compare.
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
    // 1 MiB against a limit of 64 << 10 = 65536 bytes, so the text cannot fit.
    const std::string big(std::size_t{1} << 20, 'x');
    EXPECT_EQ(RunWithFileSizeLimit(64 << 10,
                                   [&] {
                                       CAtomicFile file(dir / "out.txt");
                                       const bool ok =
                                           file.Open() && file.Write(big) && file.Commit();
                                       // The condition groups as (ok || empty message) ? 1 : 0, so
                                       // 0 means that the write failed and also said why.
                                       return ok || file.Error().empty() ? 1 : 0;
                                   }),
              0);
    EXPECT_EQ(RunWithFileSizeLimit(64 << 10,
                                   [&] {
                                       CAtomicFile first(dir / "a.mst");
                                       CAtomicFile second(dir / "a.xrf");
                                       // The ten bytes of "new master" fit and the second text
                                       // does not. The && chain then stops before CommitPair, or
                                       // CommitPair itself has to refuse; in both cases neither
                                       // old file may change.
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

namespace {

// The id of a process that has ended.
pid_t EndedProcess() {
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    int status = 0;
    // Waiting also reaps the child. Until then it would be a zombie whose id still counts as a
    // process.
    waitpid(child, &status, 0);
    return child;
}

// Builds the name of a writer's side file. For a.mst, process 4321, hex 00aa and kind tmp it gives
// "a.mst.4321-00aa.tmp"; pid 0 leaves the process part out, as in the older naming:
// "a.mst.00aa.tmp".
std::string Leftover(const fs::path& target, pid_t pid, const char* hex, const char* kind) {
    std::string name = target.string() + ".";
    if (pid != 0) {
        name += std::to_string(pid) + "-";
    }
    return name + hex + "." + kind;
}

// One file of the pair as a writer killed during its renames leaves it.
struct Left {
    const char* target; // "old", "new" or nullptr (absent)
    // "half" stands for a text the writer had not finished, "new" for a complete one.
    const char* temporary;
    const char* aside; // "" for the empty name reserved where nothing was
};

struct RecoveryCase {
    const char* name;
    // The side files then carry no process id in their names.
    bool olderNaming;
    Left master;
    Left crossReference;
    const char* expected; // the pair's texts afterwards, "none" for no pair
};

} // namespace

TEST(AtomicFile, RecoverPairCompletesWhatAKilledWriterLeft) {
    // With process ids in the names, an .old file beside both targets means that the renames had
    // begun, so both new texts were complete and the pair is carried forward to "new". Without any
    // .old file the temporaries are dropped and the old pair stays. In the older naming, a pair
    // with only the first file replaced goes back to "old".
    const RecoveryCase cases[] = {
        {"before the renames", false, {"old", "half", nullptr}, {"old", nullptr, nullptr}, "old"},
        {"first moved aside", false, {nullptr, "new", "old"}, {"old", "new", ""}, "new"},
        {"both moved aside", false, {nullptr, "new", "old"}, {nullptr, "new", "old"}, "new"},
        {"first replaced", false, {"new", nullptr, "old"}, {nullptr, "new", "old"}, "new"},
        {"first replaced, no old pair", false, {"new", nullptr, ""}, {nullptr, "new", ""}, "new"},
        {"both replaced", false, {"new", nullptr, "old"}, {"new", nullptr, "old"}, "new"},
        {"older naming: first replaced",
         true,
         {"new", nullptr, "old"},
         {nullptr, "new", "old"},
         "old"},
        {"older naming: both replaced",
         true,
         {"new", nullptr, "old"},
         {"new", nullptr, "old"},
         "new"},
        {"older naming: killed while writing",
         true,
         {nullptr, "half", nullptr},
         {nullptr, nullptr, nullptr},
         "none"},
    };
    const pid_t gone = EndedProcess();
    for (const RecoveryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = testDir();
        const pid_t pid = c.olderNaming ? 0 : gone;
        // Lays out one file of the pair. The kind is added to each text, as in "old master" or
        // "new xrf", so the final check notices a mixed pair as well as swapped files.
        const auto lay = [&](const fs::path& target, const Left& left, const char* kind) {
            if (left.target != nullptr) {
                writeFile(target, std::string(left.target) + " " + kind);
            }
            if (left.temporary != nullptr) {
                writeFile(Leftover(target, pid, "00112233445566aa", "tmp"),
                          std::string(left.temporary) + " " + kind);
            }
            if (left.aside != nullptr) {
                // An empty aside becomes a file of zero bytes: the name is reserved, but there was
                // no old text to keep. A nullptr makes no file at all.
                writeFile(Leftover(target, pid, "00112233445566bb", "old"),
                          *left.aside ? std::string(left.aside) + " " + kind : "");
            }
        };
        lay(dir / "a.mst", c.master, "master");
        lay(dir / "a.xrf", c.crossReference, "xrf");
        // A writer that still runs keeps its files.
        writeFile(Leftover(dir / "a.mst", getpid(), "00112233445566cc", "tmp"), "mine");
        // Each row has at least one side file of a dead or unnamed writer, so there is something
        // to settle and true is expected, even where no pair comes out of it.
        EXPECT_TRUE(RecoverPair(dir / "a.mst", dir / "a.xrf"));
        const std::string mine =
            fs::path(Leftover(dir / "a.mst", getpid(), "00112233445566cc", "tmp")).filename();
        if (std::string(c.expected) == "none") {
            EXPECT_EQ(listDir(dir), mine);
            continue;
        }
        // The names are sorted: "a.mst" comes before the longer name that starts with it, and both
        // before "a.xrf".
        EXPECT_EQ(listDir(dir), "a.mst " + mine + " a.xrf");
        EXPECT_EQ(readFile(dir / "a.mst"), std::string(c.expected) + " master");
        EXPECT_EQ(readFile(dir / "a.xrf"), std::string(c.expected) + " xrf");
    }
}

// A writer really killed between its renames; and the next writer's own clean-up.
TEST(AtomicFile, AWriterKilledBetweenTheRenamesIsCompletedAndItsTemporariesGo) {
    const fs::path dir = testDir();
    writeFile(dir / "a.mst", "old master");
    writeFile(dir / "a.xrf", "old xrf");
    ASSERT_EQ(RunInChildProcess([&] {
                  CAtomicFile first(dir / "a.mst");
                  CAtomicFile second(dir / "a.xrf");
                  // Opened and half written but never committed, so that its temporary is still
                  // there after the child ends.
                  CAtomicFile single(dir / "out.txt");
                  if (first.Open() && second.Open() && single.Open() && single.Write("half") &&
                      first.Write("new master") && second.Write("new xrf")) {
                      CAtomicFile::CommitPair(first, second, [] {
                          // _exit skips the destructors, which would otherwise remove the
                          // temporaries. The 9 also tells this point from the 1 returned when an
                          // earlier step fails or CommitPair comes back.
                          _exit(9); // as a kill would
                          return true;
                      });
                  }
                  return 1;
              }),
              9);
    EXPECT_EQ(readFile(dir / "a.mst"), "new master");
    // The old a.xrf has already been moved aside and the new one is not yet in place, so the name
    // is missing until RecoverPair finishes the work.
    EXPECT_FALSE(fs::exists(dir / "a.xrf"));
    EXPECT_TRUE(RecoverPair(dir / "a.mst", dir / "a.xrf"));
    EXPECT_EQ(readFile(dir / "a.xrf"), "new xrf");
    // The pair is settled now, so a second call finds nothing to do and says so with false.
    EXPECT_FALSE(RecoverPair(dir / "a.mst", dir / "a.xrf"));

    // The single file's temporary is removed by the next writer of that name.
    const std::string left = listDir(dir);
    // Names are joined by single spaces, so two spaces mean three names: a.mst, a.xrf and the
    // temporary of out.txt.
    EXPECT_EQ(std::count(left.begin(), left.end(), ' '), 2) << left;
    CAtomicFile next(dir / "out.txt");
    ASSERT_TRUE(next.Open() && next.Write("whole") && next.Commit());
    EXPECT_EQ(listDir(dir), "a.mst a.xrf out.txt");
}

TEST(AtomicFile, ASignalRemovesTheTemporaries) {
    const fs::path dir = testDir();
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Called in the child, so the test process keeps its own signal handling.
            RemoveTemporariesOnSignal();
            CAtomicFile file(dir / "out.txt");
            // A second open writer shows that the clean-up covers more than one temporary.
            CAtomicFile gzip(dir / "out.bin.gz");
            if (file.Open() && gzip.Open() && file.Write("half") && gzip.Write("half")) {
                std::raise(signal);
            }
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The child must die from the signal itself, not exit normally after the clean-up, so that
        // its parent sees the true cause. Exit status 1 would mean that a writer failed or that
        // raise returned.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        EXPECT_EQ(listDir(dir), "");
    }
}
