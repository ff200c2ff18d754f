/*
 * Builds the window that shows a document's text beside its lists of word forms and lemmas, and
 * runs its menus, sorting, searching and marking. Opening reads the file aside, swaps it into
 * `document`, fills both lists and renders the text. To render, the document's writer produces RTF
 * in a given mode in a working file, which the view loads. A search finds a node in the document's
 * tree, renders again with the word marked and selects the hit through the writer's position
 * mapping. The lexicon has to be complete before a document is read.
 */
#include "ui/shell/Document.h"

#include "document/OpenDocument.h"
#include "morphology/LexiconLoad.h"
#include "morphology/Popuni.h"
#include "ui/platform/Application.h"
#include "ui/platform/DisplayText.h"
#include "ui/platform/FileDialog.h"
#include "ui/platform/MessageBox.h"
#include "ui/platform/ModalDialog.h"
#include "ui/platform/RichTextView.h"
#include "ui/shell/InsertPojavnica.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

namespace {

const char* const lexiconFile = "vjesnik-ucenje.kelda-2.0-1-ea.bin.gz";
// A relative name, so rendering writes this file to the working directory and the view reads it
// back from there.
const char* const rtfFile = "SARNA_tmp.rtf";
// Shared by the rows and the heading, and by StringGrid1MouseDown as the lower limit of a press on
// the heading.
constexpr int gridRowHeight = 18;
// The part of a heading cell that the sort arrow covers.
constexpr int sortArrowWidth = 18;

// The text and the two word lists. The lists keep their widths (the designed ones, or those
// the user dragged them to) while the text has at least half the width; in a narrower window
// (a large-scale display) they give up width in their proportion, so the text stays
// readable instead of breaking its words in the middle.
class TWordListSplitter : public QSplitter {
public:
    explicit TWordListSplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
        // The signal comes from a dragged handle and not from setSizes(), so the widths that
        // resizeEvent sets do not overwrite the ones the user wants.
        connect(this, &QSplitter::splitterMoved, this, [this] {
            const QList<int> now = sizes();
            if (now.size() == 3) {
                wanted = {now[1], now[2]};
            }
        });
    }

    void setListWidths(int forms, int lemmas) { wanted = {forms, lemmas}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        // The base class shares out the new width first; the sizes read below are its result,
        // which is then corrected.
        QSplitter::resizeEvent(event);
        const QList<int> now = sizes();
        if (now.size() != 3) {
            return;
        }
        // sizes() leaves the handles out, so this is the width the three parts really share.
        const int room = now[0] + now[1] + now[2];
        const int both = wanted.first + wanted.second;
        int forms = wanted.first;
        int lemmas = wanted.second;
        // With wanted widths of 159 and 163 (322 together) and a room of 600, half is 300: the
        // forms get 159 * 300 / 322 = 148, the lemmas 152 and the text 300. With a room of 832
        // half is 416, so both lists keep their wanted widths. The test for a positive sum also
        // keeps the division from a zero divisor.
        if (both > room / 2 && both > 0) {
            forms = std::max(minimumListWidth, wanted.first * (room / 2) / both);
            lemmas = std::max(minimumListWidth, room / 2 - forms);
        }
        if (now[1] != forms || now[2] != lemmas) {
            // QSplitter hides a part whose size is 0, so the text keeps at least 1. In a room of
            // 30 both lists stand at their minimum of 20 and the remainder would be -10.
            setSizes({std::max(1, room - forms - lemmas), forms, lemmas});
        }
    }

private:
    static constexpr int minimumListWidth = 20;
    std::pair<int, int> wanted{0, 0};
};

QFont smallFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(9);
    return font;
}

} // namespace

// --- word lists ---------------------------------------------------------------------------

void TWordListModel::setRows(QStringList newHeadings, std::vector<QString> newTexts,
                             const std::vector<CDict::ListEntry>* newEntries) {
    beginResetModel();
    headings = std::move(newHeadings);
    texts = std::move(newTexts);
    // Only borrowed: the vector must stay alive and unchanged until the next setRows. newTexts has
    // to hold one text for each entry, in the same order, because data() uses one row number for
    // both.
    entries = newEntries;
    endResetModel();
}

int TWordListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(texts.size());
}

int TWordListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headings.size());
}

QVariant TWordListModel::data(const QModelIndex& index, int role) const {
    // A null list is the state between two fills, when nothing may be read.
    if (!index.isValid() || entries == nullptr || index.row() >= static_cast<int>(texts.size())) {
        return {};
    }
    const auto row = static_cast<std::size_t>(index.row());
    if (role == Qt::DisplayRole) {
        return index.column() == 0 ? QVariant(texts[row])
                                   : QVariant(QString::number((*entries)[row].count));
    }
    // The entry's own key as bytes, the same for both columns; StringGrid2DblClick searches with
    // it instead of the shown text.
    if (role == KeyRole) {
        return QByteArray::fromStdString((*entries)[row].key);
    }
    return {};
}

QVariant TWordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < headings.size()) {
        return headings[section];
    }
    return {};
}

TWordListHeader::TWordListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // Sorting does not use the header's own click signal: the form filters the mouse presses on
    // the header's viewport.
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setFixedHeight(gridRowHeight);
}

void TWordListHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    if (logicalIndex != sortColumn) {
        return;
    }
    const int r = rect.x() + rect.width();
    const int top = rect.y();
    painter->save();
    // The style may leave a clip of its own behind; the arrow belongs to the whole cell.
    painter->setClipRect(rect);
    painter->setPen(Qt::NoPen);
    // Blanks the end of the cell, so that a long heading does not run into the arrow. In a cell
    // 100 wide starting at 0 this covers x from 82 to 99, and the arrow lies between 85 and 95.
    painter->fillRect(QRect(QPoint(r - sortArrowWidth, top + 1), QPoint(r - 1, top + 15)),
                      palette().button());
    painter->setBrush(QColor(255, 0, 0));
    painter->setPen(QColor(255, 0, 0));
    QPolygon arrow;
    // Screen y grows downwards, so the point at top + 11 between two at top + 6 makes an arrow
    // that points down.
    if (descending) {
        arrow << QPoint(r - 15, top + 6) << QPoint(r - 10, top + 11) << QPoint(r - 5, top + 6);
    } else {
        arrow << QPoint(r - 15, top + 11) << QPoint(r - 10, top + 6) << QPoint(r - 5, top + 11);
    }
    painter->drawPolygon(arrow);
    painter->restore();
}

TStringGrid::TStringGrid(QWidget* parent)
    : QTableView(parent), listModel(new TWordListModel(this)), header(new TWordListHeader(this)) {
    setHorizontalHeader(header);
    setModel(listModel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(gridRowHeight);
    verticalHeader()->setMinimumSectionSize(gridRowHeight);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setMinimumWidth(20);
    setFont(smallFont());
    header->setFont(smallFont());
    // A value of -1 means not measured. The signal comes before the reset, so the old width is
    // already void when the view lays out the new rows.
    connect(listModel, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { countsMeasured = -1; });
}

int TStringGrid::headingWidth(int column) const {
    const QString text = listModel->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // Room for the arrow is counted whether or not the column is sorted, so a change of sorting
    // does not alter the width a heading needs.
    return header->fontMetrics().horizontalAdvance(text) + 2 * margin + sortArrowWidth;
}

void TStringGrid::fitColumns() {
    // An emptied model has no headings and therefore no columns to fit.
    if (listModel->columnCount() < 2) {
        return;
    }
    const int counts = std::max(headingWidth(1), countsWidth());
    setColumnWidth(1, counts);
    // The text column takes what the counts leave, but no less than its heading needs. With a
    // viewport of 156 and counts of 80 it gets 76; if its heading needs 90 it gets 90, and the
    // list scrolls sideways.
    setColumnWidth(0, std::max(headingWidth(0), viewport()->width() - counts));
}

// Measuring the counts lays out up to a thousand rows, and filling a list resizes the rows'
// area several times; the width changes only with the rows, the ones in view and the look.
int TStringGrid::countsWidth() {
    const int top = verticalHeader()->visualIndexAt(0);
    // This is -1 when the rows end above the lower edge, so a short list compares equal from call
    // to call as well.
    const int bottom = verticalHeader()->visualIndexAt(viewport()->height());
    if (countsMeasured < 0 || top != countsTop || bottom != countsBottom ||
        isVisible() != countsVisible) {
        countsMeasured = sizeHintForColumn(1);
        countsTop = top;
        countsBottom = bottom;
        countsVisible = isVisible();
    }
    return countsMeasured;
}

void TStringGrid::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // The kept width was measured with the old font or style.
        countsMeasured = -1;
    }
    QTableView::changeEvent(event);
}

bool TStringGrid::viewportEvent(QEvent* event) {
    // The row area also changes its width when a scroll bar comes or goes, and the columns follow
    // then too.
    if (event->type() == QEvent::Resize) {
        fitColumns();
    }
    return QTableView::viewportEvent(event);
}

// Gives the topmost selected row, or -1 when none is selected; callers have to check for that
// before they use it as an index.
int TStringGrid::selectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    int first = -1;
    for (const QModelIndex& index : rows) {
        if (first < 0 || index.row() < first) {
            first = index.row();
        }
    }
    return first;
}

// --- the window -----------------------------------------------------------------------------

TDocumentForm::TDocumentForm(QWidget* owner, const ProgressFunction& progress)
    : TDocumentForm(owner, progress, nullptr) {}

// Given a load already begun, keeps it together with the progress function until finishLexicon
// needs them; given null, builds the lexicon at once, before the parts of the window. The two
// converters are a matching pair: the document's words are in ISO-8859-2, the display side in
// CP1250.
TDocumentForm::TDocumentForm(QWidget* owner, const ProgressFunction& progress,
                             std::unique_ptr<CLexiconLoad> loading)
    : QMainWindow(owner), toDisplay("ISO-8859-2", "CP1250"), fromDisplay("CP1250", "ISO-8859-2") {
    setObjectName(QStringLiteral("DocumentForm"));
    if (loading) {
        loading->opened();
        lexiconLoading = std::move(loading);
        lexiconProgress = progress;
    } else {
        lexicon = std::make_unique<CPopuni>(lexiconFile, progress);
    }

    resize(838, 647);
    setWindowTitle(QStringLiteral("Lumo"));
    setWindowIcon(ApplicationIcon());

    auto* lists = new TWordListSplitter(this);
    lists->setListWidths(159, 163);
    splitter = lists;
    splitter->setObjectName(QStringLiteral("Splitters"));
    splitter->setHandleWidth(3);
    splitter->setChildrenCollapsible(false);

    RichEdit1 = new RichTextView(splitter);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setAccessibleName(QStringLiteral("Tekst dokumenta"));
    RichEdit1->setFont(smallFont());
    StringGrid1 = makeGrid(1, 159, "StringGrid1");
    StringGrid1->setAccessibleName(QStringLiteral("Različnice i njihove frekvencije"));
    StringGrid2 = makeGrid(2, 163, "StringGrid2");
    StringGrid2->setAccessibleName(QStringLiteral("Leme i njihove frekvencije"));
    // The order fixes the indices that TWordListSplitter reads: 0 is the text, 1 the forms, 2 the
    // lemmas.
    splitter->addWidget(RichEdit1);
    splitter->addWidget(StringGrid1);
    splitter->addWidget(StringGrid2);
    // With the lists at 0, width gained by enlarging the window goes to the text.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setStretchFactor(2, 0);
    // Handle i lies to the left of part i; QSplitter keeps handle 0 hidden, so the two visible
    // ones are 1 and 2.
    splitter->handle(1)->setObjectName(QStringLiteral("Splitter1"));
    splitter->handle(2)->setObjectName(QStringLiteral("Splitter2"));
    // The 6 stands for two handles of 3 pixels, which leaves the text 510 of the 838.
    splitter->setSizes({838 - 159 - 163 - 6, 159, 163});
    setCentralWidget(splitter);

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    // The working directory, not the folder Qt remembers from an earlier run.
    OpenDialog1->setDirectory(QDir::currentPath());
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setNameFilters({QStringLiteral("Svi dokumenti (*.*)"),
                                 QStringLiteral("Xml dokumenti (*.xml)"),
                                 QStringLiteral("Kompresirani Xml dokumenti (*.xml.gz)")});

    // Has to follow the making of RichEdit1, which is given its context menu there.
    buildMenus();
    searchText.clear();
}

TDocumentForm::~TDocumentForm() {
    // Waits before the members are destroyed, so that a document still being freed on another
    // thread is gone before the lexicon it was opened with.
    if (disposal.valid()) {
        disposal.wait();
    }
}

std::unique_ptr<CLexiconLoad> TDocumentForm::startLexiconLoad() {
    return std::make_unique<CLexiconLoad>(lexiconFile);
}

// Does nothing when no load is pending, so openDocument can call it at every opening.
void TDocumentForm::finishLexicon() {
    if (lexiconLoading) {
        // Dropped first, so that a failed load is not waited for twice.
        const std::unique_ptr<CLexiconLoad> loading = std::move(lexiconLoading);
        lexicon = loading->take(lexiconProgress);
    }
}

// Null until a document has been opened. The writer belongs to the document, so the pointer ends
// with it when the next one is opened.
CRtfTraversal* TDocumentForm::writer() const {
    return document ? &document->writer() : nullptr;
}

TStringGrid* TDocumentForm::makeGrid(int tagValue, int width, const char* name) {
    auto* grid = new TStringGrid(splitter);
    grid->setObjectName(QString::fromLatin1(name));
    // The tag tells the two lists apart from here on: 1 for the forms, 2 for the lemmas. fillList,
    // the sorting and the double click all choose by it.
    grid->tag = tagValue;
    grid->resize(width, grid->height());
    // Mouse presses reach the header's viewport and not the header itself, so the filter has to
    // sit there; eventFilter compares with the same widget.
    grid->heading()->viewport()->installEventFilter(this);
    connect(grid, &QTableView::doubleClicked, this, [this, grid] {
        if (grid->tag == 1) {
            StringGrid1DblClick(grid);
        } else {
            StringGrid2DblClick(grid);
        }
    });
    return grid;
}

void TDocumentForm::buildMenus() {
    auto makeAction = [this](const QString& caption, const char* name, const QKeySequence& key,
                             void (TDocumentForm::*handler)()) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setShortcutContext(Qt::WindowShortcut);
        }
        // Without a handler the action is left unconnected; PrijedloziDeskriptora1 is joined to a
        // signal of the form below instead.
        if (handler != nullptr) {
            connect(action, &QAction::triggered, this, handler);
        }
        return action;
    };
    Otvori1 = makeAction(QStringLiteral("Otvori ..."), "Otvori1",
                         QKeySequence(Qt::CTRL | Qt::Key_O), &TDocumentForm::Otvori1Click);
    Pronadjilemu1 = makeAction(QStringLiteral("Pronađi ..."), "Pronadjilemu1",
                               QKeySequence(Qt::CTRL | Qt::Key_F), &TDocumentForm::Pronadji1Click);
    Pronadjislijedeculemu1 =
        makeAction(QStringLiteral("Pronadi sljedeću"), "Pronadjislijedeculemu1",
                   QKeySequence(Qt::Key_F3), &TDocumentForm::Pronadjislijedecu1Click);
    Zasivistoprijeci1 = makeAction(QStringLiteral("Zasivi stop riječi"), "Zasivistoprijeci1", {},
                                   &TDocumentForm::Zasivistoprijeci1Click);
    Oznacileme1 = makeAction(QStringLiteral("Označi leme"), "Oznacileme1", {},
                             &TDocumentForm::Oznacileme1Click);
    Ocistiformatiranja1 =
        makeAction(QStringLiteral("Očisti formatiranja"), "Ocistiformatiranja1",
                   QKeySequence(Qt::CTRL | Qt::Key_C), &TDocumentForm::Ocistiformatiranja1Click);
    Oprogramu1 = makeAction(QStringLiteral("O programu"), "Oprogramu1", QKeySequence(Qt::Key_F1),
                            &TDocumentForm::Oprogramu1Click);
    Copy1 = makeAction(QStringLiteral("Kopiraj"), "Copy1", QKeySequence(Qt::CTRL | Qt::Key_V),
                       &TDocumentForm::Copy1Click);
    // Closing the browser only hides it; this brings it back.
    PrikaziPreglednik1 =
        makeAction(QStringLiteral("Preglednik pojmovnika"), "PrikaziPreglednik1",
                   QKeySequence(Qt::CTRL | Qt::Key_E), &TDocumentForm::PrikaziPreglednik1Click);
    // Ctrl+D: free in both windows (D for descriptor).
    PrijedloziDeskriptora1 =
        makeAction(QStringLiteral("Prijedlozi deskriptora ..."), "PrijedloziDeskriptora1",
                   QKeySequence(Qt::CTRL | Qt::Key_D), nullptr);
    connect(PrijedloziDeskriptora1, &QAction::triggered, this,
            &TDocumentForm::suggestionsRequested);

    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* file = bar->addMenu(QStringLiteral("Datoteka"));
    file->addAction(Otvori1);
    file->addSeparator();
    file->addAction(PrikaziPreglednik1);
    QMenu* find = bar->addMenu(QStringLiteral("Pronađi"));
    find->addAction(Pronadjilemu1);
    find->addAction(Pronadjislijedeculemu1);
    find->addSeparator();
    find->addAction(PrijedloziDeskriptora1);
    QMenu* format = bar->addMenu(QStringLiteral("Formatiranje"));
    format->addAction(Zasivistoprijeci1);
    format->addAction(Oznacileme1);
    N1 = format->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    format->addAction(Ocistiformatiranja1);
    QMenu* help = bar->addMenu(QStringLiteral("Pomoć"));
    help->addAction(Oprogramu1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(Copy1);
    RichEdit1->setPopupMenu(PopupMenu1);
    // The context menu is not part of the window until shown; its shortcut must work anyway.
    addAction(Copy1);
}

// Makes the dialog at the first search and uses the same one from then on; the form owns it as its
// parent.
TInsertPojavnicaForm* TDocumentForm::searchDialog() {
    if (insertPojavnicaForm == nullptr) {
        insertPojavnicaForm = new TInsertPojavnicaForm(this);
    }
    return insertPojavnicaForm;
}

// Goes from ISO-8859-2 through CP1250 to Unicode; StringGrid1DblClick takes the same way back.
QString TDocumentForm::display(const std::string& iso) {
    return FromCp1250(toDisplay.Convert(iso));
}

void TDocumentForm::showMessage(const QString& text) {
    TMessageBox::show(this, QMessageBox::NoIcon, QStringLiteral("Lumo"), text);
}

void TDocumentForm::showError(const QString& text) {
    TMessageBox::show(this, QMessageBox::Warning, QStringLiteral("Greška"), text);
}

bool TDocumentForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        for (TStringGrid* grid : {StringGrid1, StringGrid2}) {
            if (watched == grid->heading()->viewport()) {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                const QPoint at = mouse->position().toPoint();
                // The press is measured from the visible edge of the heading, so the scrolled
                // offset is added to compare it with column widths. Scrolled by 30, a press at 60
                // counts as 90 and, with a first column of 80, falls on the second.
                StringGrid1MouseDown(grid, mouse->button(), at.x() + grid->heading()->offset(),
                                     at.y());
            }
        }
    }
    // The press is passed on, so the header can still drag the border between its columns.
    return QMainWindow::eventFilter(watched, event);
}

// --- opening and showing -------------------------------------------------------------------

void TDocumentForm::PrikaziPreglednik1Click() {
    if (browser == nullptr) {
        return;
    }
    // Takes away only the minimised state, so a maximised window comes back maximised; show()
    // alone would leave it minimised.
    browser->setWindowState(browser->windowState() & ~Qt::WindowMinimized);
    browser->show();
    browser->raise();
    browser->activateWindow();
}

void TDocumentForm::Otvori1Click() {
    const QString chosen = TFileDialog::chooseFile(*OpenDialog1);
    if (!chosen.isEmpty()) {
        openFile(QDir::toNativeSeparators(chosen));
    }
}

bool TDocumentForm::openFile(const QString& path) {
    const QString previous = fileName;
    // Set before the attempt, because openDocument reads the name from here and cannotOpen quotes
    // it. A failure puts back the name of the document still shown.
    fileName = path;
    if (!openDocument()) {
        fileName = previous;
        return false;
    }
    return true;
}

bool TDocumentForm::openDocument() {
    const std::string name = QFile::encodeName(QDir::fromNativeSeparators(fileName)).toStdString();
    // Built aside and swapped in only once the document has been read, so a failure leaves
    // the shown document, its lists and its search whole.
    std::unique_ptr<COpenDocument> opened;
    try {
        finishLexicon();
        opened = COpenDocument::open(name, *lexicon, rtfFile);
    } catch (const std::bad_alloc&) {
        showError(cannotOpen(QStringLiteral("Za dokument nema dovoljno memorije.")));
        return false;
    } catch (const std::exception& e) {
        showError(cannotOpen(DisplayUtf8(e.what())));
        return false;
    }
    // The signal goes out while the previous document still exists, so a listener that refers to
    // it can let go before dispose() frees it.
    std::unique_ptr<COpenDocument> previous = std::exchange(document, std::move(opened));
    emit documentOpened();
    dispose(std::move(previous));

    // Each document starts with its forms in ascending order of column 0 and its lemmas by
    // descending frequency, whatever sorting was chosen for the last one.
    formSortColumn = 0;
    formSortDescending = false;
    lemmaSortColumn = 1;
    lemmaSortDescending = true;
    fillList(1);
    fillList(2);
    renderDocument({});
    setWindowTitle(QStringLiteral("EUROVOC Sarna :: ") + fileName);
    return true;
}

void TDocumentForm::dispose(std::unique_ptr<COpenDocument> previous) {
    if (!previous) {
        return;
    }
    // At most one document is being freed at a time; a second opening in quick succession waits
    // here for the first disposal to end.
    if (disposal.valid()) {
        disposal.wait();
    }
    try {
        // Another thread does the freeing, so the window does not wait for it. The reset inside
        // the task destroys the document there instead of leaving it to whoever destroys the task.
        // The lambda is mutable because reset() changes what it captured.
        disposal =
            std::async(std::launch::async, [old = std::move(previous)]() mutable { old.reset(); });
    } catch (const std::system_error&) {
        // No thread to be had: the document went with the task that could not start.
    }
}

QString TDocumentForm::cannotOpen(const QString& cause) const {
    // Both values are filled in by a single arg() call, so a "%2" within a file name is not taken
    // for the place of the cause.
    return QStringLiteral("Dokument se ne može otvoriti:\n%1\n\n%2").arg(fileName, cause);
}

void TDocumentForm::renderDocument(CRtfTraversal::Mode mode) {
    if (!document) {
        return;
    }
    // Loading replaces the text and the marks laid over it. If the runs stayed noted here,
    // highlightRuns would take them as still shown and only move the selection.
    markedRuns.clear();
    QString failure;
    try {
        document->render(std::move(mode));
        // Two failures lead past this return, a file that was not written and one that cannot be
        // read back; in both cases the text is shown from memory before the message appears.
        if (RichEdit1->loadFromFile(QString::fromLatin1(rtfFile))) {
            return;
        }
        failure = QStringLiteral("Privremena datoteka \"%1\" ne može se pročitati.");
    } catch (const CRtfTraversal::WriteException&) {
        failure = QStringLiteral("Privremena datoteka \"%1\" ne može se zapisati u radnu mapu.");
    }
    // The file on disk is stale or unreadable: show what this run produced instead of it.
    RichEdit1->loadFromData(QByteArray::fromStdString(document->writer().rtf()));
    showError(failure.arg(QString::fromLatin1(rtfFile)));
}

void TDocumentForm::fillList(int tag) {
    if (!document || (tag != 1 && tag != 2)) {
        return;
    }
    TStringGrid* grid = tag == 1 ? StringGrid1 : StringGrid2;
    // The lists belong to the form because the model keeps only a pointer to the one it shows.
    std::vector<CDict::ListEntry>& list = tag == 1 ? formList : lemmaList;
    const int32_t column = tag == 1 ? formSortColumn : lemmaSortColumn;
    const bool descending = tag == 1 ? formSortDescending : lemmaSortDescending;

    // The model shows the list; it must not look at it while it is rebuilt.
    grid->rows()->setRows({}, {}, nullptr);
    QString heading;
    if (tag == 1) {
        document->dict().listKnownForms(list);
        heading = QStringLiteral("Različnica");
    } else {
        document->dict().listPatterns(list);
        heading = QStringLiteral("Lema");
    }
    // Sorting comes before the texts are made, since text and entry have to agree row by row.
    CDict::sortList(list, column, descending);
    std::vector<QString> texts;
    texts.reserve(list.size());
    for (const CDict::ListEntry& entry : list) {
        texts.push_back(display(entry.display));
    }
    grid->heading()->sortColumn = column;
    grid->heading()->descending = descending;
    const bool firstFill = grid->rows()->columnCount() < 2;
    grid->rows()->setRows({heading, QStringLiteral("Frekvencija")}, std::move(texts), &list);
    if (firstFill) {
        grid->fitColumns();
    }
    // An empty list has no row to select, and selectedRow() then gives -1.
    if (!list.empty()) {
        grid->selectRow(0);
    }
    // The sort column and direction are plain fields whose change repaints nothing; this draws the
    // arrow in its new place.
    grid->heading()->viewport()->update();
}

// --- commands -------------------------------------------------------------------------------

void TDocumentForm::setMode(CRtfTraversal::Mode mode) {
    renderDocument(std::move(mode));
}

void TDocumentForm::Zasivistoprijeci1Click() {
    setMode(CRtfTraversal::Mode::grey());
}

void TDocumentForm::Oznacileme1Click() {
    setMode(CRtfTraversal::Mode::lemmas());
}

void TDocumentForm::Ocistiformatiranja1Click() {
    setMode({});
}

void TDocumentForm::Oprogramu1Click() {
    if (aboutBox != nullptr) {
        aboutBox->show();
        aboutBox->raise();
        aboutBox->activateWindow();
    }
}

void TDocumentForm::Copy1Click() {
    RichEdit1->copy();
}

// Serves both lists, with x counted from the start of the first column. The button is not looked
// at, so any of them sorts.
void TDocumentForm::StringGrid1MouseDown(TStringGrid* sender, Qt::MouseButton, int x, int y) {
    if (!document || sender == nullptr || y > gridRowHeight) {
        return;
    }
    const int32_t clicked = x < sender->columnWidth(0) ? 0 : 1;
    // References, so the change lands in the form's own fields, from which fillList reads the
    // order.
    int32_t& column = sender->tag == 1 ? formSortColumn : lemmaSortColumn;
    bool& descending = sender->tag == 1 ? formSortDescending : lemmaSortDescending;
    // The sorted column turns its direction round, and another one starts descending. For the
    // lemmas of a new document, sorted by falling frequency, a press on the second heading gives
    // rising frequency, and one on the first then sorts descending by it.
    if (clicked == column) {
        descending = !descending;
    } else {
        column = clicked;
        descending = true;
    }
    fillList(sender->tag);
}

// --- word search ----------------------------------------------------------------------------

void TDocumentForm::StringGrid1DblClick(TStringGrid* sender) {
    const int row = sender->selectedRow();
    if (!document || row < 0) {
        return;
    }
    const QString text = sender->rows()->index(row, 0).data(Qt::DisplayRole).toString();
    // The list holds the text as displayed, while the tree is searched in ISO-8859-2, so the
    // conversion made by display() is undone.
    searchText = fromDisplay.Convert(ToCp1250(text));
    searchKind = 1;
    caseSensitive = false;
    findWord();
}

void TDocumentForm::StringGrid2DblClick(TStringGrid* sender) {
    const int row = sender->selectedRow();
    // A double click can arrive with no row selected, and -1 must not reach index().
    if (!document || row < 0) {
        return;
    }
    searchText =
        sender->rows()->index(row, 0).data(TWordListModel::KeyRole).toByteArray().toStdString();
    searchKind = 2;
    caseSensitive = false;
    findWord();
}

void TDocumentForm::Pronadji1Click() {
    if (!document) {
        return;
    }
    TInsertPojavnicaForm* dialog = searchDialog();
    if (TModalDialog::exec(*dialog) != QDialog::Accepted) {
        return;
    }
    const std::string text = fromDisplay.Convert(dialog->text);
    // Without case sensitivity the text is put into lower case here, before findWord hands it to
    // the tree. The dialog gives it in CP1250, hence the conversion first.
    searchText = dialog->caseSensitive ? text : CStringUtils::ToLowerIso(text);
    searchKind = dialog->kind;
    caseSensitive = dialog->caseSensitive;
    findWord();
}

void TDocumentForm::Pronadjislijedecu1Click() {
    // The last search stays in searchText, searchKind and caseSensitive. As findWord starts from
    // the end of the selection, which is the last hit, the same call goes on to the next one.
    findWord();
}

void TDocumentForm::findWord() {
    if (!document || (searchKind != 1 && searchKind != 2)) {
        return;
    }
    // The tree's find has its own numbers for what it compares: 3 for a form and 2 for a lemma.
    const int32_t mode = searchKind == 1 ? 3 : 2;
    const QString notFound = searchKind == 1 ? QStringLiteral("Pojavnica nije pronadena!")
                                             : QStringLiteral("Lema nije pronadena!");
    // The view counts its characters differently from the tree; the writer maps between them.
    CRtfTraversal& rtfWriter = document->writer();
    // Read before rendering, which replaces the text of the view and with it the selection.
    const int32_t start = rtfWriter.treePositionAt(RichEdit1->selectionEnd());
    const CXmlTree& tree = document->tree();
    const CXmlTree::CNode* found = tree.find(mode, start, searchText, caseSensitive);
    if (found == nullptr) {
        // Wraps round to the beginning of the document. When the selected word is the only one,
        // this finds it again, so the message appears only if the word occurs nowhere.
        found = tree.find(mode, 0, searchText, caseSensitive);
    }
    if (found == nullptr) {
        showMessage(notFound);
        return;
    }
    renderDocument(searchKind == 1 ? CRtfTraversal::Mode::form(searchText)
                                   : CRtfTraversal::Mode::lemma(searchText));
    // Asked for only after rendering, because the offset has to fit the text the view now holds.
    // It is negative when the node has no place there, and then nothing is selected.
    const int32_t at = rtfWriter.viewOffsetOf(found);
    if (at >= 0) {
        // The size is in bytes, which equals the number of characters in a single-byte encoding
        // such as ISO-8859-2.
        RichEdit1->selectRange(at, static_cast<int>(tree.text(found).size()));
    }
}

// --- runs of words --------------------------------------------------------------------------

void TDocumentForm::highlightRuns(const std::vector<WordRun>& runs, std::size_t current) {
    if (!document || runs.empty()) {
        return;
    }
    const CRtfTraversal& rtfWriter = document->writer();
    // Runs lie over the plain text; from another mode the plain text is shown first.
    if (rtfWriter.mode().kind != CRtfTraversal::Mode::plain) {
        // This also empties markedRuns, so the comparison below fails and the marks are laid
        // afresh.
        renderDocument({});
    }
    // Stepping through the runs already shown only moves the selection.
    if (markedRuns != runs) {
        std::vector<std::pair<int, int>> ranges;
        ranges.reserve(runs.size());
        for (const auto& [from, to] : runs) {
            // A negative start means that the run has no place in the view; it is left out and the
            // others are still marked.
            if (const auto span = rtfWriter.viewSpan(from, to); span.first >= 0) {
                ranges.push_back(span);
            }
        }
        QTextCharFormat marked;
        const CRtfTraversal::Rgb c = CRtfTraversal::highlightColour;
        marked.setBackground(QColor(c.red, c.green, c.blue));
        RichEdit1->markRanges(ranges, marked);
        // Noted only once the marks are laid, so that the next call with the same runs can skip
        // the work.
        markedRuns = runs;
    }
    // An index past the end falls on the last run: 9 among 3 runs gives index 2. The subtraction
    // relies on the check for empty runs at the top.
    const auto& [from, to] = runs[std::min(current, runs.size() - 1)];
    const auto [first, end] = rtfWriter.viewSpan(from, to);
    if (first >= 0) {
        // `end` is one past the last character, so a span from 40 to 52 selects 12.
        RichEdit1->selectRange(first, end - first);
        // In the middle of the view, with the text around it, not at its edge.
        QScrollBar* bar = RichEdit1->verticalScrollBar();
        // The cursor's rectangle is relative to the visible part. With the bar at 200, the cursor
        // at 350 and a height of 400 the bar goes to 200 + 350 - 200 = 350, which puts the cursor
        // at 200, the middle. Near either end of the text the bar stops at its limit.
        bar->setValue(bar->value() + RichEdit1->cursorRect().center().y() -
                      RichEdit1->viewport()->height() / 2);
    }
}

void TDocumentForm::clearHighlightedRuns() {
    // Acts only while runs are marked. Any other rendering has already emptied markedRuns, so a
    // mode chosen since then is not replaced by plain text.
    if (document && !markedRuns.empty()) {
        Ocistiformatiranja1Click();
    }
}
