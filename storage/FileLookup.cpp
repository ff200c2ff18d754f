/*
 * Finds a file under any letter case of its name and opens it only when it is a regular file. The
 * lookup returns a path even when nothing matched, so a missing file shows up only when that path
 * is opened, with the reason text built there.
 */
#include "storage/FileLookup.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

namespace {

// Only A to Z change; bytes of accented or multi-byte letters must match exactly, whatever the
// locale.
char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

} // namespace

std::filesystem::path FindAnyCase(const std::string& name) {
    const std::filesystem::path wanted(name);
    std::error_code error;
    if (std::filesystem::exists(wanted, error)) {
        return wanted;
    }
    const std::string fileName = wanted.filename().string();
    // A bare name has no parent path, and an empty path cannot be listed, so "." stands in;
    // matches then come back bare too.
    const std::filesystem::path folder =
        wanted.has_parent_path() ? wanted.parent_path() : std::filesystem::path(".");
    std::vector<std::filesystem::path> matches;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string candidate = it->path().filename().string();
        if (SameIgnoringCase(candidate, fileName)) {
            matches.push_back(wanted.has_parent_path() ? folder / candidate
                                                       : std::filesystem::path(candidate));
        }
    }
    if (matches.empty()) {
        return wanted;
    }
    // Several spellings: the first in name order, so the choice does not depend on the
    // order of the directory listing.
    return *std::min_element(matches.begin(), matches.end());
}

bool OpenRegularFile(const std::filesystem::path& path, std::ifstream& stream,
                     std::string* reason) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    int code = 0;
    if (!std::filesystem::exists(status)) {
        code = ENOENT;
    } else if (std::filesystem::is_directory(status)) {
        code = EISDIR;
    } else if (std::filesystem::is_regular_file(status)) {
        // Cleared first because a failed open need not set errno, and a stale value would give the
        // wrong reason. EIO fills in when it stays 0.
        errno = 0;
        stream.open(path, std::ios::binary);
        if (stream) {
            return true;
        }
        code = errno != 0 ? errno : EIO;
    }
    if (reason != nullptr) {
        *reason = code != 0 ? std::generic_category().message(code) : "not a regular file";
    }
    return false;
}
