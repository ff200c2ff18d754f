/*
 * Runs libxml2 over files with external entities refused, errors collected in CErrors and a cap on
 * attributes per element. The parser pulls its bytes through ReadSource, which unpacks them with
 * CGzipReader and shows each block to CAttributeLimit before the parser gets it. CParseScope must
 * be alive during a parse, as it installs the collectors and the refusing loader. ParseFile drives
 * a caller's SAX handler, while ReadTree lets libxml2 build a tree. Both free the context before
 * the CSource on their stack goes away.
 */
#include "xml/SafeXml.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include "util/Gzip.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

namespace SafeXml {

namespace {

// Marked predefined so that the parser hands its (empty) text to the character handler
// as it is, without parsing, counting or storing anything in it.
xmlEntity MakeEmptyEntity() {
    xmlEntity entity;
    std::memset(&entity, 0, sizeof entity);
    // Static because the entity only points at its texts and outlives this call.
    static xmlChar name[] = "";
    static xmlChar content[] = "";
    entity.type = XML_ENTITY_DECL;
    entity.name = name;
    entity.content = content;
    entity.orig = content;
    entity.length = 0;
    entity.etype = XML_INTERNAL_PREDEFINED_ENTITY;
    return entity;
}

xmlEntity emptyEntity = MakeEmptyEntity();

// A null input makes libxml2 go on without the external entity or DTD. The document itself does
// not come this way: its bytes arrive through ReadSource.
xmlParserInputPtr RefuseEverything(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

xmlEntityPtr UndefinedOthers(void* context, const xmlChar* name) {
    return ResolveEntity(context, name, OtherEntities::kUndefined);
}

xmlEntityPtr EmptyOthers(void* context, const xmlChar* name) {
    return ResolveEntity(context, name, OtherEntities::kEmpty);
}

xmlEntityPtr DeclaredOthers(void* context, const xmlChar* name) {
    return ResolveEntity(context, name, OtherEntities::kDeclared);
}

void Silent(void*, const char*, ...) {}

void CollectStructured(void* errors, xmlErrorPtr error) {
    if (error != nullptr) {
        static_cast<CErrors*>(errors)->Add(*error);
    }
}

// The few messages libxml2 sends past the structured channel.
void CollectGeneric(void* errors, const char* format, ...) {
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    // Cuts a long message at 255 characters. The buffer may be local because CErrors::Add copies
    // the text; the zeroed line number means no "line N" prefix.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    xmlError error;
    std::memset(&error, 0, sizeof error);
    error.message = text;
    error.level = XML_ERR_ERROR;
    static_cast<CErrors*>(errors)->Add(error);
}

// A file read through zlib: plain or gzip-compressed alike. A cut or damaged .gz is a read
// error: the parser stops there instead of taking it as the end of the document.
struct CSource {
    CGzipReader file;
    CAttributeLimit attributes;
    long long delivered = 0;
    bool failed = false;

    bool Open(const std::string& fileName) { return file.Open(fileName); }
    // Nothing could be read at all (a folder, an unreadable file).
    bool Unreadable() const { return failed && delivered == 0; }
};

int ReadSource(void* context, char* buffer, int length) {
    auto* source = static_cast<CSource*>(context);
    const int64_t read = source->file.Read(buffer, static_cast<std::size_t>(length));
    if (read < 0) {
        source->failed = true;
        return -1;
    }
    // `failed` stays false here, which is how ParseFile tells too many attributes from a read
    // error. The block is withheld from the parser, which stops on the -1.
    if (!source->attributes.Scan(buffer, static_cast<std::size_t>(read))) {
        return -1;
    }
    source->delivered += read;
    return static_cast<int>(read);
}

int CloseSource(void* context) {
    static_cast<CSource*>(context)->file.Close();
    return 0;
}

// A context over `source` that owns it from here on (it closes it).
xmlParserCtxtPtr NewFileContext(CSource& source, xmlSAXHandler* handler, void* userData) {
    xmlParserCtxtPtr context = xmlCreateIOParserCtxt(handler, userData, ReadSource, CloseSource,
                                                     &source, XML_CHAR_ENCODING_NONE);
    if (context == nullptr) {
        // Harmless if libxml2 has already closed the source, since CGzipReader::Close does nothing
        // without an open file.
        CloseSource(&source);
        return nullptr;
    }
    xmlCtxtUseOptions(context, kParseOptions);
    // After xmlCtxtUseOptions, which sets these same fields from its flags: in the other order the
    // options would win.
    context->replaceEntities = 0;
    context->loadsubset = 0;
    context->validate = 0;
    return context;
}

} // namespace

void CErrors::Add(const xmlError& error) {
    if (error.level == XML_ERR_WARNING) {
        return;
    }
    // Every error is counted, but only the first one's text is kept, as later ones are often its
    // consequences.
    if (count++ != 0) {
        return;
    }
    first.clear();
    if (error.line > 0) {
        first = "line " + std::to_string(error.line) + ": ";
    }
    first += error.message != nullptr ? error.message : "error";
    while (!first.empty() && (first.back() == '\n' || first.back() == ' ')) {
        first.pop_back();
    }
}

xmlEntityPtr ResolveEntity(void* context, const xmlChar* name, OtherEntities others) {
    // Comes first, so that lt, gt, amp, quot and apos keep their meaning whatever `others` says.
    if (xmlEntityPtr predefined = xmlGetPredefinedEntity(name)) {
        return predefined;
    }
    switch (others) {
    case OtherEntities::kEmpty:
        return &emptyEntity;
    case OtherEntities::kDeclared:
        // xmlSAX2GetEntity takes `context` for a parser context. The SAX user data must therefore
        // be the context itself, which is what libxml2 uses when the user data is null.
        return context != nullptr ? xmlSAX2GetEntity(context, name) : nullptr;
    case OtherEntities::kUndefined:
        break;
    }
    return nullptr;
}

void InitHandler(xmlSAXHandler& handler, OtherEntities others) {
    // Callbacks left null are skipped by the parser. A null `serror` also sends structured errors
    // on to the collector that CParseScope installs.
    std::memset(&handler, 0, sizeof handler);
    // Without this mark libxml2 would ignore the namespace-aware element callbacks.
    handler.initialized = XML_SAX2_MAGIC;
    handler.getEntity = others == OtherEntities::kEmpty      ? EmptyOthers
                        : others == OtherEntities::kDeclared ? DeclaredOthers
                                                             : UndefinedOthers;
    handler.warning = Silent;
    handler.error = Silent;
    handler.fatalError = Silent;
}

// The entity loader is one for the whole process, unlike the message handlers: while any
// thread parses it stays refusing, and the last scope to end puts the previous one back.
namespace {
std::mutex loaderLock;
int loaderUsers = 0;
xmlExternalEntityLoader previousLoader = nullptr;
} // namespace

CParseScope::CParseScope(CErrors& errors)
    : previousStructured(xmlStructuredError), previousStructuredContext(xmlStructuredErrorContext),
      previousGeneric(xmlGenericError), previousGenericContext(xmlGenericErrorContext) {
    static std::once_flag initialised;
    std::call_once(initialised, xmlInitParser); // before threads share the parser
    {
        const std::lock_guard<std::mutex> hold(loaderLock);
        // Only the first scope saves the loader; a second would save RefuseEverything as the
        // previous one. With two overlapping scopes the count goes 1, 2, 1, 0, and the old loader
        // returns at 0, whichever scope ends first.
        if (loaderUsers++ == 0) {
            previousLoader = xmlGetExternalEntityLoader();
            xmlSetExternalEntityLoader(RefuseEverything);
        }
    }
    xmlSetStructuredErrorFunc(&errors, CollectStructured);
    xmlSetGenericErrorFunc(&errors, CollectGeneric);
}

CParseScope::~CParseScope() {
    xmlSetGenericErrorFunc(previousGenericContext, previousGeneric);
    xmlSetStructuredErrorFunc(previousStructuredContext, previousStructured);
    const std::lock_guard<std::mutex> hold(loaderLock);
    if (--loaderUsers == 0) {
        xmlSetExternalEntityLoader(previousLoader);
    }
}

CResult ParseFile(const std::string& fileName, xmlSAXHandler& handler, void* userData,
                  const std::function<void(xmlParserCtxtPtr)>& started) {
    CResult result;
    CSource source;
    if (!source.Open(fileName)) {
        result.errors.PutFirst(source.file.Reason());
        return result;
    }
    CParseScope scope(result.errors);
    xmlParserCtxtPtr context = NewFileContext(source, &handler, userData);
    if (context == nullptr) {
        return result;
    }
    // The caller gets the context before any parsing, for use from its handlers. It must not keep
    // it past this call, which frees it.
    if (started) {
        started(context);
    }
    xmlParseDocument(context);
    // 0 is well-formed, otherwise libxml2's error code, or 1 when it left none. Below, -1 stands
    // for a source that gave no bytes.
    result.status = context->wellFormed ? 0 : (context->errNo != 0 ? context->errNo : 1);
    FreeContext(context);
    CloseSource(&source);
    if (source.Unreadable()) {
        result.status = -1;
        result.errors.PutFirst(source.file.Reason());
    } else if (source.attributes.Exceeded()) {
        result.status = result.status > 0 ? result.status : 1;
        result.errors.PutFirst(CAttributeLimit::Message());
    }
    return result;
}

void CErrors::PutFirst(const std::string& message) {
    first = message;
    // The count is at least 1 afterwards, so a later Add cannot replace this text. Errors already
    // counted stay counted.
    count = count > 0 ? count : 1;
}

namespace {

// The bytes of a start tag that the scan looks at: the rest are names and blanks.
constexpr std::array<bool, 256> MakeInTagSpecial() {
    std::array<bool, 256> table{};
    for (const unsigned char c : {'=', '"', '\'', '>'}) {
        table[c] = true;
    }
    return table;
}
constexpr std::array<bool, 256> kInTagSpecial = MakeInTagSpecial();

} // namespace

const char* CAttributeLimit::Message() {
    return "an element has more than 10000 attributes";
}

// Follows just enough XML to count the attributes of each start tag. The state lives in members,
// so a tag, value or comment may be split between calls at any byte. False once the limit is
// passed, and on every later call too.
bool CAttributeLimit::Scan(const char* bytes, std::size_t size) {
    static_assert(kMostAttributes == 10000, "the message names the limit");
    const char* at = bytes;
    const char* const end = bytes + size;
    while (at < end && !exceeded) {
        switch (state) {
        case State::kText:
            at = scanText(at, end);
            break;
        case State::kOpen:
            at = scanOpening(at, end);
            break;
        case State::kTag:
            at = scanTag(at, end);
            break;
        case State::kQuoted:
            at = scanQuoted(at, end);
            break;
        case State::kSkip:
            at = scanSkipped(at, end);
            break;
        }
        // Null from a step means the rest of the block holds nothing it looks for; the state stays
        // and the next block goes on from there.
        if (at == nullptr) {
            return true;
        }
    }
    return !exceeded;
}

void CAttributeLimit::skip(const char* until) {
    state = State::kSkip;
    skipEnd = until;
    skipMatched = 0;
}

const char* CAttributeLimit::scanText(const char* at, const char* end) {
    // Text between tags is mostly short: a few bytes looked at before memchr.
    const char* const near = at + std::min<std::ptrdiff_t>(16, end - at);
    while (at < near && *at != '<') {
        ++at;
    }
    if (at == near) {
        const void* open = std::memchr(at, '<', static_cast<std::size_t>(end - at));
        if (open == nullptr) {
            return nullptr;
        }
        at = static_cast<const char*>(open);
    }
    ++at;
    // The common tags at once: an end tag whose '>' is in these bytes, and the start of a
    // start tag.
    if (at < end && *at == '/') {
        // Without a '>' in this block, control falls to kOpen with `at` still on the '/', and
        // scanOpening starts the skip that the next block continues.
        const void* close = std::memchr(at, '>', static_cast<std::size_t>(end - at));
        if (close != nullptr) {
            return static_cast<const char*>(close) + 1;
        }
    } else if (at < end && *at != '!' && *at != '?') {
        state = State::kTag; // the name's first byte is part of the tag
        attributes = 0;
        return at;
    }
    state = State::kOpen;
    opening.clear();
    return at;
}

const char* CAttributeLimit::scanOpening(const char* at, const char* /*end*/) {
    // Comments, CDATA sections, declarations, processing instructions and end tags are
    // skipped; anything else opens a start tag.
    const char c = *at;
    if (opening.empty() && c != '!') {
        if (c == '?' || c == '/') {
            skip(c == '?' ? "?>" : ">");
            ++at;
        } else {
            state = State::kTag; // the name's first byte is part of the tag
            attributes = 0;
        }
        return at;
    }
    // Collects bytes while they could still begin a comment or a CDATA section. For "<!DOCTYPE",
    // "!" fits both, "!D" fits neither, and the skip to '>' begins.
    opening += c;
    ++at;
    constexpr std::string_view comment = "!--";
    constexpr std::string_view cdata = "![CDATA[";
    if (opening == comment) {
        skip("-->");
    } else if (opening == cdata) {
        skip("]]>");
    } else if (!comment.starts_with(opening) && !cdata.starts_with(opening)) {
        skip(">");
        --at; // it may be the '>' itself
    }
    return at;
}

const char* CAttributeLimit::scanTag(const char* at, const char* end) {
    while (at < end && state == State::kTag && !exceeded) {
        // The cast matters: a UTF-8 byte above 0x7f may be a negative char and would index before
        // the table.
        while (at < end && !kInTagSpecial[static_cast<unsigned char>(*at)]) {
            ++at; // names and blanks
        }
        if (at == end) {
            break;
        }
        const char c = *at++;
        if (c == '"' || c == '\'') {
            state = State::kQuoted;
            quote = c;
        } else if (c == '=') {
            // Each '=' outside quotes is one attribute: <a b="x=y" c='2'> counts 2, because
            // scanQuoted jumps over the values. The 10000th still passes, the 10001st does not.
            exceeded = ++attributes > kMostAttributes;
        } else if (c == '>') {
            state = State::kText;
        }
    }
    return at;
}

const char* CAttributeLimit::scanQuoted(const char* at, const char* end) {
    const void* close = std::memchr(at, quote, static_cast<std::size_t>(end - at));
    if (close == nullptr) {
        return nullptr;
    }
    state = State::kTag;
    return static_cast<const char*>(close) + 1;
}

const char* CAttributeLimit::scanSkipped(const char* at, const char* end) {
    // memchr may jump ahead only while nothing is matched. After a partial match the next byte
    // decides, even when it comes in the next block.
    if (skipMatched == 0) {
        const void* first = std::memchr(at, skipEnd[0], static_cast<std::size_t>(end - at));
        if (first == nullptr) {
            return nullptr;
        }
        at = static_cast<const char*>(first);
    }
    const char c = *at++;
    if (c == skipEnd[skipMatched]) {
        if (skipEnd[++skipMatched] == '\0') {
            state = State::kText;
        }
    } else if (!(skipMatched == 2 && c == skipEnd[0] && skipEnd[1] == skipEnd[0])) {
        skipMatched = c == skipEnd[0] ? 1 : 0; // "--->" and "]]]>" end too
    }
    return at;
}

xmlDocPtr ReadTree(const std::string& fileName, CErrors& errors) {
    CSource source;
    if (!source.Open(fileName)) {
        return nullptr;
    }
    CParseScope scope(errors);
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    xmlSAXVersion(&handler, 2); // libxml2's own tree builder
    handler.getEntity = DeclaredOthers;
    // With null user data libxml2 passes the context itself to the callbacks, as its tree builder
    // and DeclaredOthers need.
    xmlParserCtxtPtr context = NewFileContext(source, &handler, nullptr);
    if (context == nullptr) {
        return nullptr;
    }
    xmlParseDocument(context);
    xmlDocPtr document = nullptr;
    if (context->wellFormed != 0 && !source.Unreadable() && !source.attributes.Exceeded()) {
        document = context->myDoc;
        // Detached so that FreeContext does not free it; the caller now owns the tree and must
        // release it with xmlFreeDoc.
        context->myDoc = nullptr;
    }
    FreeContext(context);
    CloseSource(&source);
    if (source.attributes.Exceeded()) {
        errors.PutFirst(CAttributeLimit::Message());
    }
    return document;
}

xmlParserCtxtPtr NewPushParser(xmlSAXHandler& handler, void* userData, const char* head, int size) {
    // The head is only buffered here and not yet parsed, so options set afterwards still apply to
    // the whole document. The caller feeds the rest and ends with FreeContext.
    xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&handler, userData, head, size, nullptr);
    if (context != nullptr) {
        xmlCtxtUseOptions(context, kParseOptions);
    }
    return context;
}

void FreeContext(xmlParserCtxtPtr context) {
    if (context == nullptr) {
        return;
    }
    // xmlFreeParserCtxt leaves the document alone, so it would leak. Even a pure SAX parse can
    // have one, as libxml2 may create it to hold entity declarations.
    if (context->myDoc != nullptr) {
        xmlFreeDoc(context->myDoc);
        context->myDoc = nullptr;
    }
    xmlFreeParserCtxt(context);
}

} // namespace SafeXml
