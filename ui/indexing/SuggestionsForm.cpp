#include "ui/indexing/SuggestionsForm.h"

#include "indexing/Suggestions.h"
#include "indexing/TermIndex.h"
#include "text/StringUtils.h"
#include "thesaurus/EurovocTree.h"
#include "ui/indexing/SuggestionSource.h"
#include "ui/platform/FileDialog.h"
#include "ui/platform/MessageBox.h"
#include "util/AtomicFile.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>

namespace {

// Characters of the paragraph shown on each side of an occurrence.
constexpr int32_t contextChars = 60;
// The document view's highlight colour: the found words look the same in both windows.
const QColor foundBackground(248, 133, 136);

QString FromIso(const std::string& iso) {
    static CStringUtils::CStringConverter toUtf8("ISO-8859-2", "UTF-8");
    return QString::fromStdString(toUtf8.Convert(iso));
}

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
        if (index.column() == 0) {
            option->textElideMode = Qt::ElideLeft;
        }
    }
};

// The current row shown selected too: the focus coming in makes a row current, not selected.
void markCurrent(QTableView* list) {
    const QModelIndex current = list->currentIndex();
    QItemSelectionModel* selection = list->selectionModel();
    if (current.isValid() && !selection->isRowSelected(current.row(), current.parent())) {
        selection->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

QTableView* MakeList(QWidget* parent, const char* name) {
    auto* view = new QTableView(parent);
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

} // namespace

// --- models --------------------------------------------------------------------------------

void TCandidateModel::setRows(std::vector<Row> rows) {
    beginResetModel();
    list = std::move(rows);
    endResetModel();
}

int TCandidateModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(list.size());
}

int TCandidateModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
}

QVariant TCandidateModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(list.size())) {
        return {};
    }
    const Row& row = list[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0:
            return index.row() + 1;
        case 1:
            return QString::fromStdString(row.term);
        case 2:
            return row.id;
        default:
            return row.count;
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() != 1) {
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (role == Qt::ToolTipRole) {
        return QStringLiteral("Ocjena %1").arg(Score(row.score));
    }
    if (role == Qt::UserRole) {
        return row.id;
    }
    return {};
}

QVariant TCandidateModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    static const char* const headings[] = {"Rang", "Deskriptor", "Id", "Broj"};
    return section >= 0 && section < 4 ? QString::fromUtf8(headings[section]) : QString();
}

void TConcordanceModel::setRows(std::vector<Row> rows) {
    beginResetModel();
    list = std::move(rows);
    endResetModel();
}

int TConcordanceModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(list.size());
}

int TConcordanceModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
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
        default:
            return row.term;
        }
    case Qt::ToolTipRole:
        return row.left + row.found + row.right;
    case Qt::TextAlignmentRole:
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
        return index.column() == 1 ? QVariant(QColor(Qt::black)) : QVariant();
    default:
        return {};
    }
}

QVariant TConcordanceModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    static const char* const headings[] = {"", "Pronađeno", "", "Prema pojmu"};
    return section >= 0 && section < 4 ? QString::fromUtf8(headings[section]) : QString();
}

// --- the window ----------------------------------------------------------------------------

TSuggestionsForm::TSuggestionsForm(TSuggestionSource& suggestionSource, QWidget* parent)
    : QWidget(parent, Qt::Window), source(suggestionSource) {
    setObjectName(QStringLiteral("SuggestionsForm"));
    setWindowTitle(QStringLiteral("Prijedlozi deskriptora"));
    resize(720, 560);
    buildLayout();
    connect(&source, &TSuggestionSource::changed, this, [this] { sourceChanged(); });
}

void TSuggestionsForm::buildLayout() {
    status = new QLabel(this);
    status->setObjectName(QStringLiteral("status"));
    status->setWordWrap(true);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("suggestionSplitter"));
    split->setChildrenCollapsible(false);

    auto* top = new QWidget(split);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto* candidatesLabel = new QLabel(QStringLiteral("&Prijedlozi:"), top);
    candidateList = MakeList(top, "candidateList");
    candidates = new TCandidateModel(this);
    candidateList->setModel(candidates);
    candidateList->setAccessibleName(QStringLiteral("Prijedlozi"));
    candidateList->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    candidateList->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    candidatesLabel->setBuddy(candidateList);
    topLayout->addWidget(candidatesLabel);
    topLayout->addWidget(candidateList);

    auto* bottom = new QWidget(split);
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    auto* concordanceLabel = new QLabel(QStringLiteral("P&ojavljivanja u dokumentu:"), bottom);
    concordanceList = MakeList(bottom, "concordanceList");
    concordance = new TConcordanceModel(this);
    concordanceList->setModel(concordance);
    concordanceList->setAccessibleName(QStringLiteral("Pojavljivanja u dokumentu"));
    concordanceList->setItemDelegate(new TLeftContextDelegate(concordanceList));
    QHeaderView* columns = concordanceList->horizontalHeader();
    columns->setSectionResizeMode(0, QHeaderView::Stretch);
    columns->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    columns->setSectionResizeMode(2, QHeaderView::Stretch);
    columns->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    concordanceLabel->setBuddy(concordanceList);
    bottomLayout->addWidget(concordanceLabel);
    bottomLayout->addWidget(concordanceList);
    split->addWidget(top);
    split->addWidget(bottom);

    copyButton = new QPushButton(QStringLiteral("&Kopiraj deskriptor"), this);
    copyButton->setObjectName(QStringLiteral("copyButton"));
    exportButton = new QPushButton(QStringLiteral("&Izvezi popis (CSV) ..."), this);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copyButton);
    buttons->addStretch(1);
    buttons->addWidget(exportButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    setTabOrder(candidateList, concordanceList);
    setTabOrder(concordanceList, copyButton);
    setTabOrder(copyButton, exportButton);

    exportDialog = new QFileDialog(this, QStringLiteral("Izvezi prijedloge"));
    exportDialog->setObjectName(QStringLiteral("exportDialog"));
    exportDialog->setAcceptMode(QFileDialog::AcceptSave);
    exportDialog->setFileMode(QFileDialog::AnyFile);
    exportDialog->setNameFilters({QStringLiteral("CSV datoteke (*.csv)")});
    exportDialog->setDefaultSuffix(QStringLiteral("csv"));

    // Ctrl+C copies the current candidate wherever the focus is in this window.
    auto* copy = new QAction(this);
    copy->setObjectName(QStringLiteral("copyAction"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(copy);
    auto* closeAction = new QAction(this);
    closeAction->setShortcut(QKeySequence(Qt::Key_Escape));
    closeAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(closeAction);

    connect(copy, &QAction::triggered, this, [this] { copyCandidate(); });
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    connect(copyButton, &QPushButton::clicked, this, [this] { copyCandidate(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { chooseExportFile(); });
    connect(candidateList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                markCurrent(candidateList);
                const int32_t id = current.isValid() ? current.data(Qt::UserRole).toInt() : -1;
                fillConcordance(id);
                if (id >= 0) {
                    emit candidateSelected(id);
                }
            });
    // Enter on a candidate goes on to its first occurrence.
    connect(candidateList, &QAbstractItemView::activated, this, [this] {
        if (concordance->rowCount() > 0) {
            concordanceList->setFocus(Qt::OtherFocusReason);
            concordanceList->setCurrentIndex(concordance->index(0, 0));
        }
    });
    auto choose = [this](const QModelIndex& line) {
        markCurrent(concordanceList);
        const int32_t id = currentCandidate();
        if (line.isValid() && id >= 0) {
            emit occurrenceChosen(id, line.row());
        }
    };
    connect(concordanceList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            choose);
    connect(concordanceList, &QAbstractItemView::activated, this, choose);
    connect(concordanceList, &QAbstractItemView::clicked, this, choose);
}

void TSuggestionsForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale) {
        refresh();
    }
}

void TSuggestionsForm::sourceChanged() {
    stale = true;
    // Computed now only when it is looked at; otherwise when the window is shown again.
    if (isVisible()) {
        refresh();
    }
}

void TSuggestionsForm::refresh() {
    stale = false;
    concordance->setRows({});
    const CSuggestions* found = source.suggestions();
    const CEurovocTree* tree = source.thesaurus();
    std::vector<TCandidateModel::Row> rows;
    if (found != nullptr && tree != nullptr) {
        rows.reserve(found->candidates().size());
        for (const CSuggestions::Candidate& c : found->candidates()) {
            rows.push_back({c.id, c.count, c.score, tree->GetTermText(c.id, false, true, false)});
        }
    }
    const bool any = !rows.empty();
    candidates->setRows(std::move(rows));
    if (source.document() == nullptr) {
        status->setText(QStringLiteral("Nijedan dokument nije otvoren: otvorite ga u prozoru "
                                       "dokumenta (Datoteka → Otvori ...)."));
    } else if (tree == nullptr) {
        status->setText(QStringLiteral("U pregledniku nije otvoren nijedan pojmovnik."));
    } else if (found == nullptr) {
        status->setText(QStringLiteral("Prijedlozi se ne mogu izračunati: %1").arg(source.error()));
    } else if (!any) {
        status->setText(
            QStringLiteral("Nijedan deskriptor pojmovnika ne pojavljuje se u dokumentu."));
    } else {
        status->setText(QStringLiteral("Deskriptora u dokumentu: %1. Izaberite jedan da "
                                       "biste vidjeli gdje se pojavljuje.")
                            .arg(candidates->rowCount()));
    }
    copyButton->setEnabled(any);
    exportButton->setEnabled(any);
}

void TSuggestionsForm::fillConcordance(int32_t id) {
    std::vector<TConcordanceModel::Row> rows;
    const CSuggestions* found = id >= 0 ? source.suggestions() : nullptr;
    const CTermIndex* index = source.index();
    if (found != nullptr && index != nullptr) {
        for (const CSuggestions::Occurrence* o : found->occurrencesOf(id)) {
            const CSuggestions::Concordance line = CSuggestions::concordance(*o, contextChars);
            rows.push_back({FromIso(line.left), FromIso(line.found), FromIso(line.right),
                            QString::fromUtf8(index->termText(o->term))});
        }
    }
    concordance->setRows(std::move(rows));
}

int32_t TSuggestionsForm::currentCandidate() const {
    const QModelIndex current = candidateList->currentIndex();
    return current.isValid() ? current.data(Qt::UserRole).toInt() : -1;
}

bool TSuggestionsForm::showCandidate(int32_t id) {
    if (stale) {
        refresh();
    }
    const auto& rows = candidates->rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].id == id) {
            const QModelIndex index = candidates->index(static_cast<int>(i), 0);
            // Shown, not announced: whoever asked has already shown the rest.
            const QSignalBlocker quiet(this);
            candidateList->setCurrentIndex(index);
            candidateList->scrollTo(index);
            return true;
        }
    }
    return false;
}

void TSuggestionsForm::copyCandidate() {
    const QModelIndex current = candidateList->currentIndex();
    if (!current.isValid()) {
        return;
    }
    const TCandidateModel::Row& row = candidates->rows()[static_cast<std::size_t>(current.row())];
    QGuiApplication::clipboard()->setText(
        QStringLiteral("%1 (%2)").arg(QString::fromStdString(row.term)).arg(row.id));
}

std::string CandidatesCsv(const std::vector<TCandidateModel::Row>& rows) {
    std::string csv = "rank,id,term,count,score\r\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TCandidateModel::Row& row = rows[i];
        // A term with a comma, a quote or a line break goes in quotes, its quotes doubled.
        std::string term = row.term;
        if (term.find_first_of(",\"\r\n") != std::string::npos) {
            std::string quoted = "\"";
            for (const char c : term) {
                quoted += c;
                if (c == '"') {
                    quoted += '"';
                }
            }
            term = quoted + '"';
        }
        csv += std::to_string(i + 1) + ',' + std::to_string(row.id) + ',' + term + ',' +
               std::to_string(row.count) + ',' + Score(row.score).toStdString() + "\r\n";
    }
    return csv;
}

bool TSuggestionsForm::exportCsv(const QString& path, QString& error) const {
    CAtomicFile out{std::filesystem::path(path.toStdU16String())};
    if (!out.Open() || !out.Write(CandidatesCsv(candidates->rows())) || !out.Commit()) {
        error = QString::fromStdString(out.Error());
        return false;
    }
    return true;
}

void TSuggestionsForm::chooseExportFile() {
    if (candidates->rowCount() == 0) {
        return;
    }
    const QString path = TFileDialog::chooseFile(*exportDialog);
    if (path.isEmpty()) {
        return;
    }
    QString error;
    if (!exportCsv(path, error)) {
        TMessageBox::show(this, QMessageBox::Warning, QStringLiteral("Greška"),
                          QStringLiteral("Popis se ne može zapisati u datoteku:\n%1").arg(path),
                          error);
    }
}
