#include "thesaurus/EurovocTree.h"
#include "tools/lumo-cli/Cli.h"

#include <charconv>
#include <memory>
#include <set>
#include <vector>

namespace cli {
namespace {

int32_t ParseInt(const std::string& text, const std::string& what) {
    int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw UsageError(what + " must be a whole number, not \"" + text + "\"");
    }
    return value;
}

int32_t ParseLanguage(Args& args) {
    const std::string lang = args.Value("--lang", "hr");
    if (lang == "hr") {
        return 0;
    }
    if (lang == "en") {
        return 1;
    }
    throw UsageError("--lang takes hr or en, not \"" + lang + "\"");
}

std::unique_ptr<CEurovocTree> OpenDatabase(const std::string& fileName) {
    std::unique_ptr<CEurovocTree> tree;
    try {
        tree = CEurovocTree::CreateForFile(fileName);
        tree->Load(fileName, nullptr, 0);
    } catch (const CEurovocTree::LoadException&) {
        throw InputError(fileName + ": not a readable thesaurus database");
    }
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
        std::printf("%d\t%d\t%c\t%d\t%s\n", depth, child, tree.GetKind(child), tree.GetLevel(child),
                    tree.GetTermText(child, true, false, true).c_str());
        if ((maxDepth < 0 || depth + 1 < maxDepth) && path.insert(child).second) {
            stack.push_back({child, 0, tree.GetChildCount(child)});
        }
    }
}

} // namespace

int RunTree(Args& args) {
    const int32_t language = ParseLanguage(args);
    const bool showUF = args.Flag("--uf");
    const std::string depthText = args.Value("--depth");
    const int32_t maxDepth = depthText.empty() ? -1 : ParseInt(depthText, "--depth");
    if (!depthText.empty() && maxDepth < 0) {
        throw UsageError("--depth must not be negative");
    }
    const auto positionals = args.Positionals(1);
    auto tree = OpenDatabase(positionals[0]);
    tree->language = language;
    tree->showUF = showUF;
    PrintSubtree(*tree, -1, maxDepth);
    return 0;
}

int RunSearch(Args& args) {
    const int32_t language = ParseLanguage(args);
    const bool showId = args.Flag("--show-id");
    const bool showUF = args.Flag("--uf");
    const auto positionals = args.Positionals(2);
    auto tree = OpenDatabase(positionals[0]);
    tree->language = language;
    tree->showUF = showUF;
    CEurovocTree::CQuery query(*tree, TypedToUtf8(positionals[1]), showId);
    for (int32_t i = 0; i < query.GetCount(); ++i) {
        std::printf("%d\t%d\t%c\t%s\n", query.GetPosition(i), query.GetId(i), query.GetKind(i),
                    query.GetTextRef(i).c_str());
    }
    return 0;
}

int RunEntry(Args& args) {
    const int32_t language = ParseLanguage(args);
    const auto positionals = args.Positionals(2);
    const int32_t ref = ParseInt(positionals[1], "REF");
    auto tree = OpenDatabase(positionals[0]);
    tree->language = language;
    for (const EntryLine& line : tree->GetEntry(ref)) {
        std::printf("%d\t%s\n", line.id, line.text.c_str());
    }
    return 0;
}

} // namespace cli
