#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Writes a file as a new temporary file beside it that replaces the target only on
// Commit. The temporary is created exclusively, so a link planted at either name is never
// written through; the rename replaces a link at the target name instead of following it.
// Every failure removes the temporary and leaves the target as it was.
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

    // Replaces both targets, or neither: both temporaries are complete and on disk before
    // the first rename, and the old files are kept aside until both new ones are in place.
    // On failure the old pair is back and `Error()` of the failing file says why.
    // `afterFirst` runs between the two renames (a seam for tests; false makes it fail).
    static bool CommitPair(CAtomicFile& first, CAtomicFile& second,
                           const std::function<bool()>& afterFirst = {});

private:
    bool Finish(); // flushes to disk and closes: the temporary is complete
    bool Fail(const std::string& what, int code);
    void Discard();

    std::filesystem::path target;
    std::filesystem::path temporary;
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
