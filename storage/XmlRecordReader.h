#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads an XML thesaurus into records of raw fields, for writing it as a CDS/ISIS database:
// a field element with subfield elements becomes "^a<text>^c<text>..." in document order,
// one without becomes its character data. Text stays UTF-8.
class CXmlRecordReader {
public:
    struct CField {
        int32_t tag = 0;
        std::string text;
    };
    using Record = std::vector<CField>;

    // -1 when the file cannot be read at all; otherwise the records completed before any
    // well-formedness error.
    static int Read(const std::string& fileName, std::vector<Record>& records);
};
