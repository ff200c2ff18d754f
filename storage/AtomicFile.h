#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

// Writes a file as a new temporary file beside it that replaces the target only on
// Commit. The temporary is created exclusively, so a link planted at either name is never
// written through; the rename replaces a link at the target name instead of following it.
class CAtomicFile {
public:
    explicit CAtomicFile(std::filesystem::path target);
    ~CAtomicFile(); // removes the temporary unless committed
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    bool Open();
    bool Write(std::string_view bytes);
    // Flushes, closes and renames over the target; false (and the target untouched) on
    // any failure, including an earlier failed write.
    bool Commit();

private:
    std::filesystem::path target;
    std::filesystem::path temporary;
    std::FILE* file = nullptr;
    std::vector<char> buffer;
    bool failed = false;
    bool committed = false;
};
