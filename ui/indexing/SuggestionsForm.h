#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class QFileDialog;
class QLabel;
class QPushButton;
class QTableView;
class TSuggestionSource;

// The candidates of the open document, best first: rank, descriptor, Id, count.
class TCandidateModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        int32_t id = 0;
        int32_t count = 0;
        double score = 0;
        std::string term; // UTF-8, as the browser's search list shows it
    };

    using QAbstractTableModel::QAbstractTableModel;
    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return list; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Row> list;
};

// The occurrences of one candidate as concordance lines: left context, the found words,
// right context, and the term they matched.
class TConcordanceModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        QString left;
        QString found;
        QString right;
        QString term;
    };

    using QAbstractTableModel::QAbstractTableModel;
    void setRows(std::vector<Row> rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Row> list;
};

// "Prijedlozi deskriptora": a window of its own beside the two others, showing what the
// source finds. It knows neither of the other windows; the shell joins them through its
// signals.
class TSuggestionsForm : public QWidget {
    Q_OBJECT
public:
    explicit TSuggestionsForm(TSuggestionSource& source, QWidget* parent = nullptr);

    // The Id of the current candidate, -1 for none.
    int32_t currentCandidate() const;
    // Makes descriptor `id` the current candidate without announcing it; false when it is
    // none.
    bool showCandidate(int32_t id);
    // Writes the whole list to `path` as CSV, replacing the file only once it is complete;
    // false with `error` set when it cannot.
    bool exportCsv(const QString& path, QString& error) const;

signals:
    // The user made descriptor `id` the current candidate.
    void candidateSelected(int32_t id);
    // The user chose occurrence `index` (in document order) of descriptor `id`.
    void occurrenceChosen(int32_t id, int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    void sourceChanged();
    void refresh();
    void fillConcordance(int32_t id);
    void copyCandidate();
    void chooseExportFile();

    TSuggestionSource& source;
    bool stale = true;
    QLabel* status = nullptr;
    QTableView* candidateList = nullptr;
    QTableView* concordanceList = nullptr;
    QPushButton* copyButton = nullptr;
    QPushButton* exportButton = nullptr;
    QFileDialog* exportDialog = nullptr;
    TCandidateModel* candidates = nullptr;
    TConcordanceModel* concordance = nullptr;
};

// The list as CSV (UTF-8, a header row "rank,id,term,count,score", CRLF line ends).
std::string CandidatesCsv(const std::vector<TCandidateModel::Row>& rows);
