#pragma once

#include "storage/TermText.h"
#include "thesaurus/EurovocTree.h"
#include "xml/SafeXml.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The one reader of the XML thesaurus form, for the loader and for isisbuild alike, so that an
// XML thesaurus and the ISIS pair built from it hold the same records. One "RECORD" element
// per record, one element per field ("Tag_250", "X-250") and per subfield ("Tag_250_a",
// "X-250_a"); a namespaced element is seen by its qualified name ("ns:Tag_250"), so it follows
// neither form. The subfields of a field are those read since the field element started; of
// several with the same code the last one counts.
namespace ThesaurusXml {

// One field as read, in the forms ThesaurusFields::Store asks for; it remembers which forms
// were asked.
class CFieldValues {
public:
    CFieldValues(const TermText::CSubfieldTable& table, std::string_view whole)
        : subfields(table), text(whole) {}

    void Term(std::string& out) {
        askedSubfields = true;
        TermText::Compose(subfields, out);
    }
    std::string Text() {
        askedText = true;
        return std::string(text);
    }
    int32_t WholeNumber() {
        askedText = true;
        return TermText::ParseNumber(text);
    }
    int32_t Number() {
        askedSubfields = true;
        return TermText::ParseNumber(subfields.Get('1'));
    }
    CEurovocTree::CLink Link() {
        askedSubfields = true;
        return CEurovocTree::CLink{TermText::ParseNumber(subfields.Get('1')),
                                   std::string(subfields.Get('0'))};
    }
    char Kind() {
        askedSubfields = true;
        const std::string_view kind = subfields.Get('6');
        return kind.empty() ? '\0' : kind[0];
    }

    const TermText::CSubfieldTable& subfields;
    std::string_view text; // the character data since the most recent element started
    bool askedSubfields = false;
    bool askedText = false;
};

// What the reader reports, in document order. A handler may throw: the parse stops and the
// exception comes out of Read.
class CHandler {
public:
    virtual void RecordStart() = 0;
    virtual void RecordEnd() = 0;
    virtual void Field(int32_t tag, CFieldValues& values) = 0;

protected:
    ~CHandler() = default;
};

// The most text one field or subfield keeps; the rest is cut, so that a file of one huge text
// (a small gzip file unpacks to gigabytes) costs no more than a sound one.
constexpr std::size_t kMostFieldText = std::size_t{1} << 20;

// The parser's result as SafeXml::ParseFile gives it, and how many field or subfield texts were
// cut at kMostFieldText.
struct CResult : SafeXml::CResult {
    int64_t cutFields = 0;
};

// Reads `fileName` (plain or gzip-compressed).
CResult Read(const std::string& fileName, CHandler& handler);

} // namespace ThesaurusXml
