#pragma once

#include <libxml/parser.h>

#include <cstddef>
#include <functional>
#include <string>

// The one setup of libxml2 for outside XML files. Nothing is ever fetched: files are read by
// us (plain or gzip through zlib), never by name, so a name is never a URL; the process-wide
// loader of external resources refuses everything while a parse runs; no DTD is loaded; an
// entity reference is answered by ResolveEntity alone. Nothing libxml2 says reaches the
// standard error stream: its messages are collected for the caller to report.
namespace SafeXml {

// What a reference to an entity other than the five predefined ones gives.
enum class OtherEntities {
    kUndefined, // no entity: the parser reports it as such
    kEmpty,     // one shared entity with empty text: adds nothing and is no error
    kDeclared,  // what the document declares (left as a reference in a tree; never fetched)
};

// The messages of one parse.
class CErrors {
public:
    void Add(const xmlError& error);
    bool Any() const { return count != 0; }
    int Count() const { return count; }
    // The first message as one line: "line 3: Opening and ending tag mismatch: a and b".
    const std::string& First() const { return first; }
    // Puts `message` first: the cause of a parse that we stopped, ahead of what the parser
    // said about being stopped.
    void PutFirst(const std::string& message);

private:
    int count = 0;
    std::string first;
};

// The one answer to an entity reference. `context` is the parser context for kDeclared
// (the parser's user data in a tree parse) and unused otherwise.
xmlEntityPtr ResolveEntity(void* context, const xmlChar* name, OtherEntities others);

// Sets `handler` up as SAX2 with the entity answer for `others` and silent message handlers;
// the caller adds element and character handlers. kDeclared needs the context as user data.
void InitHandler(xmlSAXHandler& handler, OtherEntities others);

// While alive: every external resource is refused (on every thread: the loader is global),
// and every libxml2 message of this thread goes to `errors`. The previous loader and
// handlers are restored on destruction; threads may parse at once.
class CParseScope {
public:
    explicit CParseScope(CErrors& errors);
    ~CParseScope();
    CParseScope(const CParseScope&) = delete;
    CParseScope& operator=(const CParseScope&) = delete;

private:
    xmlStructuredErrorFunc previousStructured;
    void* previousStructuredContext;
    xmlGenericErrorFunc previousGeneric;
    void* previousGenericContext;
};

// libxml2 checks each attribute of an element against all the others before it: one element
// with 200,000 attributes takes minutes. The bytes go through this scan before the parser
// sees them, and a start tag with more than kMostAttributes attributes stops the parse.
constexpr int kMostAttributes = 10000;

class CAttributeLimit {
public:
    // False from the first start tag (in these bytes or earlier ones) that has too many.
    bool Scan(const char* bytes, std::size_t size);
    bool Exceeded() const { return exceeded; }
    // The message of an exceeded limit, in the form of the parser's messages.
    static const char* Message();

private:
    enum class State { kText, kOpen, kTag, kQuoted, kSkip };
    // One step each of Scan, in the state it is named after: reads from `at` and returns
    // where it stopped, or null when the bytes ran out before anything that matters.
    const char* scanText(const char* at, const char* end);
    const char* scanOpening(const char* at, const char* end);
    const char* scanTag(const char* at, const char* end);
    const char* scanQuoted(const char* at, const char* end);
    const char* scanSkipped(const char* at, const char* end);
    void skip(const char* until);

    State state = State::kText;
    char quote = 0;
    const char* skipEnd = nullptr; // what ends the markup being skipped: "-->", "?>", ">"
    int skipMatched = 0;
    int attributes = 0;
    bool exceeded = false;
    std::string opening; // the bytes after '<' while it is not yet known what they open
};

// The options every parse runs with: no network, no DTD, entities left as references.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

struct CResult {
    // -1 when the file cannot be read at all, otherwise the parser's result (0 well-formed,
    // positive after an error; the handlers have seen everything before it).
    int status = -1;
    CErrors errors;
};

// Streams the file `fileName` through `handler`. With `userData` null the context itself is
// the user data. `started`, when given, sees the context before parsing begins.
CResult ParseFile(const std::string& fileName, xmlSAXHandler& handler, void* userData,
                  const std::function<void(xmlParserCtxtPtr)>& started = {});

// The whole file as a libxml2 tree (entities other than the predefined ones left as
// references to what the document declares); null when it cannot be read or is not
// well-formed. The caller frees it with xmlFreeDoc.
xmlDocPtr ReadTree(const std::string& fileName, CErrors& errors);

// A push parser over `handler` that was set up by InitHandler, fed by the caller with
// xmlParseChunk inside a CParseScope; `head` is the first bytes of the input. Free it with
// FreeContext.
xmlParserCtxtPtr NewPushParser(xmlSAXHandler& handler, void* userData, const char* head, int size);

// Frees a context and any document the parser kept in it (an entity declaration makes it
// keep one even in SAX mode).
void FreeContext(xmlParserCtxtPtr context);

} // namespace SafeXml
