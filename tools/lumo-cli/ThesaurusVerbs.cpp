#include "storage/OpenThesaurus.h"
#include "thesaurus/Query.h"
#include "tools/lumo-cli/Cli.h"

#include <cstdio>
#include <memory>
#include <set>
#include <vector>

namespace cli {

std::unique_ptr<CEurovocTree> OpenDatabase(const std::string& fileName) {
    std::unique_ptr<CEurovocTree> tree;
    try {
        tree = CreateForFile(fileName);
        tree->Load(fileName, nullptr, 0);
    } catch (const CEurovocTree::LoadException& failed) {
        // The cause names the file that failed: of a pair, the one that is missing.
        throw InputError(failed.cause().empty() ? fileName + ": not a readable thesaurus database"
                                                : failed.cause());
    }
    // What could be read is used; that it is not all of the file is said once.
    const CEurovocTree::CDamage& damage = tree->damage;
    if (damage.Any()) {
        std::string warning = "lumo-cli: " + fileName + ": ";
        if (damage.damaged) {
            warning += "damaged, " + std::to_string(tree->RecordCount()) + " records read";
        }
        if (damage.cutFields != 0) {
            warning += damage.damaged ? "; " : "";
            warning += std::to_string(damage.cutFields) + " field texts cut at 1 MB";
        }
        std::fprintf(stderr, "%s\n", warning.c_str());
    }
    return tree;
}

namespace {

// A record without a kind prints an empty field, not a NUL byte.
std::string KindField(char kind) {
    return kind == '\0' ? std::string() : std::string(1, kind);
}

std::unique_ptr<CEurovocTree> OpenForOptions(const ThesaurusOptions& options) {
    auto tree = OpenDatabase(options.database);
    tree->language = options.language;
    tree->showUF = options.showUF;
    return tree;
}

// Depth first, each record before its narrower terms, with an explicit stack: a broader-term
// chain may be as deep as the database is long.
void PrintSubtree(const CEurovocTree& tree, int32_t root, int32_t maxDepth) {
    struct Frame {
        int32_t ref;
        int32_t next; // index of the next child to print
        int32_t count;
    };
    std::vector<Frame> stack{{root, 0, tree.GetChildCount(root)}};
    // The records on the current path: one that is its own ancestor (repeated Ids) would
    // otherwise repeat forever.
    std::set<int32_t> path;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.count) {
            path.erase(frame.ref);
            stack.pop_back();
            continue;
        }
        const auto depth = static_cast<int32_t>(stack.size() - 1);
        const int32_t child = tree.GetChild(frame.ref, frame.next++);
        std::printf("%d\t%d\t%s\t%d\t%s\n", depth, child, KindField(tree.GetKind(child)).c_str(),
                    tree.GetLevel(child), tree.GetTermText(child, true, false, true).c_str());
        if ((maxDepth < 0 || depth + 1 < maxDepth) && path.insert(child).second) {
            stack.push_back({child, 0, tree.GetChildCount(child)});
        }
    }
}

} // namespace

int RunTree(const TreeOptions& options) {
    auto tree = OpenForOptions(options);
    PrintSubtree(*tree, -1, options.maxDepth);
    return 0;
}

int RunSearch(const SearchOptions& options) {
    auto tree = OpenForOptions(options);
    CEurovocTree::CQuery query(*tree, TypedToUtf8(options.text), options.showId);
    for (int32_t i = 0; i < query.GetCount(); ++i) {
        std::printf("%d\t%d\t%s\t%s\n", query.GetPosition(i), query.GetId(i),
                    KindField(query.GetKind(i)).c_str(), query.GetTextRef(i).c_str());
    }
    return 0;
}

int RunEntry(const EntryOptions& options) {
    auto tree = OpenForOptions(options);
    for (const EntryLine& line : tree->GetEntry(options.ref)) {
        std::printf("%d\t%s\n", line.id, line.text.c_str());
    }
    return 0;
}

} // namespace cli
