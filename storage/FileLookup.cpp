#include "storage/FileLookup.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace {

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

} // namespace

std::filesystem::path FindWithExtensionAnyCase(const std::string& name) {
    const std::filesystem::path wanted(name);
    std::error_code error;
    if (std::filesystem::exists(wanted, error)) {
        return wanted;
    }
    const std::string fileName = wanted.filename().string();
    const std::string extension = wanted.extension().string();
    if (extension.size() < 2) {
        return wanted;
    }
    const std::string stem = fileName.substr(0, fileName.size() - extension.size());
    const std::filesystem::path folder =
        wanted.has_parent_path() ? wanted.parent_path() : std::filesystem::path(".");
    std::vector<std::filesystem::path> matches;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string candidate = it->path().filename().string();
        if (candidate.size() == fileName.size() && candidate.compare(0, stem.size(), stem) == 0 &&
            SameIgnoringCase(candidate.substr(stem.size()), extension)) {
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

bool OpenRegularFile(const std::filesystem::path& path, std::ifstream& stream) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return false;
    }
    stream.open(path, std::ios::binary);
    return static_cast<bool>(stream);
}
