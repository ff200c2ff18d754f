#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QFileDialog;
class QLabel;
class QLayout;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTreeWidget;
class TChosenModel;
class TDocumentRecord;
class TSuggestionSource;

// The candidates of the open document, best first: rank, descriptor, Id, count, and the
// indexer's decision (a rejected one faded, a chosen one bold).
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
    // How each row's occurrences matched, in row order, for its tooltip.
    void setEvidence(std::vector<QString> texts) { evidence = std::move(texts); }
    const std::vector<Row>& rows() const { return list; }
    // The record the decisions are read from (not owned); again after each change.
    void setRecord(const TDocumentRecord* record);
    static constexpr int decisionColumn = 4;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Row> list;
    const TDocumentRecord* decisions = nullptr;
    std::vector<QString> evidence;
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
        QString how; // the kind of match, in a few words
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
// source finds and the indexer's record of the document. It knows neither of the other
// windows; the shell joins them through its signals.
//
// Keys: + chooses the current candidate, - rejects it, Delete takes the decision back (in
// "Odabrani deskriptori": removes the chosen one); Home and End go to the first and last row.
class TSuggestionsForm : public QWidget {
    Q_OBJECT
public:
    TSuggestionsForm(TSuggestionSource& source, TDocumentRecord& record, QWidget* parent = nullptr);

    // The Id of the current candidate, -1 for none.
    int32_t currentCandidate() const;
    // Makes descriptor `id` the current candidate without announcing it; false when it is
    // none.
    bool showCandidate(int32_t id);
    // Writes the whole list to `path` as CSV, replacing the file only once it is complete;
    // false with `error` set when it cannot.
    bool exportCsv(const QString& path, QString& error) const;
    // The same for the chosen descriptors of the open document.
    bool exportChosenCsv(const QString& path, QString& error) const;

signals:
    // The user made descriptor `id` the current candidate.
    void candidateSelected(int32_t id);
    // The user chose occurrence `index` (in document order) of descriptor `id`.
    void occurrenceChosen(int32_t id, int index);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    QWidget* buildCandidatePanel(QWidget* parent);
    QWidget* buildConcordancePanel(QWidget* parent);
    QWidget* buildChosenPanel(QWidget* parent);
    QLayout* buildButtons();
    void buildDialogs();
    void buildActions();
    void connectLists();

    void sourceChanged();
    void refresh();
    void recordChanged();
    void fillGroups();
    void fillConcordance(int32_t id);
    void announce(int32_t id);
    void copyCandidate();
    void chooseExportFile();
    void chooseChosenExportFile();
    // Asks `dialog` for a file and writes it; `failure` ("... %1") says so when it cannot.
    void exportThrough(QFileDialog& dialog, const QString& failure,
                       const std::function<bool(const QString& path, QString& error)>& write);
    void keepRecordElsewhere();
    // The decisions on the current candidate, and on the current chosen descriptor.
    void decide(int decision);
    void removeChosen();
    void showDecisionMenu(const QPoint& pos);
    void hideRejectedRows();
    void writeFailed(const QString& message);

    TSuggestionSource& source;
    TDocumentRecord& record;
    bool stale = true;
    QLabel* status = nullptr;
    QLabel* recordStatus = nullptr;
    QPushButton* keepElsewhereButton = nullptr;
    QStackedWidget* candidateViews = nullptr;
    QTableView* candidateList = nullptr;
    QTreeWidget* groupTree = nullptr;
    QCheckBox* groupedBox = nullptr;
    QCheckBox* hideRejectedBox = nullptr;
    QTableView* concordanceList = nullptr;
    QTableView* chosenList = nullptr;
    QLabel* chosenLabel = nullptr;
    QPushButton* chooseButton = nullptr;
    QPushButton* rejectButton = nullptr;
    QPushButton* removeButton = nullptr;
    QPushButton* copyButton = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* exportChosenButton = nullptr;
    QFileDialog* exportDialog = nullptr;
    QFileDialog* exportChosenDialog = nullptr;
    QFileDialog* keepDialog = nullptr;
    QMenu* decisionMenu = nullptr;
    TCandidateModel* candidates = nullptr;
    TConcordanceModel* concordance = nullptr;
    TChosenModel* chosen = nullptr;
    // A click on the row that was already current announces it again.
    bool pressOnCurrent = false;
};

// The list as CSV (UTF-8, a header row "rank,id,term,count,score", CRLF line ends); the file
// written gets a byte-order mark in front, so that spreadsheet programs read it as UTF-8.
std::string CandidatesCsv(const std::vector<TCandidateModel::Row>& rows);
