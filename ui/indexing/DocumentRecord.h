#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "record/Record.h"
#include "record/RecordRules.h"

class CEurovocTree;

// The record of the shown document in the windows. Read when the document opens, written
// whole beside it on every change. When that fails, or the record there cannot be read,
// the decisions stay on screen and in memory, problem() says why, and keepAt() writes them
// elsewhere for the rest of the run.
class TDocumentRecord : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The shown document's file, empty for none.
    void setDocument(const QString& documentPath);
    // The browser's thesaurus (not owned; null for none): its Ids and terms.
    void setThesaurus(const CEurovocTree* tree);

    bool hasDocument() const { return !document.isEmpty(); }
    const CRecord& record() const { return current; }
    std::optional<CRecord::State> stateOf(int32_t id) const;
    // One per entry, in the record's order.
    const std::vector<CRecordRules::Check>& checks() const { return warnings; }
    // The warnings of entry `i` as the window lists them; empty when none.
    QString warningText(std::size_t i) const;
    // A descriptor's term in the open thesaurus, else as the record keeps it.
    QString termOf(int32_t id) const;

    // Chooses record `ref` (a non-descriptor its descriptor); a plain message when it is
    // refused, empty when chosen.
    QString choose(int32_t ref);
    void reject(int32_t id);
    void clear(int32_t id);

    // Where the record is written; empty while it cannot be (problem() says why).
    const QString& file() const { return target; }
    const QString& problem() const { return failure; }
    // Writes the record to `path` from now on, for this document and this run.
    bool keepAt(const QString& path, QString& error);
    // The chosen descriptors as CSV (UTF-8 with a byte-order mark, CRLF):
    // "id,term,microthesaurus,field".
    std::string chosenCsv() const;

signals:
    // The decisions or where they are kept changed.
    void changed();
    // Writing failed just now; `message` says so in full.
    void writeFailed(const QString& message);

private:
    void decided(bool changedRecord);
    void save();
    void check();

    const CEurovocTree* tree = nullptr;
    QString document;
    QString target;
    QString failure;
    CRecord current;
    std::vector<CRecordRules::Check> warnings;
    std::map<QString, QString> elsewhere; // document -> the record's file chosen this run
};
