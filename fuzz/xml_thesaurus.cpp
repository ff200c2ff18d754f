// The XML thesaurus loader (plain or gzip-compressed, which libxml2 tells by content), and
// the XML record reader that isisbuild converts such files with.
#include "fuzz/FuzzSupport.h"
#include "fuzz/TreeWalk.h"
#include "storage/EurovocXmlTree.h"
#include "storage/XmlRecordReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteInput(
        "thesaurus.xml", std::string_view(reinterpret_cast<const char*>(data), size));
    {
        CEurovocXmlTree tree;
        if (fuzz::LoadChecked(tree, path)) {
            fuzz::WalkTree(tree);
        }
    }
    std::vector<CXmlRecordReader::Record> records;
    if (CXmlRecordReader::Read(path, records) < 0 && !records.empty()) {
        fuzz::Finding("an unreadable file gave records");
    }
    return 0;
}
