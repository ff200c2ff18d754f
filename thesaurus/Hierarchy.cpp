#include "thesaurus/EurovocTree.h"

#include <algorithm>
#include <cstdio>
#include <utility>

// Building the hierarchy once a load has read the records: the Id index, references to no
// record cleared, `bt` loops cut, and each record's children.
void CEurovocTree::BuildHierarchy() {
    index.clear();
    for (CNode& node : nodes) {
        node.children.clear();
    }
    InvalidateSearchTexts();
    if (nodes.empty()) {
        nodes.emplace_back();
    }
    const std::vector<std::pair<int32_t, int32_t>> positions = indexRecords();
    const RecordSlots slots(positions);
    std::vector<std::size_t> parents = validateReferences(slots);
    breakCycles(positions, slots, parents);
    linkChildren(parents);
}

std::vector<std::pair<int32_t, int32_t>> CEurovocTree::indexRecords() {
    // Built from a sorted list and inserted in order (constant time each); a later record
    // with the same Id replaces an earlier one, and the root's -1 always wins.
    std::vector<std::pair<int32_t, int32_t>> sorted;
    sorted.reserve(nodes.size());
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        sorted.emplace_back(nodes[i].id, static_cast<int32_t>(i));
    }
    sorted.emplace_back(-1, 0);
    const auto byId = [](const auto& a, const auto& b) { return a.first < b.first; };
    // Records usually come in Id order: then the sort only moves the root to the front.
    if (std::is_sorted(sorted.begin(), sorted.end() - 1, byId) &&
        (sorted.size() == 1 || sorted.front().first > -1)) {
        std::rotate(sorted.begin(), sorted.end() - 1, sorted.end());
    } else {
        std::stable_sort(sorted.begin(), sorted.end(), byId);
    }
    std::vector<int32_t> repeated; // positions of the records that replace an earlier one
    std::size_t kept = 0;
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        if (kept > 0 && sorted[kept - 1].first == sorted[k].first) {
            if (sorted[k].second != 0) {
                repeated.push_back(sorted[k].second);
            }
            sorted[kept - 1] = sorted[k];
        } else {
            sorted[kept++] = sorted[k];
        }
    }
    sorted.resize(kept);
    for (const auto& entry : sorted) {
        index.emplace_hint(index.end(), entry);
    }
    std::sort(repeated.begin(), repeated.end());
    for (const int32_t position : repeated) {
        const int32_t id = nodes[static_cast<std::size_t>(position)].id;
        std::fprintf(stderr,
                     "U zapisu %06d polje ID je %06d, a zapis %06d definiran je i ranije; "
                     "vrijedi kasniji zapis.\n",
                     id, id, id);
    }
    return sorted;
}

CEurovocTree::RecordSlots::RecordSlots(const std::vector<std::pair<int32_t, int32_t>>& positions)
    : table(Traits(), positions.size()) {
    // The Ids are distinct: each takes a free entry.
    for (const Entry& entry : positions) {
        bool added = false;
        table.findOrAdd(
            static_cast<uint32_t>(entry.first), [](const Entry&) { return false; }, added) = entry;
    }
}

int32_t CEurovocTree::RecordSlots::find(int32_t id) const {
    const Entry* e =
        table.find(static_cast<uint32_t>(id), [id](const Entry& x) { return x.first == id; });
    return e ? e->second : -1;
}

std::vector<std::size_t> CEurovocTree::validateReferences(const RecordSlots& slots) {
    std::vector<std::size_t> parents(nodes.size(), 0);
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        CNode& node = nodes[i];
        // The position `ref` names, -1 for none.
        auto check = [&](int32_t& ref, const char* field) {
            if (ref == -1) {
                return -1;
            }
            const int32_t at = slots.find(ref);
            if (at < 0) {
                std::fprintf(stderr,
                             "U zapisu %06d polje %s je %06d, a zapis %06d nije definiran.\n",
                             node.id, field, ref, ref);
                ref = -1;
            }
            return at;
        };
        auto checkLinks = [&](std::vector<CLink>& links, const char* field) {
            for (CLink& link : links) {
                check(link.target, field);
            }
        };
        check(node.podrucje, "PODRUCJE");
        check(node.potpodrucje, "POTPODRUCJE");
        check(node.prednaslov, "PREDNASLOV");
        check(node.vidi, "VIDI");
        const int32_t parent = check(node.bt, "BT");
        checkLinks(node.prije, "PRIJE_1");
        checkLinks(node.poslije, "POSLIJE_1");
        checkLinks(node.rt, "RT");
        checkLinks(node.rtNt, "RT-NT");
        checkLinks(node.rtBt, "RT-BT_1");
        parents[i] = parent < 0 ? 0 : static_cast<std::size_t>(parent);
    }
    return parents;
}

void CEurovocTree::breakCycle(std::vector<std::size_t>& parents, std::size_t closing) {
    CNode& node = nodes[closing];
    std::fprintf(stderr,
                 "U zapisu %06d polje BT je %06d, a time se zatvara petlja; zapis %06d "
                 "stavljen je na vrh.\n",
                 node.id, node.bt, node.id);
    node.bt = -1;
    parents[closing] = 0;
}

void CEurovocTree::breakCycles(const std::vector<std::pair<int32_t, int32_t>>& positions,
                               const RecordSlots& slots, std::vector<std::size_t>& parents) {
    // Records the index names form a forest once every loop among them is cut, each at the
    // record read last of its loop. `walk[i]` is the record whose walk up first met i.
    std::vector<std::size_t> walk(nodes.size(), 0);
    // Hidden: a record whose Id the index gives to a later one.
    std::vector<bool> hidden(nodes.size(), true);
    for (const auto& entry : positions) {
        hidden[static_cast<std::size_t>(entry.second)] = false;
    }
    const bool anyHidden = positions.size() < nodes.size();
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        if (hidden[i]) {
            continue;
        }
        std::size_t at = i;
        while (at != 0 && walk[at] == 0) {
            walk[at] = i;
            at = parents[at];
        }
        if (at == 0 || walk[at] != i) {
            continue; // reached the root or an earlier walk
        }
        std::size_t closing = at;
        for (std::size_t member = parents[at]; member != at; member = parents[member]) {
            closing = std::max(closing, member);
        }
        breakCycle(parents, closing);
    }
    // A record the index does not name shows the subtree of the record that does, so a view
    // can still loop through it. One depth-first walk over what a view shows finds those
    // loops; each is cut at the record whose entry leads back onto the walk.
    if (!anyHidden) {
        return;
    }
    std::vector<std::vector<std::size_t>> below(nodes.size());
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        below[parents[i]].push_back(i);
    }
    enum : char { kUnseen, kOnWalk, kDone };
    std::vector<char> state(nodes.size(), kUnseen);
    std::vector<std::pair<std::size_t, std::size_t>> stack{{0, 0}};
    state[0] = kOnWalk;
    while (!stack.empty()) {
        auto& [at, next] = stack.back();
        if (next == below[at].size()) {
            state[at] = kDone;
            stack.pop_back();
            continue;
        }
        const std::size_t child = below[at][next++];
        const std::size_t shown =
            hidden[child] ? static_cast<std::size_t>(slots.find(nodes[child].id)) : child;
        if (state[shown] == kOnWalk) {
            breakCycle(parents, child);
        } else if (state[shown] == kUnseen) {
            state[shown] = kOnWalk;
            stack.emplace_back(shown, 0);
        }
    }
}

void CEurovocTree::linkChildren(const std::vector<std::size_t>& parents) {
    // Each node's children in record order, every list sized once.
    std::vector<uint32_t> childCounts(nodes.size(), 0);
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        ++childCounts[parents[i]];
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (childCounts[i] != 0) {
            nodes[i].children.reserve(childCounts[i]);
        }
    }
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        nodes[parents[i]].children.push_back(nodes[i].id);
    }
}
