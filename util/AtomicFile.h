#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Writes a file as a new temporary file beside it that replaces the target only on
// Commit. The temporary is created exclusively, so a link planted at the temporary's name is
// never written through. What the target name is decides how it is written:
// - a regular file or nothing: replaced whole on Commit, keeping the old file's permissions;
// - a symbolic link: the file it leads to is replaced that way, in its own folder, and the
//   link stays;
// - a device or a pipe: written directly, as the shell would (nothing to replace);
// - "-": standard output, which is never closed.
// Every failure removes the temporary and leaves the target as it was. A failed write to
// standard output says "write error: <the system's reason>".
// Temporaries carry the writer's process id: one left by a writer that no longer runs is
// removed when the next writer of the same target opens it.
class CAtomicFile {
public:
    explicit CAtomicFile(std::filesystem::path target);
    ~CAtomicFile(); // removes the temporary unless committed
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    bool Open();
    bool Write(std::string_view bytes);
    // Flushes to disk, closes and renames over the target; false (and the target untouched)
    // on any failure, including an earlier failed write.
    bool Commit();

    // Why the last call failed ("cannot create ...: Permission denied"); empty when none did.
    const std::string& Error() const { return error; }
    // The system's error number behind Error() (EACCES, ENOSPC ...), 0 when none was given:
    // for a window that says the cause in its own language.
    int ErrorCode() const { return errorCode; }
    const std::filesystem::path& Target() const { return target; }
    // Whether the bytes go straight to their destination (standard output, a device, a pipe)
    // rather than through a temporary.
    bool Direct() const { return kind != Kind::kReplace; }

    // Replaces both targets, or neither: both temporaries are complete and on disk before
    // the first rename, and the old files are kept aside until both new ones are in place.
    // On failure the old pair is back and `Error()` of the failing file says why. A writer
    // killed during the renames leaves what RecoverPair completes.
    // `afterFirst` runs between the two renames (a seam for tests; false makes it fail).
    static bool CommitPair(CAtomicFile& first, CAtomicFile& second,
                           const std::function<bool()>& afterFirst = {});

private:
    enum class Kind { kReplace, kDirect, kStandardOutput };

    bool Finish(); // flushes to disk and closes: the temporary is complete
    bool Fail(const std::string& what, int code);
    void Discard();

    std::filesystem::path target;
    std::filesystem::path destination; // the target with its links followed
    std::filesystem::path temporary;
    Kind kind = Kind::kReplace;
    int slot = -1; // in the list of temporaries removed on a signal
    std::FILE* file = nullptr;
    std::vector<char> buffer;
    std::string error;
    int errorCode = 0;
    bool failed = false;
    bool committed = false;
};

// Unique name beside `target`, created exclusively and closed: reserved for a rename.
// Empty when none could be created (`error` says why).
std::filesystem::path ReserveNameBeside(const std::filesystem::path& target, const char* kind,
                                        std::string& error);

// Repairs what a pair writer that no longer runs left of `first` and `second`: a pair whose
// renames had begun (both new files were complete by then) is completed with the new files;
// the files of an older naming without a process id give the old pair back. The stale
// temporaries go in both cases. A writer still running is left alone. True when it changed
// anything.
bool RecoverPair(const std::filesystem::path& first, const std::filesystem::path& second);

// From here on SIGINT and SIGTERM remove this process's temporaries (a pair in the middle
// of its renames is left for RecoverPair) and then end the process by the signal.
void RemoveTemporariesOnSignal();
