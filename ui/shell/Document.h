#pragma once

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QMainWindow>
#include <QString>
#include <QTableView>

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "document/RtfTraversal.h"
#include "document/XmlTree.h"
#include "morphology/Dict.h"
#include "text/StringUtils.h"
#include "util/Progress.h"

class CLexiconLoad;
class COpenDocument;
class CPopuni;
class QAction;
class QFileDialog;
class QMenu;
class QSplitter;
class RichTextView;
class TInsertPojavnicaForm;

// The rows of one word list: text and count, plus the key text each row stands for.
// Row 0 of the grid is its heading, shown by the horizontal header.
class TWordListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int KeyRole = Qt::UserRole + 1; // the row's key text, ISO-8859-2 bytes

    explicit TWordListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Replaces the rows; `headings` sets the column count.
    void setRows(QStringList headings, std::vector<QString> texts,
                 const std::vector<CDict::ListEntry>* entries);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList headings{QString()};
    std::vector<QString> texts;
    const std::vector<CDict::ListEntry>* entries = nullptr;
};

// Heading row of a word list: draws the red sort arrow over the sort column.
class TWordListHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TWordListHeader(QWidget* parent = nullptr);

    int sortColumn = 0;
    bool descending = false;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// A list grid: one data row per entry, 18-pixel rows, whole-row selection.
class TStringGrid : public QTableView {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* parent = nullptr);

    int tag = 0;
    TWordListModel* rows() const { return listModel; }
    TWordListHeader* heading() const { return header; }
    // The first selected data row, or -1.
    int selectedRow() const;
    // Widths that show both headings whole, each with room for the sort arrow, within the
    // grid's width where it allows.
    void fitColumns();
    // Width a column needs to show its heading and the sort arrow beside it.
    int headingWidth(int column) const;

protected:
    // The columns follow the width the rows are shown in, scroll bar or not.
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int countsWidth();

    TWordListModel* listModel;
    TWordListHeader* header;
    // The last width measured for the counts and the rows in view it was measured over.
    int countsMeasured = -1;
    int countsTop = 0;
    int countsBottom = 0;
    bool countsVisible = false;
};

// The main window: one XML document shown formatted, its word forms and lemmas with their
// frequencies, the display modes and the word search.
class TDocumentForm : public QMainWindow {
    Q_OBJECT
public:
    // Loads the lexicon from the working directory, calling `progress` at each of its steps.
    // Throws CPopuni::FileNotFoundException when the lexicon file is missing.
    explicit TDocumentForm(QWidget* owner = nullptr, const ProgressFunction& progress = {});
    // Takes over a load of the window's lexicon begun by startLexiconLoad; it goes on beside
    // start-up until finishLexicon(), which makes its progress calls. Throws as the other
    // constructor does when the file cannot be opened.
    TDocumentForm(QWidget* owner, const ProgressFunction& progress,
                  std::unique_ptr<CLexiconLoad> loading);
    // Begins loading the window's lexicon on a thread of its own, so that start-up can go on
    // meanwhile.
    static std::unique_ptr<CLexiconLoad> startLexiconLoad();
    ~TDocumentForm() override;

    // Waits for a lexicon still loading beside start-up, then makes its progress calls; throws
    // what its load threw, as the constructor would have.
    void finishLexicon();

    // The about box and the search dialog that start-up creates (not owned). Without a
    // search dialog the window makes its own on first use.
    void setAboutBox(QWidget* box) { aboutBox = box; }
    void setInsertPojavnicaForm(TInsertPojavnicaForm* form) { insertPojavnicaForm = form; }
    // The thesaurus browser that "Preglednik pojmovnika" brings back (not owned).
    void setBrowser(QWidget* window) { browser = window; }
    TInsertPojavnicaForm* searchDialog();

    // Opens `path` as Otvori1Click does after its dialog. False, with a message shown and
    // the previous document still in place, when the document cannot be read.
    bool openFile(const QString& path);

    bool hasDocument() const { return document != nullptr; }
    const QString& documentFileName() const { return fileName; }
    CRtfTraversal* writer() const;
    // The word searched last (ISO-8859-2) and its kind: 0 before the first search, 1 word
    // form, 2 lemma.
    const std::string& currentSearchText() const { return searchText; }
    int32_t currentSearchKind() const { return searchKind; }

    // The shown document (null before the first) and the lexicon its words were looked up in.
    const COpenDocument* shownDocument() const { return document.get(); }
    const CPopuni& documentLexicon() const { return *lexicon; }
    // A run of words of the shown document: the tree positions [first, second) from its
    // first word to just past its last.
    using WordRun = std::pair<int32_t, int32_t>;
    // Highlights every run over the plain text (a display mode like the others: a formatting
    // command or a word search ends it) and selects run `current`, scrolled into view. Runs
    // come in document order and apart; nothing happens without a document or runs. The
    // runs are marked on the view; the RTF file keeps the plain text.
    void highlightRuns(const std::vector<WordRun>& runs, std::size_t current);
    // Ends the highlight of runs, when it is shown, as "Očisti formatiranja" would.
    void clearHighlightedRuns();

signals:
    // Another document is shown; what referred to the previous one is stale.
    void documentOpened();
    // "Prijedlozi deskriptora ..." was chosen.
    void suggestionsRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool openDocument();
    void renderDocument(CRtfTraversal::Mode mode);
    void fillList(int tag);
    void findWord();

    // Event handlers of the form.
    void Otvori1Click();
    void Pronadji1Click();
    void Pronadjislijedecu1Click();
    void Zasivistoprijeci1Click();
    void Oznacileme1Click();
    void Ocistiformatiranja1Click();
    void Oprogramu1Click();
    void Copy1Click();
    void PrikaziPreglednik1Click();
    void StringGrid1DblClick(TStringGrid* sender);
    void StringGrid2DblClick(TStringGrid* sender);
    void StringGrid1MouseDown(TStringGrid* sender, Qt::MouseButton button, int x, int y);

    // Components, named as the form names them.
    RichTextView* RichEdit1;
    QSplitter* splitter;
    TStringGrid* StringGrid1;
    TStringGrid* StringGrid2;
    QFileDialog* OpenDialog1;
    QMenu* PopupMenu1;
    QAction* Otvori1;
    QAction* Pronadjilemu1;
    QAction* Pronadjislijedeculemu1;
    QAction* Zasivistoprijeci1;
    QAction* Oznacileme1;
    QAction* N1;
    QAction* Ocistiformatiranja1;
    QAction* Oprogramu1;
    QAction* Copy1;
    QAction* PrikaziPreglednik1;
    QAction* PrijedloziDeskriptora1;

    // Word search state: searchText in ISO-8859-2; searchKind 0 before the first search,
    // 1 word form, 2 lemma.
    std::string searchText;
    int32_t searchKind = 0;
    bool caseSensitive = false;

    void buildMenus();
    TStringGrid* makeGrid(int tagValue, int width, const char* name);
    void setMode(CRtfTraversal::Mode mode);
    void showMessage(const QString& text);
    void showError(const QString& text);
    // The message for a document that cannot be opened, with what kept it from opening.
    QString cannotOpen(const QString& cause) const;
    QString display(const std::string& iso);

    std::unique_ptr<CPopuni> lexicon;
    std::unique_ptr<CLexiconLoad> lexiconLoading;
    ProgressFunction lexiconProgress;
    CStringUtils::CStringConverter toDisplay;
    CStringUtils::CStringConverter fromDisplay;
    QString fileName;

    // The open document: dictionary, style table, tree and writer, replaced together.
    std::unique_ptr<COpenDocument> document;
    // The previous document being freed beside the event loop (a large one takes tens of
    // milliseconds); waited for before the next one and when the window goes.
    std::future<void> disposal;
    void dispose(std::unique_ptr<COpenDocument> previous);

    // The runs marked on the view over the plain text, none when another mode is shown.
    std::vector<WordRun> markedRuns;

    std::vector<CDict::ListEntry> formList;
    std::vector<CDict::ListEntry> lemmaList;
    int32_t formSortColumn = 0;
    bool formSortDescending = false;
    int32_t lemmaSortColumn = 0;
    bool lemmaSortDescending = false;

    QWidget* aboutBox = nullptr;
    QWidget* browser = nullptr;
    TInsertPojavnicaForm* insertPojavnicaForm = nullptr;
};
