// isisbuild: writes an XML thesaurus (RECORD elements, Tag_NNN fields, Tag_NNN_x subfields)
// as a CDS/ISIS database with fields in CP852, the form the thesaurus browser opens.
#include "cmdline/CommandLine.h"
#include "storage/ISISWriter.h"
#include "storage/XmlRecordReader.h"
#include "text/StringUtils.h"
#include "util/AtomicFile.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Printed below the option list by --help. The default names, the field rules and the exit
// statuses promised here are kept by main and the writer, so a change in either needs a change in
// this text.
const char* const kDetails =
    "INPUT '-' is standard input.\n"
    "OUTPUT is a folder (writes OUTPUT/ths.mst and OUTPUT/ths.xrf; default: the current\n"
    "folder) or a name ending in .mst or .xrf in any letter case (writes that name's pair,\n"
    "with the extensions in the same case: NAME.MST and NAME.XRF).\n"
    "Fields are written as the thesaurus loader reads them: by subfields as ^a...^c... (of\n"
    "a repeated code the last) or whole; texts are converted from UTF-8 to CP852\n"
    "(characters CP852 lacks are transliterated).\n"
    "Existing files are replaced only once the new ones are complete. A run that was killed\n"
    "while replacing them is completed by the next run (or by loading the pair); SIGINT and\n"
    "SIGTERM remove the temporary files.\n"
    "Exit status: 0 done, 1 input unreadable or malformed or output not writable, 2 usage.\n";

// ".mst" or ".xrf" in any letter case: the extension as written, or empty.
std::string PairExtension(const std::string& name) {
    // The length is tested first because size() - 4 is unsigned and would wrap round for a shorter
    // name. "NAME.MST" passes, while "mst" without a dot does not and is taken as a folder.
    if (name.size() < 4 || name[name.size() - 4] != '.') {
        return {};
    }
    // Kept as typed, since main builds file names from it; only the copy below is lowered for the
    // comparison.
    std::string extension = name.substr(name.size() - 3);
    std::string lower = extension;
    for (char& c : lower) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return lower == "mst" || lower == "xrf" ? extension : std::string();
}

// "xrf" for "mst" in the letter case of `like` ("MST" -> "XRF").
std::string OtherExtension(const std::string& like) {
    // The first letter alone decides the case, so "Mst" gives "XRF". `like` must not be empty,
    // which main makes sure of by calling this only for a recognised extension.
    const bool upper = like[0] >= 'A' && like[0] <= 'Z';
    const bool master = like[0] == 'm' || like[0] == 'M';
    const char* const other = master ? (upper ? "XRF" : "xrf") : (upper ? "MST" : "mst");
    return other;
}

} // namespace

// Settles both output names first, then reads the whole input into memory, converts it record by
// record into the writer, and writes the pair in one step at the end. An input error or an
// oversized record returns before that step, so an existing pair is left as it was.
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
    // The test is for a held status, not for its value, so a held 0 ends the run here too.
    if (const auto status = tool::ParseCommandLine(app, argc, argv)) {
        return *status;
    }
    std::filesystem::path master;
    std::filesystem::path crossReference;
    if (const std::string extension = PairExtension(output); !extension.empty()) {
        // Only the three letters are cut and the dot stays: "data/NAME.XRF" gives "data/NAME.",
        // from which come data/NAME.MST and data/NAME.XRF, whichever of the two was named.
        const std::string base = output.substr(0, output.size() - 3);
        const std::string other = OtherExtension(extension);
        const bool isMaster = extension[0] == 'm' || extension[0] == 'M';
        master = base + (isMaster ? extension : other);
        crossReference = base + (isMaster ? other : extension);
    } else {
        // Any other name counts as a folder, even one such as "out.txt"; the default "." gives
        // ths.mst and ths.xrf in the current folder.
        master = std::filesystem::path(output) / "ths.mst";
        crossReference = std::filesystem::path(output) / "ths.xrf";
    }
    // Called before the writer can create a temporary file, so that a signal at any later point
    // finds the clean-up in place.
    RemoveTemporariesOnSignal();
    try {
        std::vector<CXmlRecordReader::Record> records;
        std::string problem;
        int64_t cutFields = 0;
        const int result = CXmlRecordReader::Read(input, records, &problem, &cutFields);
        if (result != 0) {
            // A negative result means the input could not be read, a positive one that its XML is
            // malformed. The system's text replaces the general reason in the first case and
            // follows it in brackets in the second.
            std::string reason = result < 0 ? "cannot be read" : "is not well-formed XML";
            if (result < 0 && !problem.empty()) {
                reason = problem; // as the system gave it ("No such file or directory")
            }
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
                // The tag is narrowed to int16_t below, where 32768 would turn negative. Only the
                // field is dropped; a record left without fields is still added, so the records
                // after it keep their numbers.
                if (field.tag < 1 || field.tag > 32767) {
                    continue; // no CDS/ISIS tag
                }
                out.fields.push_back(CISISWriter::CField{static_cast<int16_t>(field.tag),
                                                         toCp852.Convert(field.text)});
            }
            try {
                writer.AddRecord(std::move(out));
            } catch (const CISISWriter::WriteException&) {
                // The refused record is not in the count, hence the + 1: with 41 records taken,
                // the message names record 42.
                std::fprintf(stderr, "isisbuild: record %d is too long for CDS/ISIS\n",
                             writer.RecordCount() + 1);
                return 1;
            }
        }
        writer.Write(master, crossReference);
        // Cut texts are only a warning: the database is already written and the exit status stays
        // 0.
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
