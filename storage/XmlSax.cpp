#include "storage/XmlSax.h"

#include <libxml/entities.h>
#include <libxml/parserInternals.h>

#include <zlib.h>

#include <cstring>

namespace XmlSax {

namespace {

// Marked predefined so that the parser hands its (empty) text to the character handler
// as it is, without parsing, counting or storing anything in it.
xmlEntity MakeEmptyEntity() {
    xmlEntity entity;
    std::memset(&entity, 0, sizeof entity);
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

xmlParserInputPtr RefuseEverything(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

struct CSource {
    gzFile file = nullptr;
    long long delivered = 0;
    bool failed = false;
};

int ReadSource(void* context, char* buffer, int length) {
    auto* source = static_cast<CSource*>(context);
    const int read = gzread(source->file, buffer, static_cast<unsigned>(length));
    if (read < 0) {
        source->failed = true;
        return -1;
    }
    source->delivered += read;
    return read;
}

int CloseSource(void* context) {
    auto* source = static_cast<CSource*>(context);
    if (source->file != nullptr) {
        gzclose(source->file);
        source->file = nullptr;
    }
    return 0;
}

} // namespace

xmlEntityPtr GetEntity(void*, const xmlChar* name) {
    xmlEntityPtr predefined = xmlGetPredefinedEntity(name);
    return predefined != nullptr ? predefined : &emptyEntity;
}

void Silent(void*, const char*, ...) {}

void SilentStructured(void*, xmlErrorPtr) {}

void InitHandler(xmlSAXHandler& handler) {
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;
    handler.getEntity = GetEntity;
    handler.warning = Silent;
    handler.error = Silent;
    handler.fatalError = Silent;
    handler.serror = SilentStructured;
}

CExternalLoaderBlock::CExternalLoaderBlock() : previous(xmlGetExternalEntityLoader()) {
    xmlSetExternalEntityLoader(RefuseEverything);
}

CExternalLoaderBlock::~CExternalLoaderBlock() {
    xmlSetExternalEntityLoader(previous);
}

int ParseFile(const std::string& fileName, xmlSAXHandler& handler, void* userData) {
    CSource source;
    source.file = gzopen(fileName.c_str(), "rb");
    if (source.file == nullptr) {
        return -1;
    }
    gzbuffer(source.file, 1 << 17);
    CExternalLoaderBlock block;
    // The context copies the handler and owns the source from here on (it closes it).
    xmlParserCtxtPtr context = xmlCreateIOParserCtxt(&handler, userData, ReadSource, CloseSource,
                                                     &source, XML_CHAR_ENCODING_NONE);
    if (context == nullptr) {
        CloseSource(&source);
        return -1;
    }
    xmlCtxtUseOptions(context, XML_PARSE_NONET);
    context->replaceEntities = 0;
    context->loadsubset = 0;
    context->validate = 0;
    xmlParseDocument(context);
    const int result = context->wellFormed ? 0 : (context->errNo != 0 ? context->errNo : 1);
    // An entity declaration makes the parser keep a document of its own even in SAX mode;
    // it frees that only when the parse gets to the end.
    if (context->myDoc != nullptr) {
        xmlFreeDoc(context->myDoc);
        context->myDoc = nullptr;
    }
    xmlFreeParserCtxt(context);
    CloseSource(&source);
    if (source.failed && source.delivered == 0) {
        return -1; // nothing could be read at all (a folder, an unreadable file)
    }
    return result;
}

} // namespace XmlSax
