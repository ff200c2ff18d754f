#pragma once

#include "storage/ThesaurusXmlReader.h"
#include "thesaurus/EurovocTree.h"

#include <string>

// The thesaurus read from an XML file (plain or gzip-compressed) by ThesaurusXml::Read. Text
// is UTF-8 as parsed. Records completed before a well-formedness error stay loaded.
class CEurovocXmlTree : public CEurovocTree, private ThesaurusXml::CHandler {
public:
    CEurovocXmlTree() = default;

    void Load(const std::string& fileName, const ProgressFunction& progress,
              int32_t steps) override;

private:
    // While a file loads, the record being read is the last entry of `nodes`.
    void RecordStart() override;
    void RecordEnd() override;
    void Field(int32_t tag, ThesaurusXml::CFieldValues& values) override;

    bool currentTouched = false; // a field has gone into the record being read
};
