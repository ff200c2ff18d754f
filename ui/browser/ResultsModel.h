#pragma once

#include "thesaurus/Query.h"

#include <QAbstractListModel>

#include <functional>
#include <string>

// The hits of a search as a list, row i being hit i. Rows are converted only when the view
// asks for them, which it does for the rows it shows. The model reads the query it is given
// and never owns it: whoever replaces or drops the query does it between beginReset and
// endReset.
class TResultsModel : public QAbstractListModel {
public:
    using DisplayText = std::function<QString(const std::string& utf8)>;

    TResultsModel(DisplayText toDisplay, QObject* parent);

    int rowCount(const QModelIndex& parent) const override;
    QModelIndex index(int row, int column = 0,
                      const QModelIndex& parent = QModelIndex()) const override;
    // The hit's text, its kind image, and (Qt::UserRole) where the match starts in it.
    QVariant data(const QModelIndex& index, int role) const override;

    void beginReset();
    // Shows `shown` (none when null) from now on.
    void endReset(const CEurovocTree::CQuery* shown);

    // Characters of the searched text, the length of each hit's marked part.
    int matchLength() const { return searched; }
    void setMatchLength(int length) { searched = length; }
    // Rows whose text was asked for since the last reset.
    int convertedRows() const { return converted; }

private:
    DisplayText display;
    const CEurovocTree::CQuery* query = nullptr;
    int searched = 0;
    mutable int converted = 0;
};
