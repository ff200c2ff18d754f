/*
 * Gives a test an emptied directory of its own and handles the files in it as whole strings, so
 * that results can be compared directly.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

// A fresh directory under the build tree for one test.
inline std::filesystem::path utilTestDir() {
    // GoogleTest gives null here outside a running test.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Parameterized tests have slashes in their names, which would otherwise nest directories:
    // "All/Suite" and "Case/0" give "All_Suite_Case_0".
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    const auto dir = std::filesystem::path(LUMO_BINARY_DIR) / "test-work" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string readFile(const std::filesystem::path& path) {
    // A missing file reads as an empty string, just like an empty one.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary stream closes with this statement, so the bytes are written out before the
    // caller goes on.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The names in `dir`, sorted: a leftover temporary shows up here.
inline std::string listDir(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) {
        out += (out.empty() ? "" : " ") + n;
    }
    return out;
}
