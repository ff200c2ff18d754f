#include "thesaurus/EurovocTree.h"

#include "text/StringUtils.h"
#include "thesaurus/RefLimits.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <unordered_set>
#include <utility>

namespace {

constexpr int32_t kUfBase = 1000000;

// Ids met on a walk up a `bt` or `prednaslov` chain. Real chains are a handful of
// records long, so a short array covers them; a set takes over for damaged data.
class VisitedIds {
public:
    // False when `id` was already on the chain.
    bool Insert(int32_t id) {
        if (count < kSmall) {
            for (std::size_t i = 0; i < count; ++i) {
                if (small[i] == id) {
                    return false;
                }
            }
            small[count++] = id;
            return true;
        }
        if (big.empty()) {
            big.insert(small, small + kSmall);
        }
        return big.insert(id).second;
    }

private:
    static constexpr std::size_t kSmall = 16;
    int32_t small[kSmall] = {};
    std::size_t count = 0;
    std::unordered_set<int32_t> big;
};

const CEurovocTree::CNode& EmptyNode() {
    static const CEurovocTree::CNode node;
    return node;
}

} // namespace

namespace {

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The Croatian words for the causes a user can act on; others stay unsaid there.
std::string CroatianCause(const std::string& cause) {
    const struct {
        std::string system;
        const char* croatian;
    } causes[] = {
        {std::generic_category().message(ENOENT), " Datoteka ne postoji."},
        {std::generic_category().message(EACCES), " Pristup datoteci nije dopušten."},
        {std::generic_category().message(EISDIR), " Na tom je mjestu mapa, a ne datoteka."},
        {"not a regular file", " To nije obična datoteka."},
    };
    for (const auto& c : causes) {
        if (EndsWith(cause, c.system)) {
            return c.croatian;
        }
    }
    return {};
}

} // namespace

CEurovocTree::LoadException::LoadException(std::string cause)
    : why(std::move(cause)), message("Baza tezaurusa se ne može pročitati." + CroatianCause(why)) {}

const char* CEurovocTree::LoadException::what() const noexcept {
    return message.empty() ? "Baza tezaurusa se ne može pročitati." : message.c_str();
}

const char* CEurovocTree::OutOfBoundsException::what() const noexcept {
    return "Redni broj je izvan raspona.";
}

CEurovocTree::CEurovocTree() {
    CStringUtils::InitLetterTables();
    nodes.emplace_back();
}

CEurovocTree::~CEurovocTree() = default;

void CEurovocTree::ResetToRoot() {
    nodes.clear();
    nodes.emplace_back();
    index.clear();
    InvalidateSearchTexts();
}

bool CEurovocTree::CompleteRecord(CNode& node) {
    // A record without an Id field (-1) or with a negative one is dropped without a word; one
    // above 999999 is reported, since its Id would read as a UF reference.
    if (!IsRecordId(node.id)) {
        if (node.id > 999999) {
            std::fprintf(stderr,
                         "Zapis %06d ima Id izvan raspona od 000000 do 999999; zapis je "
                         "izostavljen.\n",
                         node.id);
        }
        return false;
    }
    if (node.bt == 0) {
        node.bt = -1;
    }
    if (node.level != 66) {
        if (node.level == 1) {
            node.kind = 'P';
        } else if (node.level == 2) {
            node.kind = 'M';
        } else if (node.kind == 'a') {
            node.kind = 'D';
        } else if (node.kind == 'n') {
            node.kind = 'N';
        }
    }
    return true;
}

void CEurovocTree::BuildHierarchy() {
    index.clear();
    for (CNode& node : nodes) {
        node.children.clear();
    }
    InvalidateSearchTexts();
    if (nodes.empty()) {
        nodes.emplace_back();
    }
    const std::vector<std::pair<int32_t, int32_t>> positions = IndexRecords();
    const RecordSlots slots(positions);
    std::vector<std::size_t> parents = ValidateReferences(slots);
    BreakCycles(positions, slots, parents);
    LinkChildren(parents);
}

std::vector<std::pair<int32_t, int32_t>> CEurovocTree::IndexRecords() {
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

CEurovocTree::RecordSlots::RecordSlots(const std::vector<std::pair<int32_t, int32_t>>& positions) {
    while ((std::size_t{1} << bits) < positions.size() * 2) {
        ++bits;
    }
    mask = (std::size_t{1} << bits) - 1;
    table.assign(mask + 1, {0, -1});
    for (const auto& entry : positions) {
        std::size_t at = Home(entry.first);
        while (table[at].second != -1) {
            at = (at + 1) & mask;
        }
        table[at] = entry;
    }
}

int32_t CEurovocTree::RecordSlots::Find(int32_t id) const {
    for (std::size_t at = Home(id);; at = (at + 1) & mask) {
        if (table[at].second == -1 || table[at].first == id) {
            return table[at].second;
        }
    }
}

std::size_t CEurovocTree::RecordSlots::Home(int32_t id) const {
    const uint64_t key = static_cast<uint32_t>(id);
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> (64 - bits));
}

std::vector<std::size_t> CEurovocTree::ValidateReferences(const RecordSlots& slots) {
    std::vector<std::size_t> parents(nodes.size(), 0);
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        CNode& node = nodes[i];
        // The position `ref` names, -1 for none.
        auto check = [&](int32_t& ref, const char* field) {
            if (ref == -1) {
                return -1;
            }
            const int32_t at = slots.Find(ref);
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

void CEurovocTree::BreakCycle(std::vector<std::size_t>& parents, std::size_t closing) {
    CNode& node = nodes[closing];
    std::fprintf(stderr,
                 "U zapisu %06d polje BT je %06d, a time se zatvara petlja; zapis %06d "
                 "stavljen je na vrh.\n",
                 node.id, node.bt, node.id);
    node.bt = -1;
    parents[closing] = 0;
}

void CEurovocTree::BreakCycles(const std::vector<std::pair<int32_t, int32_t>>& positions,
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
        BreakCycle(parents, closing);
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
            hidden[child] ? static_cast<std::size_t>(slots.Find(nodes[child].id)) : child;
        if (state[shown] == kOnWalk) {
            BreakCycle(parents, child);
        } else if (state[shown] == kUnseen) {
            state[shown] = kOnWalk;
            stack.emplace_back(shown, 0);
        }
    }
}

void CEurovocTree::LinkChildren(const std::vector<std::size_t>& parents) {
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

const CEurovocTree::CNode& CEurovocTree::Resolve(int32_t ref) const {
    if (nodes.empty()) {
        return EmptyNode();
    }
    const auto it = index.find(ref);
    if (it == index.end() || it->second < 0 ||
        static_cast<std::size_t>(it->second) >= nodes.size()) {
        return nodes[0];
    }
    return nodes[static_cast<std::size_t>(it->second)];
}

int32_t CEurovocTree::GetParent(int32_t ref) const {
    if (ref >= kUfBase) {
        return ref % kUfBase;
    }
    return Resolve(ref).bt;
}

int32_t CEurovocTree::GetChildCount(int32_t ref) const {
    if (ref >= kUfBase) {
        return 0;
    }
    const CNode& node = Resolve(ref);
    int32_t count = static_cast<int32_t>(node.children.size());
    if (showUF) {
        count += UfEntryCount(node.uf[Lang()]);
    }
    return count;
}

int32_t CEurovocTree::GetChild(int32_t ref, int32_t i) const {
    if (i < 0 || i >= GetChildCount(ref)) {
        throw OutOfBoundsException();
    }
    const CNode& node = Resolve(ref);
    const int32_t ufCount = showUF ? UfEntryCount(node.uf[Lang()]) : 0;
    if (i < ufCount) {
        return (i + 1) * kUfBase + node.id;
    }
    return node.children[static_cast<std::size_t>(i - ufCount)];
}

char CEurovocTree::GetKind(int32_t ref) const {
    if (ref >= kUfBase) {
        return 'N';
    }
    const CNode& node = Resolve(ref);
    return node.vidi != -1 ? 'V' : node.kind;
}

int32_t CEurovocTree::GetLevel(int32_t ref) const {
    if (ref >= kUfBase) {
        return GetLevel(ref % kUfBase) + 1;
    }
    return Resolve(ref).level;
}

bool CEurovocTree::Exists(int32_t ref) const {
    if (ref == 0) {
        return false;
    }
    if (ref > kUfBase) {
        // A UF entry exists only while it is shown and its record has that many entries.
        const int32_t owner = ref % kUfBase;
        if (!showUF || !Exists(owner)) {
            return false;
        }
        return ref / kUfBase <= UfEntryCount(Resolve(owner).uf[Lang()]);
    }
    return index.find(ref) != index.end();
}

std::vector<int32_t> CEurovocTree::AncestorChain(int32_t ref) const {
    std::vector<int32_t> chain{ref};
    VisitedIds visited;
    visited.Insert(ref);
    for (int32_t parent = GetParent(ref); parent != -1; parent = GetParent(parent)) {
        if (!visited.Insert(parent)) {
            break;
        }
        chain.push_back(parent);
    }
    return chain;
}

std::string CEurovocTree::FormatId(int32_t value) {
    return std::to_string(value);
}

std::string CEurovocTree::GetTermText(int32_t ref, bool withLabel, bool withPrefixChain,
                                      bool withId) const {
    const int32_t lang = Lang();
    const int32_t r = ref % kUfBase;
    const CNode& record = Resolve(r);

    // Own text first, then the prefix chain outwards; joined in reverse below.
    std::vector<const std::string*> parts;
    if (ref >= kUfBase) {
        const std::vector<std::string>& uf = record.uf[lang];
        const std::size_t k = static_cast<std::size_t>(ref / kUfBase - 1);
        static const std::string kNoText;
        parts.push_back(k < uf.size() ? &uf[k] : &kNoText);
    } else {
        parts.push_back(&record.term[lang]);
    }
    if (withPrefixChain) {
        VisitedIds visited;
        visited.Insert(r);
        for (int32_t cur = record.prednaslov; cur != -1 && visited.Insert(cur);) {
            const CNode& node = Resolve(cur);
            parts.push_back(&node.term[lang]);
            cur = node.prednaslov;
        }
    }

    std::string text;
    if (withLabel && !record.label.empty()) {
        text += record.label;
        text += " : ";
    }
    // An empty term leaves no separator behind.
    bool first = true;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if ((*it)->empty()) {
            continue;
        }
        if (!first) {
            text += '.';
        }
        text += **it;
        first = false;
    }
    if (withId) {
        text += " : Id. ";
        text += FormatId(r);
    }
    return text;
}

std::vector<EntryLine> CEurovocTree::GetEntry(int32_t ref) const {
    const CNode& record = Resolve(ref % kUfBase);
    std::vector<EntryLine> lines;
    auto plain = [&](std::string text) { lines.push_back({std::move(text), -1}); };
    auto term = [&](int32_t id) { return GetTermText(id, true, false, true); };
    auto linkLines = [&](const std::vector<CLink>& links, const char* leadIn) {
        for (const CLink& link : links) {
            std::string text = leadIn;
            if (!link.qualifier.empty()) {
                text += link.qualifier;
                text += ": ";
            }
            if (link.target != -1) {
                text += term(link.target);
            }
            lines.push_back({std::move(text), link.target});
        }
    };

    for (const std::string& head : record.headLines) {
        if (!head.empty()) {
            plain(head);
        }
    }
    if (!record.label.empty()) {
        plain("[" + record.label + "]");
    }
    for (const std::string& t : record.term) {
        if (!t.empty()) {
            plain(t);
        }
    }
    plain(std::string());
    for (const std::vector<std::string>& notes : record.sn) {
        for (const std::string& note : notes) {
            if (!note.empty()) {
                plain("SN: " + note);
            }
        }
    }
    for (const std::vector<std::string>& ufs : record.uf) {
        for (const std::string& uf : ufs) {
            if (!uf.empty()) {
                plain("UF: " + uf);
            }
        }
    }

    const std::vector<int32_t> ancestors = AncestorChain(record.id);
    if (ancestors.size() >= 2) {
        const int32_t top = ancestors.back();
        lines.push_back({"TT: " + term(top), top});
    }
    if (ancestors.size() >= 3) {
        const int32_t micro = ancestors[ancestors.size() - 2];
        lines.push_back({"MT: " + term(micro), micro});
    }
    if (record.bt != -1) {
        lines.push_back({"BT: " + term(record.bt), record.bt});
    }
    linkLines(record.rt, "RT: ");
    linkLines(record.rtNt, "RT-NT: ");
    linkLines(record.rtBt, "RT-BT: ");
    if (record.vidi != -1) {
        lines.push_back({"VIDI: " + term(record.vidi), record.vidi});
    }
    linkLines(record.prije, "Prije: ");
    linkLines(record.poslije, "Poslije: ");
    return lines;
}

void CEurovocTree::FinishLoad(const ProgressFunction& progress, int32_t steps, int32_t calls) {
    while (progress && calls < steps - 1) {
        progress();
        ++calls;
    }
    BuildHierarchy();
    if (progress && calls < steps) {
        progress();
    }
}
