/*
 * Builds the path from the running test's suite and name, with the slashes of parameterized names
 * made underscores; each call empties the directory, so a test should call it once.
 */
#pragma once
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

// A fresh directory under the build tree for one test.
inline std::filesystem::path testDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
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
