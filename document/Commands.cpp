/*
 * Loads the style table with the streaming reader, falling back to the tree reader when that
 * declines, and answers lookups by index without ever failing.
 */
#include "document/Commands.h"

#include "document/StyleTableReader.h"

#include <utility>

namespace {

const StyleClass emptyStyle;

} // namespace

Commands::Commands(int32_t count, std::vector<StyleClass> table, std::string readProblem)
    : styleCount(count), problem(std::move(readProblem)), styles(std::move(table)) {}

Commands::Commands(const std::string& fileName) {
    StyleTableReader::Table table;
    if (!StyleTableReader::readStreaming(fileName, table)) {
        table = StyleTableReader::readTree(fileName);
    }
    styleCount = table.count;
    styles = std::move(table.styles);
    problem = std::move(table.problem);
}

// Both bounds matter, since styleCount may exceed the stored styles. The returned reference points
// into this table or to the shared empty style.
const StyleClass& Commands::item(int32_t index) const {
    if (index < 0 || index >= styleCount || static_cast<std::size_t>(index) >= styles.size()) {
        return emptyStyle;
    }
    return styles[static_cast<std::size_t>(index)];
}
