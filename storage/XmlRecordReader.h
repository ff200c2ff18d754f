#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads an XML thesaurus into records of raw fields, for writing it as a CDS/ISIS database,
// through the same reader as the XML loader, so that the ISIS loader reads the records written
// from them as the XML loader reads the file. A field goes in the form the loaders read it:
// a field read whole as its character data; a field read by subfields as "^a<text>^c<text>..."
// (one per code, the last one, in the order the codes first came); a field of no known tag as
// its subfields when it has any, else its character data. Text stays UTF-8.
class CXmlRecordReader {
public:
    struct CField {
        int32_t tag = 0;
        std::string text;
    };
    using Record = std::vector<CField>;

    // -1 when the file cannot be read at all; otherwise the records completed before any
    // well-formedness error. `problem`, when given, receives the parser's first message;
    // `cutFields`, how many field texts were cut at ThesaurusXml::kMostFieldText.
    static int Read(const std::string& fileName, std::vector<Record>& records,
                    std::string* problem = nullptr, int64_t* cutFields = nullptr);
};
