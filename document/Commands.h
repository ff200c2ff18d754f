#pragma once

#include "document/MyString.h"

#include <cstdint>
#include <string>
#include <vector>

// One style of a document's style table.
struct StyleClass {
    MyString fontFamily;
    MyString fontSize;
    MyString fontColor;
    MyString align;
    MyString htmlTag;
};

// The style table that a document carries after its body:
//   <root> ...body... <styles> <class><fontSize>12</fontSize>...</class> ...
//          <class num="N">...</class></styles></root>
// Styles are numbered from 1 in document order; N, on the last class, is their number.
// A file that cannot be parsed, or a missing or malformed N, gives an empty table.
class Commands {
public:
    explicit Commands(const std::string& fileName);
    // An empty table, or one already read.
    Commands() = default;
    Commands(int32_t count, std::vector<StyleClass> styles, std::string readProblem = {});
    Commands(const Commands& other) = default;
    Commands& operator=(const Commands&) = default;

    int32_t count() const { return styleCount; }
    // The style at 0-based `index` (style number - 1); an empty style outside the table.
    const StyleClass& item(int32_t index) const;
    // Why the file could not be read whole, and so the table may lack styles it has (the
    // parser's first message); empty when it was read.
    const std::string& readProblem() const { return problem; }

private:
    int32_t styleCount = 0;
    std::string problem;
    // Only the styles that the section fills are stored; numbers up to styleCount beyond them
    // are empty styles.
    std::vector<StyleClass> styles;
};
