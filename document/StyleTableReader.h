#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/Commands.h"

// The two readers behind Commands. The streaming one keeps only the root's last child while
// libxml2 reads the file; the tree one reads the whole file into a libxml2 tree. Both give the
// same table; the streaming one declines the documents whose meaning depends on a document
// type declaration or on namespaces, and the tree one reads those.
namespace StyleTableReader {

struct Table {
    int32_t count = 0;
    std::vector<StyleClass> styles; // at most count
    // Why the file could not be read whole (the parser's first message); empty when it was.
    std::string problem;
};

// False when the tree reader has to read the file instead (`table` is then unspecified).
bool readStreaming(const std::string& fileName, Table& table);
Table readTree(const std::string& fileName);

} // namespace StyleTableReader
