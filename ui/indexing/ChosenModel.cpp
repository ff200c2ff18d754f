#include "ui/indexing/ChosenModel.h"

#include "ui/indexing/DocumentRecord.h"

#include <QColor>

TChosenModel::TChosenModel(const TDocumentRecord& documentRecord, QObject* parent)
    : QAbstractTableModel(parent), record(documentRecord) {}

void TChosenModel::refresh() {
    beginResetModel();
    entries.clear();
    const auto& all = record.record().Entries();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].state == CRecord::State::Chosen) {
            entries.push_back(i);
        }
    }
    endResetModel();
}

int32_t TChosenModel::idAt(int row) const {
    return row >= 0 && row < static_cast<int>(entries.size())
               ? record.record().Entries()[entries[static_cast<std::size_t>(row)]].id
               : -1;
}

int TChosenModel::warningCount() const {
    int count = 0;
    for (const std::size_t i : entries) {
        count += record.warningText(i).isEmpty() ? 0 : 1;
    }
    return count;
}

int TChosenModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries.size());
}

int TChosenModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant TChosenModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(entries.size())) {
        return {};
    }
    const std::size_t i = entries[static_cast<std::size_t>(index.row())];
    const CRecord::Entry& entry = record.record().Entries()[i];
    const QString warning = record.warningText(i);
    const bool known = i < record.checks().size() && record.checks()[i].known;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0:
            return record.termOf(entry.id);
        case 1:
            return entry.id;
        default:
            return warning;
        }
    case Qt::ToolTipRole:
        return warning.isEmpty() ? QVariant() : QVariant(warning);
    case Qt::ForegroundRole:
        if (index.column() == 2 || (!known && index.column() == 0)) {
            return QColor(160, 40, 0);
        }
        return {};
    case Qt::TextAlignmentRole:
        return index.column() == 1 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::UserRole:
        return entry.id;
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
