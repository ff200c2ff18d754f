/*
 * Collects bytes in a randomly named temporary and renames it over the target. Open comes first,
 * then any number of Write calls, then one Commit; after a failed Write, later writes and Commit
 * return false.
 */
#include "storage/AtomicFile.h"

#include <random>
#include <string>
#include <system_error>

CAtomicFile::CAtomicFile(std::filesystem::path targetPath) : target(std::move(targetPath)) {}

CAtomicFile::~CAtomicFile() {
    if (file != nullptr) {
        // Closed before the removal, since Windows may refuse to delete an open file.
        std::fclose(file);
    }
    if (!committed && !temporary.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    }
}

bool CAtomicFile::Open() {
    if (file != nullptr) {
        return true;
    }
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp",
                      static_cast<unsigned long long>(random()));
        std::filesystem::path candidate = target;
        candidate += suffix;
        // "x": fails when anything, a dangling link included, already has the name.
        file = std::fopen(candidate.string().c_str(), "wbx");
        if (file != nullptr) {
            // Set only once the file was created here, so the destructor cannot remove another
            // file.
            temporary = candidate;
            buffer.resize(1 << 16);
            // Must precede the first write, and buffer must outlive the stream, which flushes from
            // it on closing.
            std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
            return true;
        }
    }
    return false;
}

bool CAtomicFile::Write(std::string_view bytes) {
    if (file == nullptr || failed) {
        return false;
    }
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        failed = true;
    }
    return !failed;
}

bool CAtomicFile::Commit() {
    if (file == nullptr || committed) {
        return false;
    }
    const bool flushed = std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    // The stream is gone even if fclose failed; null keeps the destructor from closing it again.
    file = nullptr;
    if (failed || !flushed || !closed) {
        return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        return false;
    }
    committed = true;
    return true;
}
