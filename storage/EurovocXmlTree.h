#pragma once

#include "thesaurus/EurovocTree.h"

#include <exception>
#include <map>
#include <string>
#include <string_view>

// The thesaurus read from an XML file (plain or gzip-compressed): one "RECORD" element per
// record, one element per field ("Tag_250" or "X-250") and per subfield ("Tag_250_a",
// "X-250_a"). Text is UTF-8 as parsed. Records completed before a well-formedness error
// stay loaded.
class CEurovocXmlTree : public CEurovocTree {
public:
    CEurovocXmlTree() = default;

    void Load(const std::string& fileName, const ProgressFunction& progress,
              int32_t steps) override;

    // Element handlers, public for the parser callbacks.
    void StartElement(std::string_view name);
    void EndElement(std::string_view name);
    void Characters(const char* text, int length) { collected.append(text, length); }
    void Fail(std::exception_ptr error) { failure = error; }

private:
    void HandleField(int32_t tag);
    int32_t NumberFrom(char code);

    CNode current;
    std::map<char, std::string> subfields;
    std::string collected;
    std::exception_ptr failure;
};
