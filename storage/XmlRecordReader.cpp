#include "storage/XmlRecordReader.h"

#include "storage/ThesaurusFields.h"
#include "storage/ThesaurusXmlReader.h"

namespace {

// Follows the XML loader record by record: a record it drops (no Id) stays the current
// record until the next start, as there, and is written as well, so that the ISIS pair holds
// every record element; the ISIS loader drops it the same way.
class CCollector final : public ThesaurusXml::CHandler {
public:
    explicit CCollector(std::vector<CXmlRecordReader::Record>& out) : records(out) {}

    void RecordStart() override {
        if (touched) {
            Reset();
        }
    }

    void RecordEnd() override {
        records.push_back(record);
        if (CEurovocTree::IsRecordId(node.id)) {
            Reset();
        } else {
            touched = true;
        }
    }

    void Field(int32_t tag, ThesaurusXml::CFieldValues& values) override {
        touched = true;
        ThesaurusFields::Store(node, tag, values);
        CXmlRecordReader::CField& field = record.emplace_back();
        field.tag = tag;
        const bool bySubfields =
            values.askedSubfields || (!values.askedText && !values.subfields.Empty());
        if (!bySubfields) {
            field.text.assign(values.text);
            return;
        }
        values.subfields.ForEach([&](char code, const std::string& text) {
            if (code == '\0' || code == '^') {
                return; // no ISIS subfield can carry it
            }
            field.text += '^';
            field.text += code;
            field.text += text;
        });
    }

private:
    void Reset() {
        record.clear();
        node = CEurovocTree::CNode{};
        touched = false;
    }

    std::vector<CXmlRecordReader::Record>& records;
    CXmlRecordReader::Record record;
    CEurovocTree::CNode node; // the record as the loader sees it, for its Id
    bool touched = false;
};

} // namespace

int CXmlRecordReader::Read(const std::string& fileName, std::vector<Record>& records,
                           std::string* problem, int64_t* cutFields) {
    std::vector<Record> read;
    CCollector collector(read);
    const ThesaurusXml::CResult result = ThesaurusXml::Read(fileName, collector);
    if (problem != nullptr) {
        *problem = result.errors.First();
    }
    if (cutFields != nullptr) {
        *cutFields = result.cutFields;
    }
    if (result.status < 0) {
        return -1;
    }
    records = std::move(read);
    return result.status;
}
