// The baseline of the search benchmarks: a plain scan of the thesaurus's search texts, each
// upper-cased beforehand, for the upper-cased query.
#pragma once

#include "text/StringUtils.h"
#include "thesaurus/EurovocTree.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// The search texts as the tree holds them, each upper-cased once.
inline std::vector<std::string> FoldedTexts(const CEurovocTree& tree) {
    std::vector<std::string> texts;
    for (std::size_t i = 1; i < tree.nodes.size(); ++i) {
        const CEurovocTree::CNode& node = tree.nodes[i];
        texts.push_back(node.displayText);
        for (const std::string& uf : node.ufDisplayTexts) {
            texts.push_back(uf);
        }
    }
    for (std::string& text : texts) {
        CStringUtils::ToUpperUtf8(text);
    }
    return texts;
}

// A long word the hr slot holds often.
inline const std::string kKeystrokeWord = "environnement";

// The typed queries both search benchmarks time: every prefix of kKeystrokeWord, and single
// letters with the most hits.
inline std::vector<std::string> KeystrokeQueries() {
    std::vector<std::string> queries;
    for (std::size_t length = 1; length <= kKeystrokeWord.size(); ++length) {
        queries.push_back(kKeystrokeWord.substr(0, length));
    }
    for (const char* letter : {"a", "i", "o", "s", "k", "\xC4\x8D"}) {
        queries.emplace_back(letter);
    }
    return queries;
}

// How many of `texts` hold `needle`.
inline int64_t ScanFolded(const std::vector<std::string>& texts, std::string_view needle) {
    int64_t hits = 0;
    for (const std::string& text : texts) {
        hits += !text.empty() && std::string_view(text).find(needle) != std::string_view::npos;
    }
    return hits;
}

} // namespace bench
