#pragma once

#include <libxml/parser.h>

#include <string>

// Safe streaming parse of an outside XML file, plain or gzip-compressed.
// Nothing is ever fetched: the file is read through zlib, the process-wide loader of
// external entities refuses everything while the parse runs, no DTD is loaded, and
// entities resolve only to the predefined ones or to one empty entity, so declared
// entities cannot expand.
namespace XmlSax {

// Returns -1 when the file cannot be read at all, otherwise the parser's result
// (0 well-formed, positive after an error; the handlers have seen everything before it).
int ParseFile(const std::string& fileName, xmlSAXHandler& handler, void* userData);

// A getEntity handler: a predefined entity, or the shared entity with empty text.
xmlEntityPtr GetEntity(void* userData, const xmlChar* name);

// Error handlers that say nothing.
void Silent(void* userData, const char* message, ...);
void SilentStructured(void* userData, xmlErrorPtr error);

// Sets `handler` up as SAX2 with the entity and error handlers above; the caller adds
// element and character handlers.
void InitHandler(xmlSAXHandler& handler);

// While alive, the process-wide external entity loader refuses every resource; the
// previous loader is restored on destruction, so other parsers keep theirs.
class CExternalLoaderBlock {
public:
    CExternalLoaderBlock();
    ~CExternalLoaderBlock();
    CExternalLoaderBlock(const CExternalLoaderBlock&) = delete;
    CExternalLoaderBlock& operator=(const CExternalLoaderBlock&) = delete;

private:
    xmlExternalEntityLoader previous;
};

} // namespace XmlSax
