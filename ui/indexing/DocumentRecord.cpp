/*
 * Keeps the decisions on the open document, checks them against the thesaurus and writes them to a
 * file. choose(), reject() and clear() change the record in memory and pass the outcome to
 * decided(), which checks, saves and then emits changed(). An empty target means there is nowhere
 * to write, and failure holds the reason for the user. The warnings list runs parallel to the
 * record's entries, so check() has to follow whatever changes either the record or the thesaurus.
 */
#include "ui/indexing/DocumentRecord.h"

#include "thesaurus/EurovocTree.h"
#include "ui/platform/WriteError.h"
#include "util/TableText.h"

#include <QDir>

#include <filesystem>

namespace {

// Goes through UTF-16, so letters outside ASCII do not depend on the system's narrow encoding.
std::filesystem::path PathOf(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

} // namespace

void TDocumentRecord::setDocument(const QString& documentPath) {
    document = documentPath;
    // Cleared before loading, so a record that cannot be read leaves an empty one and not the
    // previous document's decisions.
    current = CRecord();
    failure.clear();
    target.clear();
    if (!document.isEmpty()) {
        // A place picked earlier in this run through keepAt() wins over the file beside the
        // document.
        const auto kept = elsewhere.find(document);
        target = kept != elsewhere.end()
                     ? kept->second
                     : QString::fromStdU16String(CRecord::FileBeside(PathOf(document)).u16string());
        try {
            current = CRecord::Load(PathOf(target));
        } catch (const CRecordError& e) {
            // Never written over: what it holds may be all that is left of the decisions.
            failure = QStringLiteral("Zapis odluka %1 ne može se pročitati, pa se odluke ne "
                                     "spremaju u nj.")
                          .arg(QDir::toNativeSeparators(target));
            // An empty target makes save() return at once, so new decisions stay in memory until
            // keepAt() gives them a file.
            target.clear();
        }
    }
    check();
    emit changed();
}

void TDocumentRecord::setThesaurus(const CEurovocTree* thesaurus) {
    // Just the pointer is kept, so the thesaurus must live until another one, or null, is set
    // here.
    tree = thesaurus;
    check();
    emit changed();
}

std::optional<CRecord::State> TDocumentRecord::stateOf(int32_t id) const {
    const CRecord::Entry* entry = current.Find(id);
    return entry != nullptr ? std::optional<CRecord::State>(entry->state) : std::nullopt;
}

QString TDocumentRecord::termOf(int32_t id) const {
    if (tree != nullptr) {
        // An empty term means the thesaurus has no name for this Id; the record's own copy is
        // tried next, and the bare number is the last resort.
        const std::string term = CRecordRules(*tree).Term(id);
        if (!term.empty()) {
            return QString::fromStdString(term);
        }
    }
    const CRecord::Entry* entry = current.Find(id);
    return entry != nullptr ? QString::fromStdString(entry->term) : QString::number(id);
}

QString TDocumentRecord::warningText(std::size_t i) const {
    if (i >= warnings.size()) {
        return {};
    }
    const CRecordRules::Check& c = warnings[i];
    // The same index serves both lists, which holds because check() runs after each change to the
    // entries.
    const CRecord::Entry& entry = current.Entries()[i];
    QStringList lines;
    if (!c.known) {
        lines << QStringLiteral("Id %1 nije u otvorenom pojmovniku.").arg(entry.id);
    }
    for (const int32_t up : c.broaderChosen) {
        lines << QStringLiteral("Odabran je i njegov širi pojam %1 (%2).").arg(termOf(up)).arg(up);
    }
    if (c.twice) {
        QStringList routes;
        for (const int32_t via : entry.via) {
            routes << QStringLiteral("%1 (%2)").arg(termOf(via)).arg(via);
        }
        lines
            << QStringLiteral("Odabran dvaput, preko: %1.").arg(routes.join(QStringLiteral(", ")));
    }
    return lines.join(QLatin1Char(' '));
}

QString TDocumentRecord::choose(int32_t ref) {
    if (!hasDocument()) {
        return QStringLiteral("Nijedan dokument nije otvoren.");
    }
    if (tree == nullptr) {
        return QStringLiteral("U pregledniku nije otvoren nijedan pojmovnik.");
    }
    const CRecordRules rules(*tree);
    // The Id asked for may stand for another record: choice.descriptor is what gets chosen,
    // choice.via the record it was reached through. The refusals name choice.via.
    const CRecordRules::Choice choice = rules.Resolve(ref);
    switch (choice.refusal) {
    case CRecordRules::Refusal::Unknown:
        return QStringLiteral("U pojmovniku nema zapisa s Id %1.").arg(ref);
    case CRecordRules::Refusal::Classification:
        return QStringLiteral("\"%1\" je područje ili mikrotezaurus, a dokumentu se dodjeljuju "
                              "samo deskriptori.")
            .arg(termOf(choice.via));
    case CRecordRules::Refusal::NoDescriptor:
        return QStringLiteral("\"%1\" nije deskriptor i ne upućuje ni na jedan deskriptor.")
            .arg(termOf(choice.via));
    case CRecordRules::Refusal::None:
        break;
    }
    // The route is stored along with the descriptor, so warningText() can list the ways by which
    // it was chosen twice.
    decided(current.Choose(choice.descriptor, rules.Term(choice.descriptor), choice.via));
    return {};
}

void TDocumentRecord::reject(int32_t id) {
    if (hasDocument()) {
        decided(current.Reject(id, tree != nullptr ? CRecordRules(*tree).Term(id) : std::string()));
    }
}

void TDocumentRecord::clear(int32_t id) {
    if (hasDocument()) {
        decided(current.Clear(id));
    }
}

void TDocumentRecord::decided(bool changedRecord) {
    // An unchanged record is neither written nor announced, so repeating a decision costs nothing.
    if (!changedRecord) {
        return;
    }
    check();
    // Saved before changed() goes out, so listeners read the new checks and the current problem().
    // A writeFailed() from here therefore arrives ahead of changed().
    save();
    emit changed();
}

void TDocumentRecord::check() {
    // Without a thesaurus each entry still gets a default check, which keeps the two lists the
    // same length.
    warnings = tree != nullptr ? CRecordRules(*tree).Checks(current)
                               : std::vector<CRecordRules::Check>(current.Entries().size());
}

void TDocumentRecord::save() {
    if (target.isEmpty()) {
        return; // problem() already says why; keepAt() or an export keeps them
    }
    // Read before the attempt. The first failure finds it true and is reported, the next finds the
    // old message and stays quiet, and a successful write clears the message so that a later
    // failure is reported again.
    const bool wasWritten = failure.isEmpty();
    try {
        current.Save(PathOf(target));
        failure.clear();
    } catch (const CRecordError& e) {
        failure = QStringLiteral("Odluke se ne mogu spremiti u %1: %2")
                      .arg(QDir::toNativeSeparators(target), WriteErrorText(e.code));
        if (wasWritten) {
            emit writeFailed(failure); // once, not on every decision after it
        }
    }
}

bool TDocumentRecord::keepAt(const QString& path, QString& error) {
    try {
        // Written first: if this fails, the target, the problem and the remembered place stay as
        // they were.
        current.Save(PathOf(path));
    } catch (const CRecordError& e) {
        error = WriteErrorText(e.code);
        return false;
    }
    target = path;
    failure.clear();
    elsewhere[document] = path;
    emit changed();
    return true;
}

std::string TDocumentRecord::chosenCsv() const {
    const CTableText table(TableFormat::Csv, {"document", "id", "term", "microthesaurus", "field"});
    // The byte-order mark lets spreadsheet programs recognise the text as UTF-8.
    std::string csv = std::string(kUtf8ByteOrderMark) + table.Header();
    const std::string name = document.toStdString();
    for (const CRecord::Entry& e : current.Entries()) {
        if (e.state != CRecord::State::Chosen) {
            continue;
        }
        std::string micro;
        std::string field;
        if (tree != nullptr) {
            const CRecordRules rules(*tree);
            // A negative Id means the descriptor has no such group, and the cell stays empty.
            micro = rules.Microthesaurus(e.id) >= 0 ? rules.Term(rules.Microthesaurus(e.id)) : "";
            field = rules.Field(e.id) >= 0 ? rules.Term(rules.Field(e.id)) : "";
        }
        csv += table.Row(
            {{name}, {std::to_string(e.id), true}, {termOf(e.id).toStdString()}, {micro}, {field}});
    }
    return csv;
}
