#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <libxml/parser.h>

#include "document/Commands.h"
#include "util/ParseInteger.h"

#include <limits>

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

// What both readers share: a style property's text is cut at this many bytes, and "num" is
// an optionally signed decimal integer and nothing else (0 otherwise).
constexpr std::size_t kMaxValueBytes = 1u << 16;
inline int32_t parseCount(const xmlChar* value) {
    if (!value) {
        return 0;
    }
    return static_cast<int32_t>(util::ParseWhole(reinterpret_cast<const char*>(value),
                                                 util::Sign::PlusMinus, 0,
                                                 std::numeric_limits<int32_t>::max())
                                    .value_or(0));
}

struct StreamState;

// The streaming reader fed with the events of a parse that someone else runs (the document
// reader, whose events carry names as written and attributes as name/value pairs).
class CStream {
public:
    CStream();
    ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    void start(const xmlChar* name, const xmlChar** attributes);
    void end();
    void text(const xmlChar* text, int length); // characters and ignorable white space
    void cdata(const xmlChar* text, int length);
    void other();   // a comment or a processing instruction
    void decline(); // a document type declaration or an entity reference

    // After a well-formed parse: the table readStreaming gives for the file, or false when
    // the tree reader has to read it instead (`table` is then unspecified).
    bool finish(Table& table);

private:
    std::unique_ptr<StreamState> state;
};

} // namespace StyleTableReader
