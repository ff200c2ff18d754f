#include "ui/browser/ResultsModel.h"

#include "ui/platform/RecordImages.h"

#include <utility>

TResultsModel::TResultsModel(DisplayText toDisplay, QObject* parent)
    : QAbstractListModel(parent), display(std::move(toDisplay)) {}

int TResultsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !query) {
        return 0;
    }
    return query->GetCount();
}

// The view asks for every row's index when it lays the list out; answered without the
// general checks that would count the rows and columns each time.
QModelIndex TResultsModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column != 0 || parent.isValid() || !query || row >= query->GetCount()) {
        return QModelIndex();
    }
    return createIndex(row, column);
}

QVariant TResultsModel::data(const QModelIndex& index, int role) const {
    if (!query || !index.isValid() || index.row() >= query->GetCount()) {
        return QVariant();
    }
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        ++converted;
        return display(query->GetTextRef(row));
    case Qt::DecorationRole:
        return RecordIcon(RecordImageIndex(query->GetKind(row), -1));
    case Qt::UserRole:
        return query->GetPosition(row);
    default:
        return QVariant();
    }
}

void TResultsModel::beginReset() {
    beginResetModel();
    query = nullptr; // it may go away before endReset
}

void TResultsModel::endReset(const CEurovocTree::CQuery* shown) {
    query = shown;
    converted = 0;
    endResetModel();
}
