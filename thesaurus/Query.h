#pragma once

#include "thesaurus/EurovocTree.h"

#include <cstdint>
#include <string>
#include <vector>

// A search over the tree's texts in the current language: the entries whose text contains
// the searched text, in the order the browser lists them.
class CEurovocTree::CQuery {
public:
    struct Result {
        int32_t position;
        int32_t id;
        const std::string* text; // owned by the tree
    };

    CQuery(CEurovocTree& tree, const std::string& text, bool showId);

    int32_t GetCount() const { return static_cast<int32_t>(results.size()); }
    std::string GetText(int32_t i) const;
    const std::string& GetTextRef(int32_t i) const; // no copy, for drawing rows
    int32_t GetId(int32_t i) const;
    int32_t GetPosition(int32_t i) const;
    char GetKind(int32_t i) const;

private:
    const Result& At(int32_t i) const;

    std::vector<Result> results;
    CEurovocTree& tree;
};
