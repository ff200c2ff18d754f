/*
 * Shows the descriptors suggested for the open document, the places where the current one occurs,
 * and those chosen so far. Suggestions come from TSuggestionSource and decisions live in
 * TDocumentRecord; the window refills its views when either emits changed(). A new source is
 * computed at once if the window is visible, otherwise when it is next shown or asked for a
 * candidate. The list and the grouped tree share one current candidate, that of candidateList.
 * Decisions go to the record and come back through recordChanged(), so the handlers never touch
 * the views themselves.
 */
#include "ui/indexing/SuggestionsForm.h"

#include "indexing/Suggestions.h"
#include "indexing/TermIndex.h"
#include "record/RecordRules.h"
#include "record/SubjectGroups.h"
#include "text/StringUtils.h"
#include "thesaurus/EurovocTree.h"
#include "ui/indexing/ChosenModel.h"
#include "ui/indexing/DocumentRecord.h"
#include "ui/indexing/SuggestionSource.h"
#include "ui/platform/BusyCursor.h"
#include "ui/platform/FileDialog.h"
#include "ui/platform/MessageBox.h"
#include "ui/platform/WriteError.h"
#include "util/AtomicFile.h"
#include "util/TableText.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>

namespace {

// Characters of the paragraph shown on each side of an occurrence.
constexpr int32_t contextChars = 60;
// The document view's highlight colour: the found words look the same in both windows.
const QColor foundBackground(248, 133, 136);

// The document's text arrives in ISO-8859-2 while QString is filled from UTF-8. The converter is
// static, so it is set up on the first call and then reused.
QString FromIso(const std::string& iso) {
    static CStringUtils::CStringConverter toUtf8("ISO-8859-2", "UTF-8");
    return QString::fromStdString(toUtf8.Convert(iso));
}

// Rounds to three decimals. The tooltip, the grouped view and the CSV all go through here, so they
// show the same figure for a candidate.
QString Score(double score) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", score);
    return QString::fromLatin1(text);
}

// The left context ends at the found words: it loses its start, not its end, when narrow.
class TLeftContextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The column on the left is the one whose words nearest the match are at its end; the
        // others keep the view's usual eliding.
        if (index.column() == 0) {
            option->textElideMode = Qt::ElideLeft;
        }
    }
};

// The current row shown selected too: the focus coming in makes a row current, not selected.
void markCurrent(QTableView* list) {
    const QModelIndex current = list->currentIndex();
    QItemSelectionModel* selection = list->selectionModel();
    // Uses select() and not setCurrentIndex(), so the current row stays put and currentRowChanged
    // is not raised again by the handlers that call this.
    if (current.isValid() && !selection->isRowSelected(current.row(), current.parent())) {
        selection->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

// Home and End go to the first and the last row, not to the row's first and last column.
class TRowList : public QTableView {
public:
    using QTableView::QTableView;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        if (action == MoveHome || action == MoveEnd) {
            // With Ctrl, QTableView moves to the first or last row; without it, Home and End would
            // stay in the same row and change the column.
            modifiers |= Qt::ControlModifier;
        }
        return QTableView::moveCursor(action, modifiers);
    }
};

// Common setup of the three tables. Selection by whole single rows is what markCurrent() and the
// handlers that work with row numbers rely on.
QTableView* MakeList(QWidget* parent, const char* name) {
    auto* view = new TRowList(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTabKeyNavigation(false); // Tab moves on to the next control
    view->setWordWrap(false);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return view;
}

// Writes `bytes` whole to `path`; false with a Croatian `error` when it cannot.
bool WriteWhole(const QString& path, const std::string& bytes, QString& error) {
    try {
        CAtomicFile out{std::filesystem::path(path.toStdU16String())};
        // The steps stop at the first one that fails, so the error code is read straight after
        // that step.
        if (!out.Open() || !out.Write(bytes) || !out.Commit()) {
            error = WriteErrorText(out.ErrorCode());
            return false;
        }
    } catch (const std::exception&) {
        // A name the system cannot convert: a failure like any other, never a crash.
        error = WriteErrorText(0);
        return false;
    }
    return true;
}

QFileDialog* MakeCsvDialog(QWidget* parent, const QString& caption, const char* name) {
    auto* dialog = new QFileDialog(parent, caption);
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters({QStringLiteral("CSV datoteke (*.csv)")});
    // A name typed without an extension gets one: "popis" becomes "popis.csv".
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    return dialog;
}

QPushButton* MakeButton(QWidget* parent, const QString& caption, const char* name) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

enum Decision { chooseIt, rejectIt, clearIt };

// Has a word for own and uf; whatever other kind there is falls to the last one. The occurrence
// list and the tooltips share these names.
const char* KindName(CTermIndex::Kind kind) {
    return kind == CTermIndex::own ? "deskriptor" : kind == CTermIndex::uf ? "UF" : "nedeskriptor";
}

// "UF, lema, višeznačno": what the indexer weighs an occurrence by.
QString How(const CTermIndex& index, const CSuggestions::Occurrence& o) {
    // Begins with the kind of the matched term and whether the form was exact, then adds a word
    // for each flag that is set. An ambiguous exact match of a uf term reads "UF, točno,
    // višeznačno".
    QString how = QString::fromUtf8(KindName(index.terms()[static_cast<std::size_t>(o.term)].kind));
    how += o.exact ? QStringLiteral(", točno") : QStringLiteral(", lema");
    if (o.ambiguous) {
        how += QStringLiteral(", višeznačno");
    }
    if (o.amount) {
        how += QStringLiteral(", iznos");
    }
    if (o.alone) {
        how += QStringLiteral(", bez potvrde");
    }
    if (o.name) {
        how += QStringLiteral(", dio imena");
    }
    if (o.compound) {
        how += QStringLiteral(", dio složenice");
    }
    return how;
}

// The candidate's tooltip lines: its wordings with their counts, then the kinds of match.
QString Evidence(const CTermIndex& index, const CSuggestions& found, int32_t id) {
    // Gathers the evidence for one candidate into two lines: the matched wordings, each with its
    // kind and count, and below them the totals by kind of match.
    const CSuggestions::Evidence e = found.evidence(index, id);
    QStringList wordings;
    for (const auto& [term, count] : e.terms) {
        const CTermIndex::Kind kind = index.terms()[static_cast<std::size_t>(term)].kind;
        wordings << QStringLiteral("%1 „%2“ ×%3")
                        .arg(QString::fromUtf8(KindName(kind)),
                             QString::fromUtf8(index.termText(term)))
                        .arg(count);
    }
    QString text = wordings.join(QStringLiteral("; "));
    // The exact and lemma totals are given even when they are 0; the ones below appear when there
    // is something to count.
    text += QStringLiteral("\nTočan oblik %1, preko leme %2").arg(e.exact).arg(e.lemma);
    if (e.ambiguous > 0) {
        text += QStringLiteral("; višeznačnih oblika %1").arg(e.ambiguous);
    }
    if (e.amount > 0) {
        text += QStringLiteral("; iznosa %1").arg(e.amount);
    }
    if (e.alone > 0) {
        text += QStringLiteral("; bez potvrde u odlomku %1").arg(e.alone);
    }
    if (e.name > 0) {
        text += QStringLiteral("; dio imena %1").arg(e.name);
    }
    if (e.compound > 0) {
        text += QStringLiteral("; dio složenice %1").arg(e.compound);
    }
    return text;
}

} // namespace

// --- models --------------------------------------------------------------------------------

void TCandidateModel::setRows(std::vector<Row> rows) {
    // A reset makes the view drop its current row, so the caller has to set one again. The
    // tooltips are handed over separately through setEvidence().
    beginResetModel();
    list = std::move(rows);
    endResetModel();
}

int TCandidateModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(list.size());
}

int TCandidateModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 5;
}

void TCandidateModel::setRecord(const TDocumentRecord* record) {
    decisions = record;
    // An empty list has no first or last cell to name. Otherwise the whole table is reported as
    // changed, since a decision alters text, colour and font; unlike a reset this keeps the
    // current row, so it also serves to repaint after a decision.
    if (!list.empty()) {
        emit dataChanged(index(0, 0), index(static_cast<int>(list.size()) - 1, decisionColumn));
    }
}

QVariant TCandidateModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(list.size())) {
        return {};
    }
    const Row& row = list[static_cast<std::size_t>(index.row())];
    // The decision is looked up in the record at each call and not stored in the row, so it cannot
    // lag behind the record; the view just has to be told to ask again.
    const CRecord::Entry* entry = decisions != nullptr ? decisions->record().Find(row.id) : nullptr;
    const bool chosen = entry != nullptr && entry->state == CRecord::State::Chosen;
    const bool rejected = entry != nullptr && entry->state == CRecord::State::Rejected;
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0:
            // The rank is the position in the list, counted from 1, as in the exported CSV.
            return index.row() + 1;
        case 1:
            return QString::fromStdString(row.term);
        case 2:
            return row.id;
        case 3:
            return row.count;
        default:
            // An entry that is neither chosen nor rejected, or no entry at all, leaves the cell
            // empty.
            return chosen     ? QStringLiteral("odabran")
                   : rejected ? QStringLiteral("odbačen")
                              : QString();
        }
    }
    if (role == Qt::ForegroundRole && rejected) {
        // fillGroups() takes a colour here as the sign of a rejected candidate, so another use of
        // this role would grey those lines in the tree as well.
        return QColor(150, 150, 150);
    }
    if (role == Qt::FontRole && chosen) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::TextAlignmentRole && index.column() != 1 && index.column() != decisionColumn) {
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role == Qt::ToolTipRole) {
        const auto at = static_cast<std::size_t>(index.row());
        // The tooltips match the rows by position. A row without one still shows its score.
        return at < evidence.size()
                   ? QStringLiteral("Ocjena %1\n%2").arg(Score(row.score), evidence[at])
                   : QStringLiteral("Ocjena %1").arg(Score(row.score));
    }
    // Answered for each column, so the Id can be read from whichever cell is current.
    if (role == Qt::UserRole) {
        return row.id;
    }
    return {};
}

QVariant TCandidateModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    // The headings follow the column order in data() and their number must match columnCount().
    static const char* const headings[] = {"Rang", "Deskriptor", "Id", "Broj", "Odluka"};
    return section >= 0 && section < 5 ? QString::fromUtf8(headings[section]) : QString();
}

void TConcordanceModel::setRows(std::vector<Row> rows) {
    // Empties the current row along with the data; an empty vector is how the list gets cleared.
    beginResetModel();
    list = std::move(rows);
    endResetModel();
}

int TConcordanceModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(list.size());
}

int TConcordanceModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 5;
}

QVariant TConcordanceModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(list.size())) {
        return {};
    }
    const Row& row = list[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0:
            return row.left;
        case 1:
            return row.found;
        case 2:
            return row.right;
        case 3:
            return row.term;
        default:
            return row.how;
        }
    case Qt::ToolTipRole:
        // The three pieces join into the full context, which the narrow columns may have
        // shortened.
        return row.left + row.found + row.right;
    case Qt::TextAlignmentRole:
        // Aligned right, the left context ends right beside the found words, so the matches line
        // up in one column.
        return index.column() == 0 ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole:
        if (index.column() == 1) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::BackgroundRole:
        return index.column() == 1 ? QVariant(foundBackground) : QVariant();
    case Qt::ForegroundRole:
        // The highlight is a fixed colour, so the text on it is fixed as well; a light text colour
        // from the palette could be unreadable there.
        return index.column() == 1 ? QVariant(QColor(Qt::black)) : QVariant();
    default:
        return {};
    }
}

QVariant TConcordanceModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    // The two context columns have no heading, so the three pieces read as one line.
    static const char* const headings[] = {"", "Pronađeno", "", "Prema pojmu", "Podudaranje"};
    return section >= 0 && section < 5 ? QString::fromUtf8(headings[section]) : QString();
}

// --- the window ----------------------------------------------------------------------------

TSuggestionsForm::TSuggestionsForm(TSuggestionSource& suggestionSource,
                                   TDocumentRecord& documentRecord, QWidget* parent)
    : QWidget(parent, Qt::Window), source(suggestionSource), record(documentRecord) {
    setObjectName(QStringLiteral("SuggestionsForm"));
    setWindowTitle(QStringLiteral("Prijedlozi deskriptora"));
    resize(960, 600);
    // Comes before the connections and the first recordChanged(), which use the labels, lists and
    // models made here.
    buildLayout();
    connect(&source, &TSuggestionSource::changed, this, [this] { sourceChanged(); });
    connect(&record, &TDocumentRecord::changed, this, [this] { recordChanged(); });
    connect(&record, &TDocumentRecord::writeFailed, this,
            [this](const QString& message) { writeFailed(message); });
    // Takes over what the record already holds, since its signals were not connected until now.
    recordChanged();
}

void TSuggestionsForm::buildLayout() {
    status = new QLabel(this);
    status->setObjectName(QStringLiteral("status"));
    status->setWordWrap(true);
    recordStatus = new QLabel(this);
    recordStatus->setObjectName(QStringLiteral("recordStatus"));
    recordStatus->setWordWrap(true);
    keepElsewhereButton = MakeButton(this, QStringLiteral("Spremi odluke &negdje drugdje ..."),
                                     "keepElsewhereButton");
    auto* recordLine = new QHBoxLayout;
    recordLine->addWidget(recordStatus, 1);
    recordLine->addWidget(keepElsewhereButton);

    auto* lists = new QSplitter(Qt::Vertical, this);
    lists->setObjectName(QStringLiteral("suggestionSplitter"));
    // A panel can be made small but not dragged away altogether.
    lists->setChildrenCollapsible(false);
    lists->addWidget(buildCandidatePanel(lists));
    lists->addWidget(buildConcordancePanel(lists));
    auto* sides = new QSplitter(Qt::Horizontal, this);
    sides->setObjectName(QStringLiteral("recordSplitter"));
    sides->setChildrenCollapsible(false);
    sides->addWidget(lists);
    sides->addWidget(buildChosenPanel(sides));
    // Extra width is shared 3 to 2: of 100 more pixels about 60 go to the suggestions and 40 to
    // the chosen descriptors.
    sides->setStretchFactor(0, 3);
    sides->setStretchFactor(1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status);
    layout->addLayout(recordLine);
    layout->addWidget(sides, 1);
    layout->addLayout(buildButtons());
    // Sets the order of the views for Tab, which leaves a list because MakeList() turned off its
    // own use of the key.
    setTabOrder(candidateList, groupTree);
    setTabOrder(groupTree, concordanceList);
    setTabOrder(concordanceList, chosenList);

    // These come last: the actions connect to the buttons and check boxes made above.
    // connectLists() needs the models in place as well, because setModel() gives a view a new
    // selection model and a connection to an earlier one would be lost.
    buildDialogs();
    buildActions();
    connectLists();
    // The window opens on the list, whatever comes before it in the focus chain.
    candidateList->setFocus(Qt::OtherFocusReason);
}

QWidget* TSuggestionsForm::buildCandidatePanel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    auto* label = new QLabel(QStringLiteral("&Prijedlozi:"), panel);
    candidateList = MakeList(panel, "candidateList");
    candidates = new TCandidateModel(this);
    // The decision column reads from the record, which is kept by address and has to outlive the
    // model.
    candidates->setRecord(&record);
    candidateList->setModel(candidates);
    candidateList->setAccessibleName(QStringLiteral("Prijedlozi"));
    // The mode for all columns is set first, and the term column then gets the remaining width;
    // the other way round the general setting would undo the particular one. The model must
    // already be there, since without it there is no column 1.
    candidateList->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    candidateList->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    candidateList->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse presses on an item view arrive at its viewport, so the filter is installed there and
    // not on the list.
    candidateList->viewport()->installEventFilter(this);

    groupTree = new QTreeWidget(panel);
    groupTree->setObjectName(QStringLiteral("groupTree"));
    groupTree->setAccessibleName(QStringLiteral("Prijedlozi po mikrotezaurusima"));
    groupTree->setHeaderLabels({QStringLiteral("Područje / mikrotezaurus / deskriptor"),
                                QStringLiteral("Broj"), QStringLiteral("Ocjena"),
                                QStringLiteral("Odluka")});
    // The first column takes the spare width, so the last one must not claim it too.
    groupTree->header()->setStretchLastSection(false);
    groupTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    groupTree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    groupTree->setContextMenuPolicy(Qt::CustomContextMenu);

    // After the list: the window's first focus goes to the list, not to a check box.
    groupedBox = new QCheckBox(QStringLiteral("&Grupiraj po mikrotezaurusima"), panel);
    groupedBox->setObjectName(QStringLiteral("groupedBox"));
    hideRejectedBox = new QCheckBox(QStringLiteral("Sakrij od&bačene"), panel);
    hideRejectedBox->setObjectName(QStringLiteral("hideRejectedBox"));
    auto* heading = new QHBoxLayout;
    heading->addWidget(label);
    heading->addStretch(1);
    heading->addWidget(groupedBox);
    heading->addWidget(hideRejectedBox);

    candidateViews = new QStackedWidget(panel);
    // The order matters: the handler of groupedBox shows page 0 for the list and page 1 for the
    // tree.
    candidateViews->addWidget(candidateList);
    candidateViews->addWidget(groupTree);
    label->setBuddy(candidateList);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(heading);
    layout->addWidget(candidateViews);
    return panel;
}

QWidget* TSuggestionsForm::buildConcordancePanel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    auto* label = new QLabel(QStringLiteral("P&ojavljivanja u dokumentu:"), panel);
    concordanceList = MakeList(panel, "concordanceList");
    concordance = new TConcordanceModel(this);
    concordanceList->setModel(concordance);
    concordanceList->setAccessibleName(QStringLiteral("Pojavljivanja u dokumentu"));
    // A view does not take ownership of its delegate; the parent given here is what deletes it.
    concordanceList->setItemDelegate(new TLeftContextDelegate(concordanceList));
    QHeaderView* columns = concordanceList->horizontalHeader();
    // Both contexts stretch and share the spare width equally, which keeps the found words near
    // the middle while the other columns take what their text needs.
    columns->setSectionResizeMode(0, QHeaderView::Stretch);
    columns->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    columns->setSectionResizeMode(2, QHeaderView::Stretch);
    columns->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    columns->setSectionResizeMode(4, QHeaderView::ResizeToContents);
    label->setBuddy(concordanceList);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(concordanceList);
    return panel;
}

QWidget* TSuggestionsForm::buildChosenPanel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    // Has no text yet: recordChanged() writes it together with the counts.
    chosenLabel = new QLabel(panel);
    chosenLabel->setObjectName(QStringLiteral("chosenLabel"));
    chosenList = MakeList(panel, "chosenList");
    // The model holds a reference to the record, which must therefore live longer than this
    // window.
    chosen = new TChosenModel(record, this);
    chosenList->setModel(chosen);
    chosenList->setAccessibleName(QStringLiteral("Odabrani deskriptori"));
    chosenList->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The warnings are the longest text here, so their column takes what the descriptor and the Id
    // leave free.
    chosenList->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    chosenLabel->setBuddy(chosenList);
    removeButton = MakeButton(panel, QStringLiteral("&Ukloni"), "removeButton");
    exportChosenButton =
        MakeButton(panel, QStringLiteral("Izvezi odabr&ane (CSV) ..."), "exportChosenButton");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(removeButton);
    buttons->addStretch(1);
    buttons->addWidget(exportChosenButton);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chosenLabel);
    layout->addWidget(chosenList);
    layout->addLayout(buttons);
    return panel;
}

// The buttons belong to the window from the start. The layout has no parent until buildLayout()
// adds it to its own.
QLayout* TSuggestionsForm::buildButtons() {
    chooseButton = MakeButton(this, QStringLiteral("Odaberi (+)"), "chooseButton");
    rejectButton = MakeButton(this, QStringLiteral("Odbaci (-)"), "rejectButton");
    copyButton = MakeButton(this, QStringLiteral("&Kopiraj deskriptor"), "copyButton");
    exportButton = MakeButton(this, QStringLiteral("&Izvezi popis (CSV) ..."), "exportButton");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chooseButton);
    buttons->addWidget(rejectButton);
    buttons->addWidget(copyButton);
    buttons->addStretch(1);
    buttons->addWidget(exportButton);
    return buttons;
}

void TSuggestionsForm::buildDialogs() {
    exportDialog = MakeCsvDialog(this, QStringLiteral("Izvezi prijedloge"), "exportDialog");
    exportChosenDialog =
        MakeCsvDialog(this, QStringLiteral("Izvezi odabrane deskriptore"), "exportChosenDialog");
    // Set up by hand because the record is a .tsv file, unlike the two exports. Like them, this
    // dialog is made once and opened again for each use.
    keepDialog = new QFileDialog(this, QStringLiteral("Spremi odluke"));
    keepDialog->setObjectName(QStringLiteral("keepDialog"));
    keepDialog->setAcceptMode(QFileDialog::AcceptSave);
    keepDialog->setFileMode(QFileDialog::AnyFile);
    keepDialog->setNameFilters({QStringLiteral("Zapisi odluka (*.tsv)")});
    keepDialog->setDefaultSuffix(QStringLiteral("tsv"));
}

void TSuggestionsForm::buildActions() {
    auto makeAction = [this](const char* name, const QString& caption, const QKeySequence& key) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        // The shortcut works while the focus is on this window or a widget inside it. It also
        // needs addAction() below, because an action that belongs to no widget never receives its
        // key.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        return action;
    };
    // Ctrl+C copies the current candidate wherever the focus is in this window.
    QAction* copy =
        makeAction("copyAction", QStringLiteral("Kopiraj deskriptor"), QKeySequence::Copy);
    // Has no caption, since it appears in no menu.
    QAction* closeAction = makeAction("closeAction", QString(), QKeySequence(Qt::Key_Escape));
    // Keys no other window of Lumo uses, and that the lists do not take for a search.
    QAction* choose =
        makeAction("chooseAction", QStringLiteral("Odaberi"), QKeySequence(Qt::Key_Plus));
    QAction* reject =
        makeAction("rejectAction", QStringLiteral("Odbaci"), QKeySequence(Qt::Key_Minus));
    QAction* undecide = makeAction("undecideAction", QStringLiteral("Poništi odluku"),
                                   QKeySequence(Qt::Key_Delete));
    // The menu holds the same action objects as the shortcuts, so a key and a menu item run one
    // handler.
    decisionMenu = new QMenu(this);
    decisionMenu->setObjectName(QStringLiteral("decisionMenu"));
    decisionMenu->addAction(choose);
    decisionMenu->addAction(reject);
    decisionMenu->addAction(undecide);
    decisionMenu->addSeparator();
    decisionMenu->addAction(copy);

    connect(copy, &QAction::triggered, this, [this] { copyCandidate(); });
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    connect(choose, &QAction::triggered, this, [this] { decide(chooseIt); });
    connect(reject, &QAction::triggered, this, [this] { decide(rejectIt); });
    connect(undecide, &QAction::triggered, this, [this] {
        // The key acts where the user is: in the chosen list it removes that list's current row,
        // elsewhere it clears the decision on the current candidate.
        if (chosenList->hasFocus()) {
            removeChosen();
        } else {
            decide(clearIt);
        }
    });
    connect(chooseButton, &QPushButton::clicked, this, [this] { decide(chooseIt); });
    connect(rejectButton, &QPushButton::clicked, this, [this] { decide(rejectIt); });
    connect(removeButton, &QPushButton::clicked, this, [this] { removeChosen(); });
    connect(copyButton, &QPushButton::clicked, this, [this] { copyCandidate(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { chooseExportFile(); });
    connect(exportChosenButton, &QPushButton::clicked, this, [this] { chooseChosenExportFile(); });
    connect(keepElsewhereButton, &QPushButton::clicked, this, [this] { keepRecordElsewhere(); });
    connect(hideRejectedBox, &QCheckBox::toggled, this, [this] {
        // First the rows, since hiding the current one can move the current candidate, and then
        // the tree, which marks that candidate.
        hideRejectedRows();
        fillGroups();
    });
    connect(groupedBox, &QCheckBox::toggled, this, [this](bool grouped) {
        // The page is changed before the focus moves, because a widget on the hidden page could
        // not take it. fillGroups() does nothing when the box has just been cleared.
        candidateViews->setCurrentIndex(grouped ? 1 : 0);
        fillGroups();
        candidateViews->currentWidget()->setFocus(Qt::OtherFocusReason);
    });
}

void TSuggestionsForm::connectLists() {
    connect(candidateList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // When the list loses its current row the Id is -1, which empties the occurrences
                // and announces nothing. Otherwise the occurrences are filled before
                // candidateSelected goes out, so receivers find them in place.
                markCurrent(candidateList);
                const int32_t id = current.isValid() ? current.data(Qt::UserRole).toInt() : -1;
                fillConcordance(id);
                announce(id);
            });
    // After "Očisti formatiranja" a click on the current candidate shows it again.
    connect(candidateList, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // A press on another row has already been announced by the change of row; without the flag
        // set in eventFilter() a single click would announce it twice.
        if (pressOnCurrent && index.isValid()) {
            announce(index.data(Qt::UserRole).toInt());
        }
    });
    // Enter on a candidate goes on to its first occurrence.
    connect(candidateList, &QAbstractItemView::activated, this, [this] {
        // With no occurrences the focus stays on the candidates.
        if (concordance->rowCount() > 0) {
            concordanceList->setFocus(Qt::OtherFocusReason);
            concordanceList->setCurrentIndex(concordance->index(0, 0));
        }
    });
    auto choose = [this](const QModelIndex& line) {
        markCurrent(concordanceList);
        // The row number is the position among the candidate's occurrences, in the order
        // fillConcordance() received them. A click on a new line comes here twice, for the change
        // of row and for the click, so receivers of occurrenceChosen must accept the same pair
        // again.
        const int32_t id = currentCandidate();
        if (line.isValid() && id >= 0) {
            emit occurrenceChosen(id, line.row());
        }
    };
    connect(concordanceList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            choose);
    connect(concordanceList, &QAbstractItemView::activated, this, choose);
    connect(concordanceList, &QAbstractItemView::clicked, this, choose);

    // A descriptor in the grouped view is the current candidate of the list too.
    connect(groupTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Field and microthesaurus lines carry no Id, so the loop is skipped and the current
        // candidate stays. For a descriptor, setting the list's current row sets off the same
        // steps as picking it there.
        const QVariant id = item != nullptr ? item->data(0, Qt::UserRole) : QVariant();
        const auto& rows = candidates->rows();
        for (std::size_t i = 0; id.isValid() && i < rows.size(); ++i) {
            if (rows[i].id == id.toInt()) {
                candidateList->setCurrentIndex(candidates->index(static_cast<int>(i), 0));
            }
        }
    });
    // Moving through the chosen list just marks the row; the other windows follow when a row is
    // activated.
    connect(chosenList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { markCurrent(chosenList); });
    connect(chosenList, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { announce(chosen->idAt(index.row())); });
    // One menu serves both views. It works on the current candidate, whichever view it was opened
    // from.
    for (QWidget* view : {static_cast<QWidget*>(candidateList), static_cast<QWidget*>(groupTree)}) {
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& pos) { showDecisionMenu(view->mapToGlobal(pos)); });
    }
}

bool TSuggestionsForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == candidateList->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QModelIndex at =
            candidateList->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // The filter runs before the list handles the press, so currentIndex() is still the row
        // from before the click. The clicked handler reads the flag later, when the change has
        // already happened.
        pressOnCurrent = at.isValid() && at.row() == candidateList->currentIndex().row();
    }
    // The base class lets the event through, so the list still handles the press.
    return QWidget::eventFilter(watched, event);
}

void TSuggestionsForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Catches up with changes that came while the window was hidden; several of them cost one
    // computation.
    if (stale) {
        refresh();
    }
}

void TSuggestionsForm::sourceChanged() {
    // Marked first, so a hidden window remembers that its rows are old; refresh() takes the mark
    // away.
    stale = true;
    // Computed now only when it is looked at; otherwise when the window is shown again.
    if (isVisible()) {
        refresh();
    }
}

void TSuggestionsForm::announce(int32_t id) {
    // Rows and lists without an Id report -1, and that is not passed on.
    if (id >= 0) {
        emit candidateSelected(id);
    }
}

// Takes the suggestions anew, fills the list with them, explains an empty list in the status line
// and makes the first shown row current. The grouped tree and the buttons come last because they
// depend on the rows and on that current row.
void TSuggestionsForm::refresh() {
    const TBusyCursor busy;
    stale = false;
    // The lines shown belong to the previous suggestions, so they go before new ones are fetched.
    concordance->setRows({});
    // This call may do the whole matching, which is why the busy cursor is set above. Null means
    // an input is missing or the computation failed.
    const CSuggestions* found = source.suggestions();
    const CEurovocTree* tree = source.thesaurus();
    std::vector<TCandidateModel::Row> rows;
    std::vector<QString> evidence;
    if (found != nullptr && tree != nullptr) {
        rows.reserve(found->candidates().size());
        const CTermIndex* index = source.index();
        for (const CSuggestions::Candidate& c : found->candidates()) {
            // The row and its tooltip are added in the same pass, so both lists have the same
            // order.
            rows.push_back({c.id, c.count, c.score, tree->GetTermText(c.id, false, true, false)});
            if (index) {
                evidence.push_back(Evidence(*index, *found, c.id));
            }
        }
    }
    // Noted here because rows is moved from below and cannot be asked afterwards.
    const bool any = !rows.empty();
    // Handed over before the rows, so when their reset makes the view read again it finds the
    // matching tooltips.
    candidates->setEvidence(std::move(evidence));
    candidates->setRows(std::move(rows));
    // The document is Croatian; the English side has only its English terms to match.
    const QString english = tree != nullptr && tree->language == 1
                                ? QStringLiteral(" Pojmovnik je prikazan na engleskom, pa se u "
                                                 "dokumentu traže samo engleski nazivi pojmova.")
                                : QString();
    // The order of the tests matters: without a document or a thesaurus found is null too, and
    // would otherwise be reported as a failed computation with no reason behind it.
    if (source.document() == nullptr) {
        status->setText(QStringLiteral("Nijedan dokument nije otvoren: otvorite ga u prozoru "
                                       "dokumenta (Datoteka → Otvori ...)."));
    } else if (tree == nullptr) {
        status->setText(QStringLiteral("U pregledniku nije otvoren nijedan pojmovnik."));
    } else if (found == nullptr) {
        status->setText(QStringLiteral("Prijedlozi se ne mogu izračunati: %1").arg(source.error()));
    } else if (!any) {
        status->setText(
            QStringLiteral("Nijedan deskriptor pojmovnika ne pojavljuje se u dokumentu.") +
            english);
    } else {
        status->setText(
            QStringLiteral("Deskriptora u dokumentu: %1. Izaberite jedan da "
                           "biste vidjeli gdje se pojavljuje; + ga odabire, - odbacuje.")
                .arg(candidates->rowCount()) +
            english);
    }
    // Must precede the loop below, which skips hidden rows. If the first two candidates are
    // rejected and hidden, the third becomes current.
    hideRejectedRows();
    // Rank 1 current and at the top, shown here but not in the other windows: nothing moves
    // there until the user picks a candidate.
    for (int r = 0; r < candidates->rowCount(); ++r) {
        if (!candidateList->isRowHidden(r)) {
            // Silences the signals of this window, not of the list: the handler for the new row
            // still runs and fills the occurrences, but candidateSelected does not go out.
            const QSignalBlocker quiet(this);
            candidateList->setCurrentIndex(candidates->index(r, 0));
            break;
        }
    }
    candidateList->scrollToTop();
    // Needs the current row set just above, since it marks the same candidate in the tree.
    fillGroups();
    for (QPushButton* button : {copyButton, exportButton, chooseButton, rejectButton}) {
        button->setEnabled(any);
    }
}

void TSuggestionsForm::recordChanged() {
    // The record is the same as before; the call makes the model report its cells as changed,
    // which repaints the decisions.
    candidates->setRecord(&record);
    // Read before the refresh, whose reset drops the current row.
    const int row = chosenList->currentIndex().row();
    chosen->refresh();
    if (chosen->rowCount() > 0) {
        // Keeps the place as nearly as it can: after the last of four rows (row 3) is removed, row
        // 2 becomes current. A row of -1, when there was none, becomes 0.
        chosenList->setCurrentIndex(chosen->index(std::clamp(row, 0, chosen->rowCount() - 1), 0));
    }
    const int warnings = chosen->warningCount();
    chosenLabel->setText(warnings == 0
                             ? QStringLiteral("O&dabrani deskriptori: %1").arg(chosen->rowCount())
                             : QStringLiteral("O&dabrani deskriptori: %1 (upozorenja: %2)")
                                   .arg(chosen->rowCount())
                                   .arg(warnings));
    if (!record.hasDocument()) {
        recordStatus->clear();
    } else if (!record.problem().isEmpty()) {
        // The message is escaped because it contains a file path, in which & or < would be taken
        // for markup by the label.
        recordStatus->setText(QStringLiteral("<span style=\"color:#a02800\">%1 Odluke su i dalje "
                                             "ovdje.</span>")
                                  .arg(record.problem().toHtmlEscaped()));
    } else {
        recordStatus->setText(QStringLiteral("Odluke se spremaju u %1.")
                                  .arg(QDir::toNativeSeparators(record.file()).toHtmlEscaped()));
    }
    // Offered just while the decisions have a document but cannot be written; a successful
    // keepAt() clears the problem, and the button goes away with the next change.
    keepElsewhereButton->setVisible(record.hasDocument() && !record.problem().isEmpty());
    removeButton->setEnabled(chosen->rowCount() > 0);
    exportChosenButton->setEnabled(chosen->rowCount() > 0);
    // With rejected candidates hidden, the one just rejected disappears here, and the current row
    // may move before the tree is filled.
    hideRejectedRows();
    fillGroups();
}

// Applies the check box and the record to each row and then makes sure that the current row is one
// the user can see.
void TSuggestionsForm::hideRejectedRows() {
    const bool hide = hideRejectedBox->isChecked();
    const auto& rows = candidates->rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Set for each row in both directions, so a candidate whose rejection was cleared comes
        // back. A candidate without a decision has an empty state, which differs from Rejected.
        candidateList->setRowHidden(static_cast<int>(i),
                                    hide && record.stateOf(rows[i].id) == CRecord::State::Rejected);
    }
    // A current row just hidden hands over to the next one shown (quietly: the user stays
    // where the document is).
    const int current = candidateList->currentIndex().row();
    if (current < 0 || !candidateList->isRowHidden(current)) {
        return;
    }
    const int count = static_cast<int>(rows.size());
    // Searches outwards, trying the row below before the one above at each distance. With row 3
    // current and rows 3 and 4 hidden, row 4 is passed over and row 2 becomes current. If nothing
    // is left to show, the current row stays where it was.
    for (int step = 1; step < count; ++step) {
        for (const int r : {current + step, current - step}) {
            if (r >= 0 && r < count && !candidateList->isRowHidden(r)) {
                // The occurrences still change to the new candidate; what is held back is the
                // signal to the other windows.
                const QSignalBlocker quiet(this);
                candidateList->setCurrentIndex(candidates->index(r, 0));
                return;
            }
        }
    }
}

// Builds the tree of fields, microthesauri and descriptors afresh from the list's rows. It returns
// at once while the list is shown, so callers need not check the box.
void TSuggestionsForm::fillGroups() {
    if (!groupedBox->isChecked()) {
        return;
    }
    // clear() and setCurrentItem() would otherwise raise currentItemChanged, whose handler sets
    // the current row of the list in the middle of the rebuild.
    const QSignalBlocker quiet(groupTree);
    groupTree->clear();
    const CEurovocTree* tree = source.thesaurus();
    if (tree == nullptr) {
        return;
    }
    const CRecordRules rules(*tree);
    const auto& rows = candidates->rows();
    std::vector<CSubjectGroups::Evidence> evidence;
    evidence.reserve(rows.size());
    for (const TCandidateModel::Row& row : rows) {
        // Added in row order, so the member numbers that come back from the grouping are also
        // indexes into rows.
        evidence.push_back({row.id, row.count, row.score});
    }
    auto name = [&rules](int32_t id, const char* none) {
        // A negative Id stands for the group of those without a field or microthesaurus and gets
        // the text passed in; other groups read as the term with the Id in brackets.
        return id < 0
                   ? QString::fromUtf8(none)
                   : QStringLiteral("%1 (%2)").arg(QString::fromStdString(rules.Term(id))).arg(id);
    };
    // Taken from the list, which holds the current candidate for both views.
    const int32_t current = currentCandidate();
    const bool hide = hideRejectedBox->isChecked();
    QTreeWidgetItem* currentItem = nullptr;
    for (const CSubjectGroups::Field& field : CSubjectGroups::Group(evidence, rules).fields) {
        auto* fieldItem =
            new QTreeWidgetItem(groupTree, {name(field.id, "bez područja"),
                                            QString::number(field.count), Score(field.score)});
        for (const CSubjectGroups::Microthesaurus& micro : field.microthesauri) {
            auto* microItem =
                new QTreeWidgetItem(fieldItem, {name(micro.id, "bez mikrotezaurusa"),
                                                QString::number(micro.count), Score(micro.score)});
            // Counts the members before rejected ones are left out, so hiding the second of two
            // does not turn the other into a lone suggestion. The figures on the group lines
            // likewise include hidden members.
            if (micro.members.size() == 1) {
                QFont italic = microItem->font(0);
                italic.setItalic(true);
                microItem->setFont(0, italic);
                microItem->setToolTip(0, QStringLiteral("Jedini prijedlog u ovom mikrotezaurusu: "
                                                        "možda je slučajno podudaranje."));
            }
            for (const std::size_t i : micro.members) {
                const TCandidateModel::Row& row = rows[i];
                // The decision's text and colour are read from the list's model, so the two views
                // cannot disagree about it.
                const QModelIndex decision =
                    candidates->index(static_cast<int>(i), TCandidateModel::decisionColumn);
                if (hide && record.stateOf(row.id) == CRecord::State::Rejected) {
                    // The group lines above were already added, so a microthesaurus whose members
                    // are all hidden still shows, without children.
                    continue;
                }
                auto* item = new QTreeWidgetItem(
                    microItem, {QString::fromStdString(row.term), QString::number(row.count),
                                Score(row.score), decision.data().toString()});
                // This Id is what the handler of the tree looks for; the group lines go without
                // one.
                item->setData(0, Qt::UserRole, row.id);
                const QVariant faded = decision.data(Qt::ForegroundRole);
                // A colour comes back for rejected candidates, and the line is then greyed across
                // its four columns.
                if (faded.isValid()) {
                    for (int col = 0; col < 4; ++col) {
                        item->setForeground(col, faded.value<QColor>());
                    }
                }
                if (row.id == current) {
                    currentItem = item;
                }
            }
        }
    }
    groupTree->expandAll();
    // Remains null when the current candidate is not in the tree, for instance because it is
    // rejected and hidden; the tree then has no current line.
    if (currentItem != nullptr) {
        groupTree->setCurrentItem(currentItem);
    }
}

// Fills the occurrence list for one candidate. For a negative Id, or when there are no
// suggestions, the list ends up empty.
void TSuggestionsForm::fillConcordance(int32_t id) {
    const TBusyCursor busy;
    std::vector<TConcordanceModel::Row> rows;
    const CSuggestions* found = id >= 0 ? source.suggestions() : nullptr;
    const CTermIndex* index = source.index();
    if (found != nullptr && index != nullptr) {
        for (const CSuggestions::Occurrence* o : found->occurrencesOf(id)) {
            // The context is cut while the text is still in a single-byte encoding and converted
            // afterwards, so the cut cannot fall inside a letter.
            const CSuggestions::Concordance line = CSuggestions::concordance(*o, contextChars);
            rows.push_back({FromIso(line.left), FromIso(line.found), FromIso(line.right),
                            QString::fromUtf8(index->termText(o->term)), How(*index, *o)});
        }
    }
    concordance->setRows(std::move(rows));
}

int32_t TSuggestionsForm::currentCandidate() const {
    const QModelIndex current = candidateList->currentIndex();
    // Reads the Id from the current cell, whatever its column; -1 means that nothing is current.
    return current.isValid() ? current.data(Qt::UserRole).toInt() : -1;
}

// Makes a candidate current on request from outside and tells whether it is among the suggestions.
// The request works on a hidden window as well.
bool TSuggestionsForm::showCandidate(int32_t id) {
    // The rows of a hidden window may be from an earlier document, so they are brought up to date
    // before the search.
    if (stale) {
        refresh();
    }
    const auto& rows = candidates->rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].id == id) {
            const QModelIndex index = candidates->index(static_cast<int>(i), 0);
            // Shown, not announced: whoever asked has already shown the rest.
            const QSignalBlocker quiet(this);
            // The candidate may be a rejected one that is hidden. It is brought back before it
            // becomes current, and stays until hideRejectedRows() runs again.
            candidateList->setRowHidden(static_cast<int>(i), false);
            candidateList->setCurrentIndex(index);
            candidateList->scrollTo(index);
            return true;
        }
    }
    return false;
}

// Takes one of the three values of Decision as an int; clearIt is handled by the default branch.
// Without a current candidate nothing happens.
void TSuggestionsForm::decide(int decision) {
    const int32_t id = currentCandidate();
    if (id < 0) {
        return;
    }
    switch (decision) {
    case chooseIt:
        // An empty answer means chosen. The views are not updated here, since the record's
        // changed() leads to recordChanged().
        if (const QString refused = record.choose(id); !refused.isEmpty()) {
            TMessageBox::show(this, QMessageBox::Information, QStringLiteral("Odaberi"), refused);
        }
        break;
    case rejectIt:
        record.reject(id);
        break;
    default:
        record.clear(id);
        break;
    }
}

void TSuggestionsForm::removeChosen() {
    // With no current row the row number is -1, for which idAt() gives -1, so nothing is cleared.
    const int32_t id = chosen->idAt(chosenList->currentIndex().row());
    if (id >= 0) {
        // The decision is removed and not turned into a rejection, so the candidate is undecided
        // again.
        record.clear(id);
    }
}

void TSuggestionsForm::showDecisionMenu(const QPoint& pos) {
    // The menu's actions work on the current candidate, so without one there would be nothing for
    // them to do.
    if (currentCandidate() >= 0) {
        // Not modal: the window goes on while the menu is open, and a test can pick the item.
        decisionMenu->popup(pos);
    }
}

void TSuggestionsForm::writeFailed(const QString& message) {
    // Called from within the record's save, before its changed(), so the lists behind the message
    // may not yet show the decision. The record reports the first failure in a row this way, and
    // later ones just update the status text.
    TMessageBox::show(this, QMessageBox::Warning, QStringLiteral("Odluke nisu spremljene"), message,
                      QStringLiteral("Odluke su i dalje u prozoru. Spremite ih negdje drugdje "
                                     "(\"Spremi odluke negdje drugdje ...\") ili izvezite odabrane "
                                     "deskriptore."));
}

void TSuggestionsForm::copyCandidate() {
    const QModelIndex current = candidateList->currentIndex();
    if (!current.isValid()) {
        return;
    }
    // The view shows the model's rows in their own order, so the row number is a direct index.
    const TCandidateModel::Row& row = candidates->rows()[static_cast<std::size_t>(current.row())];
    // Gives the term with its Id in brackets: a candidate "carina" with Id 12 would be copied as
    // "carina (12)".
    QGuiApplication::clipboard()->setText(
        QStringLiteral("%1 (%2)").arg(QString::fromStdString(row.term)).arg(row.id));
}

// Writes one line per row in list order, rejected and hidden candidates included. The rank comes
// from the position, so row 0 is written as 1. The byte-order mark is left to the caller.
std::string CandidatesCsv(const std::vector<TCandidateModel::Row>& rows) {
    const CTableText table(TableFormat::Csv, {"rank", "id", "term", "count", "score"});
    std::string csv = table.Header();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TCandidateModel::Row& row = rows[i];
        csv += table.Row({{std::to_string(i + 1), true},
                          {std::to_string(row.id), true},
                          {row.term},
                          {std::to_string(row.count), true},
                          {Score(row.score).toStdString(), true}});
    }
    return csv;
}

bool TSuggestionsForm::exportCsv(const QString& path, QString& error) const {
    return WriteWhole(path, std::string(kUtf8ByteOrderMark) + CandidatesCsv(candidates->rows()),
                      error);
}

bool TSuggestionsForm::exportChosenCsv(const QString& path, QString& error) const {
    // The record's text already begins with the byte-order mark, so unlike exportCsv() none is
    // added here.
    return WriteWhole(path, record.chosenCsv(), error);
}

void TSuggestionsForm::chooseExportFile() {
    // An empty list does not ask for a file name.
    if (candidates->rowCount() > 0) {
        exportThrough(
            *exportDialog, QStringLiteral("Popis se ne može zapisati u datoteku:\n%1"),
            [this](const QString& path, QString& error) { return exportCsv(path, error); });
    }
}

void TSuggestionsForm::chooseChosenExportFile() {
    if (chosen->rowCount() > 0) {
        exportThrough(
            *exportChosenDialog,
            QStringLiteral("Odabrani deskriptori ne mogu se zapisati u datoteku:\n%1"),
            [this](const QString& path, QString& error) { return exportChosenCsv(path, error); });
    }
}

void TSuggestionsForm::exportThrough(
    QFileDialog& dialog, const QString& failure,
    const std::function<bool(const QString& path, QString& error)>& write) {
    // Common path of both exports: the caller supplies the dialog, the text for a failure and the
    // function that writes.
    const QString path = TFileDialog::chooseFile(dialog);
    QString error;
    // An empty path means that no file was picked, and the test stops there, so cancelling neither
    // writes nor shows a message. The writer fills error when it returns false.
    if (!path.isEmpty() && !write(path, error)) {
        TMessageBox::show(this, QMessageBox::Warning, QStringLiteral("Greška"),
                          failure.arg(QDir::toNativeSeparators(path)), error);
    }
}

// Lets the user pick another file for the record when it cannot be kept in its usual place.
// Cancelling changes nothing.
void TSuggestionsForm::keepRecordElsewhere() {
    const QString path = TFileDialog::chooseFile(*keepDialog);
    if (path.isEmpty()) {
        return;
    }
    QString error;
    // On success the record emits changed(), and recordChanged() then shows the new path and hides
    // the button. On failure the record keeps its earlier place and problem, so the button remains
    // for another try.
    if (!record.keepAt(path, error)) {
        TMessageBox::show(this, QMessageBox::Warning, QStringLiteral("Greška"),
                          QStringLiteral("Odluke se ne mogu spremiti u datoteku:\n%1")
                              .arg(QDir::toNativeSeparators(path)),
                          error);
    }
}
