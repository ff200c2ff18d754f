#include "storage/OpenThesaurus.h"

#include "storage/EurovocISISTree.h"
#include "storage/EurovocXmlTree.h"
#include "thesaurus/Query.h"

namespace {

bool EndsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

std::unique_ptr<CEurovocTree> CreateForFile(const std::string& fileName) {
    if (EndsWith(fileName, "xml") || EndsWith(fileName, "gz")) {
        return std::make_unique<CEurovocXmlTree>();
    }
    return std::make_unique<CEurovocISISTree>();
}

void OpenThesaurus(std::unique_ptr<CEurovocTree>& tree,
                   std::unique_ptr<CEurovocTree::CQuery>& query, const std::string& fileName,
                   int32_t language, bool showUF, const ProgressFunction& progress, int32_t steps) {
    // The new tree is loaded beside the old one, which survives a failed open.
    std::unique_ptr<CEurovocTree> opened = CreateForFile(fileName);
    opened->Load(fileName, progress, steps);
    opened->language = language;
    opened->showUF = showUF;
    query.reset(); // its results point into the old tree
    tree = std::move(opened);
}
