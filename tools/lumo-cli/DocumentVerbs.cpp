#include "document/OpenDocument.h"
#include "morphology/Dict.h"
#include "morphology/Popuni.h"
#include "storage/FileLookup.h"
#include "text/StringUtils.h"
#include "tools/lumo-cli/Cli.h"

#include <fstream>
#include <memory>

namespace cli {

OpenDocument Open(const std::string& docName, const std::string& lexiconName,
                  const std::string& rtfName) {
    OpenDocument doc;
    try {
        doc.lexicon = std::make_unique<CPopuni>(lexiconName.c_str(), nullptr);
    } catch (const CPopuni::FileNotFoundException&) {
        // The cause as the system gives it: missing, not permitted, a folder, a pipe.
        std::ifstream probe;
        std::string reason = "lexicon not found or not readable";
        OpenRegularFile(lexiconName, probe, &reason);
        throw InputError(lexiconName + ": " + reason);
    } catch (const CPopuni::DamagedFileException&) {
        throw InputError(lexiconName + ": not a valid lexicon file (damaged or of another kind)");
    }
    try {
        doc.document = COpenDocument::open(docName, *doc.lexicon, rtfName);
    } catch (const CXmlTree::xError& failed) {
        throw InputError(DocumentFailure(docName, failed.reason()));
    }
    return doc;
}

std::string DocumentFailure(const std::string& docName, const std::string& reason) {
    return docName + ": " +
           (reason.empty() ? "document cannot be read or is not well-formed XML" : reason);
}

namespace {

std::string IsoToUtf8(CStringUtils::CStringConverter& converter, const std::string& iso) {
    return converter.Convert(iso);
}

void PrintList(const DocumentOptions& options, bool lemmas) {
    OpenDocument doc = Open(options.document, options.lexicon);
    std::vector<CDict::ListEntry> list;
    if (lemmas) {
        doc.document->dict().listPatterns(list);
        CDict::sortList(list, 1, true); // most frequent first, as the window first shows it
    } else {
        doc.document->dict().listKnownForms(list);
        CDict::sortList(list, 0, false);
    }
    CStringUtils::CStringConverter toUtf8("ISO-8859-2", "UTF-8");
    for (const CDict::ListEntry& entry : list) {
        if (lemmas) {
            std::printf("%s\t%s\t%d\n", IsoToUtf8(toUtf8, entry.display).c_str(),
                        IsoToUtf8(toUtf8, entry.key).c_str(), entry.count);
        } else {
            std::printf("%s\t%d\n", IsoToUtf8(toUtf8, entry.display).c_str(), entry.count);
        }
    }
}

} // namespace

int RunForms(const DocumentOptions& options) {
    PrintList(options, false);
    return 0;
}

int RunLemmas(const DocumentOptions& options) {
    PrintList(options, true);
    return 0;
}

int RunFind(const FindOptions& options) {
    const bool hasForm = !options.form.empty();
    const std::string& typed = hasForm ? options.form : options.lemma;
    const bool caseSensitive = options.caseSensitive;
    OpenDocument doc = Open(options.document, options.lexicon);

    // A word form as the search dialog takes it: into the document's encoding, lower-cased
    // unless letter case counts. A lemma as the lemma list shows it, letter case and all, as
    // a double-click on the list searches it.
    std::string searchText = TypedToIso(typed);
    if (hasForm && !caseSensitive) {
        searchText = CStringUtils::ToLowerIso(searchText);
    }
    const int32_t mode = hasForm ? 3 : 2;
    CStringUtils::CStringConverter toUtf8("ISO-8859-2", "UTF-8");
    // What repeated "find next" visits from the start, up to where it would wrap.
    const CXmlTree& tree = doc.document->tree();
    for (const CXmlTree::CNode* node : tree.findAll(mode, searchText, caseSensitive)) {
        std::printf("%d\t%s\n", node->position,
                    IsoToUtf8(toUtf8, std::string(tree.text(node))).c_str());
    }
    return 0;
}

int RunRtf(const RtfOptions& options) {
    const std::string& output = options.output;
    const std::string& form = options.form;
    const std::string& lemma = options.lemma;

    // Standard output by default: the writer writes there directly, with no temporary.
    const std::string target = output.empty() ? "-" : output;
    OpenDocument doc = Open(options.document, options.lexicon, target);
    CRtfTraversal::Mode mode;
    if (options.grey) {
        mode = CRtfTraversal::Mode::grey();
    } else if (options.lemmas) {
        mode = CRtfTraversal::Mode::lemmas();
    } else if (!form.empty()) {
        mode = CRtfTraversal::Mode::form(CStringUtils::ToLowerIso(TypedToIso(form)));
    } else if (!lemma.empty()) {
        mode = CRtfTraversal::Mode::lemma(TypedToIso(lemma));
    }
    try {
        doc.document->render(std::move(mode));
    } catch (const CRtfTraversal::WriteException& failed) {
        throw InputError(failed.reason());
    }
    return 0;
}

} // namespace cli
