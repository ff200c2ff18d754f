// isisbuild: writes an XML thesaurus (RECORD elements, Tag_NNN fields, Tag_NNN_x subfields)
// as a CDS/ISIS database with fields in CP852, the form the thesaurus browser opens.
#include "cmdline/CommandLine.h"
#include "storage/ISISWriter.h"
#include "storage/XmlRecordReader.h"
#include "text/StringUtils.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char* const kDetails =
    "OUTPUT is a folder (writes OUTPUT/ths.mst and OUTPUT/ths.xrf; default: the current\n"
    "folder) or a name ending in .mst or .xrf (writes that name's .mst/.xrf pair).\n"
    "Fields are written as the thesaurus loader reads them: by subfields as ^a...^c... (of\n"
    "a repeated code the last) or whole; texts are converted from UTF-8 to CP852\n"
    "(characters CP852 lacks are transliterated).\n"
    "Existing files are replaced only once the new ones are complete.\n"
    "Exit status: 0 done, 1 input unreadable or malformed or output not writable, 2 usage.\n";

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string input;
    std::string output = ".";
    CLI::App app("Writes the XML thesaurus INPUT (plain or gzip-compressed) as a CDS/ISIS "
                 "database.",
                 "isisbuild");
    tool::AddVersionFlag(app);
    app.add_option("INPUT", input, "INPUT.xml or INPUT.xml.gz")->required();
    app.add_option("OUTPUT", output, "Folder, or NAME.mst / NAME.xrf (default: .)");
    app.footer(kDetails);
    if (const auto status = tool::ParseCommandLine(app, argc, argv)) {
        return *status;
    }
    std::filesystem::path master;
    std::filesystem::path crossReference;
    if (EndsWith(output, ".mst") || EndsWith(output, ".xrf")) {
        const std::string base = output.substr(0, output.size() - 3);
        master = base + "mst";
        crossReference = base + "xrf";
    } else {
        master = std::filesystem::path(output) / "ths.mst";
        crossReference = std::filesystem::path(output) / "ths.xrf";
    }
    try {
        std::vector<CXmlRecordReader::Record> records;
        std::string problem;
        int64_t cutFields = 0;
        const int result = CXmlRecordReader::Read(input, records, &problem, &cutFields);
        if (result != 0) {
            std::string reason = result < 0 ? "cannot be read" : "is not well-formed XML";
            if (result > 0 && !problem.empty()) {
                reason += " (" + problem + ")";
            }
            std::fprintf(stderr, "isisbuild: %s: %s\n", input.c_str(), reason.c_str());
            return 1;
        }
        CStringUtils::CStringConverter toCp852("UTF-8", "CP852");
        CISISWriter writer;
        for (const CXmlRecordReader::Record& record : records) {
            CISISWriter::CRecord out;
            for (const CXmlRecordReader::CField& field : record) {
                if (field.tag < 1 || field.tag > 32767) {
                    continue; // no CDS/ISIS tag
                }
                out.fields.push_back(CISISWriter::CField{static_cast<int16_t>(field.tag),
                                                         toCp852.Convert(field.text)});
            }
            try {
                writer.AddRecord(std::move(out));
            } catch (const CISISWriter::WriteException&) {
                std::fprintf(stderr, "isisbuild: record %d is too long for CDS/ISIS\n",
                             writer.RecordCount() + 1);
                return 1;
            }
        }
        writer.Write(master, crossReference);
        if (cutFields != 0) {
            std::fprintf(stderr, "isisbuild: %s: %lld field texts cut at 1 MB\n", input.c_str(),
                         static_cast<long long>(cutFields));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "isisbuild: %s\n", error.what());
        return 1;
    }
    return 0;
}
