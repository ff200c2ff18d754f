/*
 * Keeps the record list of the thesaurus and answers questions about its tree by reference.
 * Position 0 of `nodes` is always the root, and `index` maps each Id to a position. A loader
 * passes finished records through CompleteRecord and ends with FinishLoad, which builds the
 * hierarchy that the lookups depend on. Resolve serves record Ids only, so the other methods
 * handle UF references arithmetically before calling it.
 */
#include "thesaurus/EurovocTree.h"

#include "text/StringUtils.h"
#include "thesaurus/RefLimits.h"
#include "thesaurus/VisitedIds.h"
#include "util/SystemCause.h"

#include <cstdio>
#include <string>
#include <utility>

namespace {

const CEurovocTree::CNode& EmptyNode() {
    static const CEurovocTree::CNode node;
    return node;
}

} // namespace

CEurovocTree::LoadException::LoadException(std::string cause)
    : why(std::move(cause)), message("Baza tezaurusa se ne može pročitati.") {
    // Reads the member `why`, since `cause` has already been moved from.
    const std::string croatian = util::CroatianCause(why);
    if (!croatian.empty()) {
        message += " " + croatian;
    }
}

const char* CEurovocTree::LoadException::what() const noexcept {
    // A default-constructed exception has an empty message and falls back to the fixed text.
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
    // The search entries point at texts inside the nodes, so they must not outlive them.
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
    // A parent of 0 means no parent, so the record goes to the top level.
    if (node.bt == 0) {
        node.bt = -1;
    }
    // Levels 1 and 2 decide the kind whatever was read. Deeper levels only translate 'a' to 'D'
    // and 'n' to 'N' and leave other kinds alone; level 66 keeps its kind untouched.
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

// Never fails: an unknown Id gives the root, whose `bt` of -1 also ends any walk upwards. The
// reference is valid only until `nodes` changes.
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
    if (ref >= kUfRefBase) {
        return ref % kUfRefBase;
    }
    return Resolve(ref).bt;
}

int32_t CEurovocTree::GetChildCount(int32_t ref) const {
    if (ref >= kUfRefBase) {
        return 0;
    }
    const CNode& node = Resolve(ref);
    int32_t count = static_cast<int32_t>(node.children.size());
    if (showUF) {
        count += UfEntryCount(node.uf[Lang()]);
    }
    return count;
}

// Shown UF entries come before the child records. With two of them on record 123, i = 0 gives
// 1000123, i = 1 gives 2000123 and i = 2 gives children[0]. The bounds check relies on
// GetChildCount counting the same way, so change both together.
int32_t CEurovocTree::GetChild(int32_t ref, int32_t i) const {
    if (i < 0 || i >= GetChildCount(ref)) {
        throw OutOfBoundsException();
    }
    const CNode& node = Resolve(ref);
    const int32_t ufCount = showUF ? UfEntryCount(node.uf[Lang()]) : 0;
    if (i < ufCount) {
        return (i + 1) * kUfRefBase + node.id;
    }
    return node.children[static_cast<std::size_t>(i - ufCount)];
}

char CEurovocTree::GetKind(int32_t ref) const {
    if (ref >= kUfRefBase) {
        return 'N';
    }
    const CNode& node = Resolve(ref);
    // A record with a VIDI reference reports 'V' in place of its stored kind.
    return node.vidi != -1 ? 'V' : node.kind;
}

int32_t CEurovocTree::GetLevel(int32_t ref) const {
    if (ref >= kUfRefBase) {
        // The remainder is a plain record Id, so this recurses only once.
        return GetLevel(ref % kUfRefBase) + 1;
    }
    return Resolve(ref).level;
}

bool CEurovocTree::Exists(int32_t ref) const {
    if (ref == 0) {
        return false;
    }
    if (ref > kUfRefBase) {
        // A UF entry exists only while it is shown and its record has that many entries.
        const int32_t owner = ref % kUfRefBase;
        if (!showUF || !Exists(owner)) {
            return false;
        }
        return ref / kUfRefBase <= UfEntryCount(Resolve(owner).uf[Lang()]);
    }
    return index.find(ref) != index.end();
}

// The root's -1 is never added above `ref`. For a UF reference the owning record comes second.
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

void CEurovocTree::FinishLoad(const ProgressFunction& progress, int32_t steps, int32_t calls) {
    // With steps = 10 and calls = 4, five calls here bring the count to 9, and the tenth follows
    // BuildHierarchy. A loader must not have made more than steps - 1 calls if the last one is to
    // mark the finished hierarchy.
    while (progress && calls < steps - 1) {
        progress();
        ++calls;
    }
    BuildHierarchy();
    if (progress && calls < steps) {
        progress();
    }
}
