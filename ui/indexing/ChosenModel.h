#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <vector>

class TDocumentRecord;

// "Odabrani deskriptori": the chosen descriptors of the open document in the order chosen,
// with the record's warnings beside them (descriptor, Id, warnings).
class TChosenModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TChosenModel(const TDocumentRecord& record, QObject* parent = nullptr);

    // Read again from the record. The texts are copied: a repaint never reaches into a
    // thesaurus that the browser is replacing.
    void refresh();
    // The Id of row `row`, -1 past the end.
    int32_t idAt(int row) const;
    int warningCount() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        int32_t id = -1;
        QString term;
        QString warning;
        bool known = true;
    };
    const TDocumentRecord& record;
    std::vector<Row> rows;
};
