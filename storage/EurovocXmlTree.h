#pragma once

#include "storage/TermText.h"
#include "thesaurus/EurovocTree.h"

#include <exception>
#include <string>

// The thesaurus read from an XML file (plain or gzip-compressed): one "RECORD" element per
// record, one element per field ("Tag_250" or "X-250") and per subfield ("Tag_250_a",
// "X-250_a"). Text is UTF-8 as parsed. Records completed before a well-formedness error
// stay loaded.
class CEurovocXmlTree : public CEurovocTree {
public:
    CEurovocXmlTree() = default;

    void Load(const std::string& fileName, const ProgressFunction& progress,
              int32_t steps) override;

    // Element handlers, public for the parser callbacks; names end with a zero byte. While a
    // file loads, the record being read is the last entry of `nodes`.
    void StartElement(const char* name);
    void EndElement(const char* name);
    void Characters(const char* text, int length) { collected.append(text, length); }
    void Fail(std::exception_ptr error) { failure = error; }
    // "prefix:local", in a buffer that is reused from element to element.
    const char* QualifiedName(const char* prefix, const char* local);

private:
    void HandleField(int32_t tag);
    int32_t NumberFrom(char code) const;

    bool currentTouched = false; // a field has gone into the record being read
    TermText::CSubfieldTable subfields;
    std::string collected;
    std::string qualified;
    std::exception_ptr failure;
};
