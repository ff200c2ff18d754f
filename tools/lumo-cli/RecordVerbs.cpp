/*
 * Changes and prints the indexer's record of one document, and gathers the chosen descriptors of
 * many into a table. RunRecord loads the record, applies the clear, reject and choose lists in
 * that order, saves if something changed, then prints every entry with its notes. RunExport writes
 * one row per chosen entry of the documents that ExpandDocuments finds. Both ask CRecordRules
 * about the thesaurus and turn record errors into InputError.
 */
#include "record/Record.h"
#include "record/RecordRules.h"
#include "thesaurus/EurovocTree.h"
#include "tools/lumo-cli/Cli.h"
#include "util/AtomicFile.h"
#include "util/TableText.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>

namespace cli {
namespace {

namespace fs = std::filesystem;

std::string Refused(int32_t ref, CRecordRules::Refusal refusal) {
    const std::string id = std::to_string(ref);
    switch (refusal) {
    case CRecordRules::Refusal::Unknown:
        return "no record with Id " + id;
    case CRecordRules::Refusal::Classification:
        return id + " is a field or a microthesaurus; only descriptors are assigned";
    case CRecordRules::Refusal::NoDescriptor:
        return id + " is a non-descriptor that refers to no descriptor";
    // Gives an empty text; Decided does not ask for it.
    case CRecordRules::Refusal::None:
        break;
    }
    return {};
}

CRecord LoadRecord(const fs::path& file) {
    try {
        return CRecord::Load(file);
    } catch (const CRecordError& e) {
        throw InputError(e.what());
    }
}

// The Id an argument decides: a non-descriptor's descriptor; refused ones end the run.
CRecordRules::Choice Decided(const CRecordRules& rules, int32_t ref) {
    const CRecordRules::Choice choice = rules.Resolve(ref);
    if (choice.refusal != CRecordRules::Refusal::None) {
        throw InputError(Refused(ref, choice.refusal));
    }
    return choice;
}

std::string TermOf(const CRecordRules& rules, const CRecord::Entry& entry) {
    std::string term = rules.Term(entry.id);
    // The thesaurus text comes first; the text stored in the record serves when the thesaurus has
    // none for this Id.
    return term.empty() ? entry.term : term;
}

} // namespace

std::vector<std::string> ExpandDocuments(const std::vector<std::string>& names) {
    std::vector<std::string> documents;
    for (const std::string& name : names) {
        std::error_code code;
        if (name == "-") {
            std::string line;
            while (std::getline(std::cin, line)) {
                // Lines ending in CRLF can keep their CR after getline, and it would become part
                // of the file name.
                if (!line.empty() && line.back() == '\r') {
                    line.pop_back();
                }
                if (!line.empty()) {
                    documents.push_back(line);
                }
            }
        } else if (fs::is_directory(fs::path(name), code)) {
            std::vector<std::string> found;
            for (const auto& entry : fs::directory_iterator(fs::path(name), code)) {
                // Subfolders are not entered, and letter case counts in the ending: "A.XML" is
                // passed over.
                if (entry.is_regular_file(code) && entry.path().extension() == ".xml") {
                    found.push_back((fs::path(name) / entry.path().filename()).string());
                }
            }
            // A directory is walked in no defined order. Only this folder's files are sorted; the
            // names themselves keep the order they were given in.
            std::sort(found.begin(), found.end());
            documents.insert(documents.end(), found.begin(), found.end());
        } else {
            documents.push_back(name);
        }
    }
    return documents;
}

int RunRecord(const RecordOptions& options) {
    std::set<int32_t> named;
    for (const auto* list : {&options.choose, &options.reject, &options.clear}) {
        for (const int32_t id : *list) {
            // One set serves all three lists, so an Id both chosen and rejected is refused, as is
            // one repeated within a list.
            if (!named.insert(id).second) {
                throw UsageError("Id " + std::to_string(id) + " is named twice");
            }
        }
    }
    const fs::path document = fs::path(options.document);
    std::error_code code;
    if (!fs::is_regular_file(document, code)) {
        throw InputError(options.document + ": no such document");
    }
    const std::unique_ptr<CEurovocTree> tree = OpenDatabase(options.database);
    tree->language = options.language;
    const CRecordRules rules(*tree);
    const fs::path file = CRecord::FileBeside(document);
    CRecord record = LoadRecord(file);

    // Every argument is checked before anything changes: all or none.
    bool changed = false;
    // Up to the save the changes are in memory only: a refusal in a later list throws and leaves
    // the file as it was.
    for (const int32_t ref : options.clear) {
        // An Id of another thesaurus can still be taken out of the record.
        const bool inRecord = record.Find(ref) != nullptr;
        const int32_t id = inRecord ? ref : Decided(rules, ref).descriptor;
        // `|=` calls Clear even when `changed` is already true; a short-circuiting `||` would skip
        // it.
        changed |= record.Clear(id);
    }
    for (const int32_t ref : options.reject) {
        const int32_t id = Decided(rules, ref).descriptor;
        changed |= record.Reject(id, rules.Term(id));
    }
    for (const int32_t ref : options.choose) {
        const CRecordRules::Choice choice = Decided(rules, ref);
        changed |= record.Choose(choice.descriptor, rules.Term(choice.descriptor), choice.via);
    }
    // A run that changes nothing writes no file and only prints the record.
    if (changed) {
        try {
            record.Save(file);
        } catch (const CRecordError& e) {
            throw InputError(e.what());
        }
    }
    const std::vector<CRecordRules::Check> checks = rules.Checks(record);
    for (std::size_t i = 0; i < checks.size(); ++i) {
        // checks[i] belongs to entry i, so the record must not change between Checks and this
        // loop.
        const CRecord::Entry& e = record.Entries()[i];
        std::printf("%d\t%s\t%s\t%s\n", e.id, StateName(e.state), TermOf(rules, e).c_str(),
                    CRecordRules::Notes(e, checks[i]).c_str());
    }
    return 0;
}

int RunExport(const ExportOptions& options) {
    TableFormat format = TableFormat::Csv;
    if (!CTableText::Parse(options.format, format)) {
        throw UsageError("unknown format \"" + options.format + "\"");
    }
    const std::unique_ptr<CEurovocTree> tree = OpenDatabase(options.database);
    tree->language = options.language;
    const CRecordRules rules(*tree);
    // A negative Id stands for none and gives an empty field.
    auto nameOf = [&rules](int32_t id) { return id >= 0 ? rules.Term(id) : std::string(); };

    const CTableText table(format, {"document", "id", "term", "microthesaurus", "field"});
    // The whole table is collected before any of it is written, so a document that fails leaves no
    // partial output.
    std::string out = table.Header();
    for (const std::string& name : options.documents) {
        std::error_code code;
        const bool folder = fs::is_directory(fs::path(name), code);
        // Names are expanded one at a time because `folder` decides whether a missing document
        // ends the run. Names read for "-" count as named, so they must exist.
        for (const std::string& document : ExpandDocuments({name})) {
            const fs::path file = CRecord::FileBeside(fs::path(document));
            // In a folder only the documents with a record count; one named must be there.
            if (!folder && !fs::exists(fs::path(document), code)) {
                throw InputError(document + ": no such document");
            }
            const CRecord record = LoadRecord(file);
            for (const CRecord::Entry& e : record.Entries()) {
                if (e.state != CRecord::State::Chosen) {
                    continue;
                }
                out += table.Row({{document},
                                  {std::to_string(e.id), true},
                                  {TermOf(rules, e)},
                                  {nameOf(rules.Microthesaurus(e.id))},
                                  {nameOf(rules.Field(e.id))}});
            }
        }
    }
    if (options.output.empty()) {
        std::fwrite(out.data(), 1, out.size(), stdout);
        return 0;
    }
    CAtomicFile file(fs::path(options.output));
    // The chain stops at the first step that fails, so Commit runs only after a successful Write.
    if (!file.Open() || !file.Write(out) || !file.Commit()) {
        throw InputError(file.Error());
    }
    return 0;
}

} // namespace cli
