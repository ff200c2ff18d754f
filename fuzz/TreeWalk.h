/*
 * Runs a CEurovocTree through loading and then browsing: LoadChecked fills the tree from a file
 * and returns whether that worked, and WalkTree queries what was loaded. Texts and search results
 * are discarded, as the calls only have to complete. Caps on visits, children and hits keep one
 * input short. WalkTree changes the tree's showUF and language and does not restore them.
 */
#pragma once
// What the thesaurus browser does with a freshly loaded model, run on every loaded tree:
// expand the hierarchy, build each record's entry and term texts, and search.
#include "fuzz/FuzzSupport.h"
#include "thesaurus/Query.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace fuzz {

// Loads `fileName` into `tree` and checks what a load promises: `steps` progress calls on
// success; on LoadException the root alone.
inline bool LoadChecked(CEurovocTree& tree, const std::string& fileName) {
    constexpr int32_t steps = 20;
    int32_t calls = 0;
    try {
        tree.Load(
            fileName, [&calls] { ++calls; }, steps);
    } catch (const CEurovocTree::LoadException&) {
        if (tree.nodes.size() != 1) {
            Finding("a failed load left records behind");
        }
        return false;
    }
    // Checked only after success, since a load that throws may stop at any step.
    if (calls != steps) {
        Finding("a load did not report its progress steps");
    }
    return true;
}

inline void WalkTree(CEurovocTree& tree) {
    constexpr std::size_t kMaxVisits = 400;
    std::set<int32_t> seen;
    std::vector<int32_t> pending{-1};
    while (!pending.empty() && seen.size() < kMaxVisits) {
        const int32_t ref = pending.back();
        pending.pop_back();
        // A reference can be pushed more than once, so it is checked when popped. If 5 lists 7 and
        // 7 lists 5, the second 5 is skipped and the walk still ends.
        if (!seen.insert(ref).second) {
            continue;
        }
        (void)tree.GetKind(ref);
        (void)tree.GetLevel(ref);
        (void)tree.GetParent(ref);
        (void)tree.AncestorChain(ref);
        if (ref != -1) {
            (void)tree.GetTermText(ref, true, true, true);
            (void)tree.GetTermText(ref, false, false, false);
            for (const EntryLine& line : tree.GetEntry(ref)) {
                if (line.id != -1 && tree.Exists(line.id)) {
                    (void)tree.GetTermText(line.id, true, false, true);
                }
            }
        }
        const int32_t count = tree.GetChildCount(ref);
        for (int32_t i = 0; i < count && i < static_cast<int32_t>(kMaxVisits); ++i) {
            pending.push_back(tree.GetChild(ref, i));
        }
    }
    // Records the hierarchy does not reach, and their non-descriptors.
    for (std::size_t i = 0; i < tree.nodes.size() && i < kMaxVisits; ++i) {
        const CEurovocTree::CNode& node = tree.nodes[i];
        (void)tree.GetEntry(node.id);
        for (std::size_t k = 1; k <= node.uf[0].size() && k < 5; ++k) {
            // The k-th non-descriptor of a record has the reference k * 1000000 + id, counting
            // from 1: the second one of record 1234 is 2001234.
            const int32_t uf = static_cast<int32_t>(k) * 1000000 + node.id;
            if (node.id >= 0 && tree.Exists(uf)) {
                (void)tree.GetTermText(uf, true, true, true);
                (void)tree.GetParent(uf);
            }
        }
    }

    std::vector<std::string> texts{"", "a", "1"};
    // Index 0 is the root, which even a failed load leaves, so the first record is at 1.
    if (tree.nodes.size() > 1) {
        const std::string& term = tree.nodes[1].term[0];
        texts.push_back(term.substr(0, 3));
        texts.push_back(term);
    }
    // The settings must be in place before each query is built.
    for (int pass = 0; pass < 2; ++pass) {
        tree.showUF = pass == 1;
        tree.language = pass;
        for (const std::string& text : texts) {
            CEurovocTree::CQuery query(tree, text, pass == 1);
            const int32_t hits = query.GetCount();
            for (int32_t i = 0; i < hits && i < 50; ++i) {
                (void)query.GetTextRef(i);
                (void)query.GetId(i);
                (void)query.GetPosition(i);
                (void)query.GetKind(i);
            }
        }
    }
}

} // namespace fuzz
