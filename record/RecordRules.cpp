/*
 * Answers questions about records from a thesaurus tree that it only reads. Resolve turns a
 * reference into a descriptor or a refusal. Checks compares the broader terms of each chosen entry
 * with the other chosen ones, and Notes puts the result into words. An Id may be absent from the
 * tree, so methods that take one test it with Knows before reading its node.
 */
#include "record/RecordRules.h"

#include "thesaurus/EurovocTree.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The remainder by this base takes a UF reference back to its record: 2010092 % 1000000 is 10092.
constexpr int32_t kUfBase = 1000000;

} // namespace

bool CRecordRules::Knows(int32_t id) const {
    return CEurovocTree::IsRecordId(id) && tree.Exists(id);
}

CRecordRules::Choice CRecordRules::Resolve(int32_t ref) const {
    Choice choice;
    // A UF entry stands for its record; the entry's number depends on the language.
    const int32_t id = CEurovocTree::IsUFReference(ref) ? ref % kUfBase : ref;
    // Set before the tests, so a refusal also carries the Id it concerns, while descriptor stays
    // -1.
    choice.via = id;
    if (!Knows(id)) {
        choice.refusal = Refusal::Unknown;
        return choice;
    }
    const CEurovocTree::CNode& node = tree.Resolve(id);
    if (node.level == 1 || node.level == 2) {
        choice.refusal = Refusal::Classification;
        return choice;
    }
    if (node.vidi != -1) {
        // One reference is followed and no more: the target's own vidi is not looked at. The
        // target must be known and lie deeper than level 2.
        if (!Knows(node.vidi) || tree.GetLevel(node.vidi) <= 2) {
            choice.refusal = Refusal::NoDescriptor;
            return choice;
        }
        choice.descriptor = node.vidi;
        return choice;
    }
    // Here vidi is -1, so a node of kind N has no descriptor to stand for.
    if (node.kind == 'N') {
        choice.refusal = Refusal::NoDescriptor;
        return choice;
    }
    choice.descriptor = id;
    return choice;
}

std::string CRecordRules::Term(int32_t id) const {
    return Knows(id) ? tree.GetTermText(id, false, true, false) : std::string();
}

int32_t CRecordRules::AncestorAt(int32_t id, int32_t level) const {
    if (!Knows(id)) {
        return -1;
    }
    for (const int32_t ancestor : tree.AncestorChain(id)) {
        if (ancestor >= 0 && tree.GetLevel(ancestor) == level) {
            return ancestor;
        }
    }
    return -1;
}

std::vector<int32_t> CRecordRules::Broader(int32_t id) const {
    std::vector<int32_t> found;
    // Starting with id in seen keeps a cycle from listing the descriptor as its own broader term
    // or running forever. If 5 leads to 6 and 7, and both lead to 8, the result is 6, 7, 8, with 8
    // listed once.
    std::unordered_set<int32_t> seen{id};
    std::vector<int32_t> pending{id};
    while (!pending.empty()) {
        const int32_t current = pending.back();
        pending.pop_back();
        if (!Knows(current)) {
            continue;
        }
        const CEurovocTree::CNode& node = tree.Resolve(current);
        std::vector<int32_t> up;
        if (node.bt >= 0) {
            up.push_back(node.bt);
        }
        for (const CEurovocTree::CLink& link : node.rtBt) {
            up.push_back(link.target);
        }
        for (const int32_t next : up) {
            // Fields and microthesauri are classes, not broader terms.
            if (Knows(next) && tree.GetLevel(next) > 2 && seen.insert(next).second) {
                found.push_back(next);
                pending.push_back(next);
            }
        }
    }
    return found;
}

std::vector<CRecordRules::Check> CRecordRules::Checks(const CRecord& record) const {
    // Collected in a pass of its own, because a broader term may stand later in the record than
    // the narrower one.
    std::unordered_set<int32_t> chosen;
    for (const CRecord::Entry& e : record.Entries()) {
        if (e.state == CRecord::State::Chosen) {
            chosen.insert(e.id);
        }
    }
    std::vector<Check> checks;
    checks.reserve(record.Entries().size());
    for (const CRecord::Entry& e : record.Entries()) {
        Check check;
        check.known = Knows(e.id);
        if (e.state == CRecord::State::Chosen) {
            for (const int32_t up : Broader(e.id)) {
                if (chosen.count(up) != 0) {
                    check.broaderChosen.push_back(up);
                }
            }
            std::sort(check.broaderChosen.begin(), check.broaderChosen.end());
            check.twice = e.via.size() > 1;
        }
        // Rejected entries get a check too, with only known filled in, so that positions match
        // those of Entries().
        checks.push_back(std::move(check));
    }
    return checks;
}

// The order is fixed: unknown Id, broader terms, routes. An unknown entry chosen through two
// records reads "unknown Id; via 10087 10101".
std::string CRecordRules::Notes(const CRecord::Entry& entry, const Check& check) {
    std::string notes;
    auto add = [&notes](const std::string& note) { notes += (notes.empty() ? "" : "; ") + note; };
    if (!check.known) {
        add("unknown Id");
    }
    for (const int32_t up : check.broaderChosen) {
        add("BT " + std::to_string(up));
    }
    if (check.twice) {
        std::string via = "via";
        for (const int32_t route : entry.via) {
            via += ' ' + std::to_string(route);
        }
        add(via);
    }
    return notes;
}
