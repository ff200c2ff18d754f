#pragma once
// Shared by the document tests: the small Croatian lexicon built from tests/data, and
// documents written by the tests themselves.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/Commands.h"
#include "document/XmlTree.h"
#include "morphology/LexiconBuilder.h"
#include "morphology/Popuni.h"
#include "text/StringUtils.h"

inline std::string iso(const std::string& utf8) {
    static CStringUtils::CStringConverter c("UTF-8", "ISO-8859-2");
    return c.Convert(utf8);
}

inline std::filesystem::path workDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto dir = std::filesystem::path(LUMO_BINARY_DIR) / "test-work" /
                     (std::string(info->test_suite_name()) + "_" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline const CPopuni& smallLexicon() {
    static std::unique_ptr<CPopuni> lex = [] {
        const auto path =
            std::filesystem::path(LUMO_BINARY_DIR) / "test-work" / "doc-lexicon.bin.gz";
        std::filesystem::create_directories(path.parent_path());
        BuildLexicon(std::string(LUMO_TEST_DATA_DIR) + "/data/lexicon-small.tsv", path.string(),
                     {});
        return std::make_unique<CPopuni>(path.string().c_str(), nullptr);
    }();
    return *lex;
}

inline std::string writeDoc(const std::filesystem::path& dir, const std::string& xml,
                            const char* name = "doc.xml") {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary) << xml;
    return path.string();
}

// A document read with its own style table and dictionary.
struct OpenDoc {
    explicit OpenDoc(const std::string& path) : commands(path), tree(commands, smallLexicon()) {
        tree.parse(path, dict);
    }
    CDict dict;
    Commands commands;
    CXmlTree tree;
};

// A style section with one class per htmlTag value.
inline std::string styles(std::initializer_list<const char*> tags) {
    std::string s = "<styles>";
    int n = 0;
    const int count = static_cast<int>(tags.size());
    for (const char* t : tags) {
        ++n;
        s += n == count ? "<class num=\"" + std::to_string(count) + "\">" : "<class>";
        s += std::string("<htmlTag>") + t + "</htmlTag></class>";
    }
    return s + "</styles>";
}

// Calls `visit` with every node of `tree` and its data in document order, going down and
// along the tree as a reader of it does.
template <class Visit> void ForEachNode(const CXmlTree& tree, Visit visit) {
    std::vector<const CXmlTree::CNode*> stack;
    if (tree.top()) {
        stack.push_back(tree.top());
    }
    while (!stack.empty()) {
        const CXmlTree::CNode* n = stack.back();
        stack.pop_back();
        if (const CXmlTree::CNode* next = tree.nextSibling(n)) {
            stack.push_back(next);
        }
        if (const CXmlTree::CNode* child = tree.firstChild(n)) {
            stack.push_back(child);
        }
        visit(*n, tree.data(n));
    }
}
