/*
 * Presents the chosen entries of a document's record as a table of three columns, read from copies
 * held in rows. refresh() is the one place that fills them, and the other methods read what it
 * left, so the table shows a change in the record after the next refresh(). The record is kept by
 * reference and must outlive the model.
 */
#include "ui/indexing/ChosenModel.h"

#include "ui/indexing/DocumentRecord.h"

#include <QColor>

#include <algorithm>

TChosenModel::TChosenModel(const TDocumentRecord& documentRecord, QObject* parent)
    : QAbstractTableModel(parent), record(documentRecord) {}

void TChosenModel::refresh() {
    beginResetModel();
    rows.clear();
    const auto& all = record.record().Entries();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].state == CRecord::State::Chosen) {
            // The checks run parallel to the record's entries, so i counts the entries of both
            // states, not the rows kept here. An entry without a check is treated as unknown.
            const bool known = i < record.checks().size() && record.checks()[i].known;
            rows.push_back({all[i].id, record.termOf(all[i].id), record.warningText(i), known});
        }
    }
    endResetModel();
}

int32_t TChosenModel::idAt(int row) const {
    // A row of -1, which an invalid index reports, gives -1 as well.
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)].id
                                                           : -1;
}

int TChosenModel::warningCount() const {
    // Counts rows that carry a warning, so a descriptor with two warnings adds 1.
    return static_cast<int>(
        std::count_if(rows.begin(), rows.end(), [](const Row& r) { return !r.warning.isEmpty(); }));
}

int TChosenModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int TChosenModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant TChosenModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows.size())) {
        return {};
    }
    const Row& row = rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0:
            return row.term;
        case 1:
            return row.id;
        default:
            return row.warning;
        }
    case Qt::ToolTipRole:
        return row.warning.isEmpty() ? QVariant() : QVariant(row.warning);
    case Qt::ForegroundRole:
        // The warning column is coloured throughout; the term joins it when the open thesaurus
        // does not know the Id.
        if (index.column() == 2 || (!row.known && index.column() == 0)) {
            return QColor(160, 40, 0);
        }
        return {};
    case Qt::TextAlignmentRole:
        return index.column() == 1 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::UserRole:
        // Given for whichever column is asked, so a caller need not move to the Id column first.
        return row.id;
    default:
        return {};
    }
}

QVariant TChosenModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    static const char* const headings[] = {"Deskriptor", "Id", "Upozorenja"};
    return section >= 0 && section < 3 ? QString::fromUtf8(headings[section]) : QString();
}
