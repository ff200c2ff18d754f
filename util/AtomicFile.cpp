#include "util/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// A name that nothing has: "x" fails when anything, a dangling link included, already has it.
std::FILE* CreateExclusive(const std::filesystem::path& target, const char* kind,
                           std::filesystem::path& created, int& code) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    code = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%016llx.%s",
                      static_cast<unsigned long long>(random()), kind);
        std::filesystem::path candidate = target;
        candidate += suffix;
        errno = 0;
        std::FILE* file = std::fopen(candidate.string().c_str(), "wbx");
        if (file != nullptr) {
            created = candidate;
            return file;
        }
        code = errno;
        if (code != EEXIST) {
            break; // a folder that cannot be written will not become writable on retry
        }
    }
    return nullptr;
}

bool SyncToDisk(std::FILE* file) {
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

std::string Describe(const std::string& what, int code) {
    return code != 0 ? what + ": " + std::generic_category().message(code) : what;
}

} // namespace

std::filesystem::path ReserveNameBeside(const std::filesystem::path& target, const char* kind,
                                        std::string& error) {
    std::filesystem::path created;
    int code = 0;
    std::FILE* file = CreateExclusive(target, kind, created, code);
    if (file == nullptr) {
        error = Describe("cannot create a file beside " + target.string(), code);
        return {};
    }
    std::fclose(file);
    return created;
}

CAtomicFile::CAtomicFile(std::filesystem::path targetPath) : target(std::move(targetPath)) {}

CAtomicFile::~CAtomicFile() {
    if (!committed) {
        Discard();
    }
}

void CAtomicFile::Discard() {
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    if (!temporary.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        temporary.clear();
    }
}

bool CAtomicFile::Fail(const std::string& what, int code) {
    failed = true;
    if (error.empty()) {
        error = Describe(what, code);
        errorCode = code;
    }
    Discard();
    return false;
}

bool CAtomicFile::Open() {
    if (file != nullptr) {
        return true;
    }
    if (failed || committed) {
        return false;
    }
    int code = 0;
    file = CreateExclusive(target, "tmp", temporary, code);
    if (file == nullptr) {
        return Fail("cannot create a temporary file beside " + target.string(), code);
    }
    buffer.resize(1 << 16);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    return true;
}

bool CAtomicFile::Write(std::string_view bytes) {
    if (file == nullptr || failed) {
        return false;
    }
    errno = 0;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        return Fail("cannot write " + temporary.string(), errno);
    }
    return true;
}

bool CAtomicFile::Finish() {
    if (file == nullptr || failed || committed) {
        return false;
    }
    errno = 0;
    const bool flushed = std::fflush(file) == 0 && SyncToDisk(file);
    const int code = errno;
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    if (!flushed || !closed) {
        return Fail("cannot write " + temporary.string(), code != 0 ? code : errno);
    }
    return true;
}

bool CAtomicFile::Commit() {
    if (!Finish()) {
        return false;
    }
    std::error_code code;
    std::filesystem::rename(temporary, target, code);
    if (code) {
        return Fail("cannot replace " + target.string(), code.value());
    }
    temporary.clear();
    committed = true;
    return true;
}

bool CAtomicFile::CommitPair(CAtomicFile& first, CAtomicFile& second,
                             const std::function<bool()>& afterFirst) {
    if (!first.Finish() || !second.Finish()) {
        first.Discard();
        second.Discard();
        return false;
    }
    CAtomicFile* const files[2] = {&first, &second};
    std::filesystem::path aside[2];
    bool replaced[2] = {false, false};
    // Puts back what was there before; the new files go with the temporaries.
    auto restore = [&]() {
        for (int i = 0; i < 2; ++i) {
            std::error_code ignored;
            if (!aside[i].empty()) {
                std::filesystem::rename(aside[i], files[i]->target, ignored);
            } else if (replaced[i]) {
                std::filesystem::remove(files[i]->target, ignored);
            }
            files[i]->Discard();
        }
        return false;
    };
    for (int i = 0; i < 2; ++i) {
        std::error_code code;
        if (!std::filesystem::exists(std::filesystem::symlink_status(files[i]->target))) {
            continue;
        }
        std::filesystem::path reserved =
            ReserveNameBeside(files[i]->target, "old", files[i]->error);
        if (reserved.empty()) {
            files[i]->failed = true;
            return restore();
        }
        std::filesystem::rename(files[i]->target, reserved, code);
        if (code) {
            std::filesystem::remove(reserved, code);
            files[i]->Fail("cannot move aside " + files[i]->target.string(), code.value());
            return restore();
        }
        aside[i] = reserved;
    }
    for (int i = 0; i < 2; ++i) {
        if (i == 1 && afterFirst && !afterFirst()) {
            files[i]->Fail("cannot replace " + files[i]->target.string(), 0);
            return restore();
        }
        std::error_code code;
        std::filesystem::rename(files[i]->temporary, files[i]->target, code);
        if (code) {
            files[i]->Fail("cannot replace " + files[i]->target.string(), code.value());
            return restore();
        }
        files[i]->temporary.clear();
        replaced[i] = true;
    }
    for (int i = 0; i < 2; ++i) {
        files[i]->committed = true;
        std::error_code ignored;
        if (!aside[i].empty()) {
            std::filesystem::remove(aside[i], ignored);
        }
    }
    return true;
}
