#pragma once

#include "thesaurus/EurovocTree.h"

#include <string>

// A tree filled by hand: records are appended the way a loader appends them.
class TestTree : public CEurovocTree {
public:
    void Load(const std::string&, const ProgressFunction&, int32_t) override {}

    // The returned node stays valid until the next Add.
    CNode& Add(int32_t id, const std::string& hr, int32_t bt = -1, const std::string& en = {}) {
        CNode node;
        node.id = id;
        node.term[0] = hr;
        node.term[1] = en;
        node.bt = bt;
        nodes.push_back(node);
        return nodes.back();
    }

    using CEurovocTree::ResetToRoot;
};
