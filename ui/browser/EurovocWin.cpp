/*
 * Runs the thesaurus browser: a tree filled level by level, a search box with its hits, and a hint
 * that floats over the tree. Items carry their record reference in Qt::UserRole, and nodeByRecord
 * leads back from a reference to its item, which is how hits, hint links and the Id dialog reach a
 * record through locateRecord. The query is built on the tree and the results model shows the
 * query, so replacing either one happens between beginReset and endReset. Timer, hintShownId and
 * hintSuppressedId together decide when a hint appears and goes.
 */
#include "ui/browser/EurovocWin.h"

#include "storage/OpenThesaurus.h"
#include "ui/browser/DocumentMenu.h"
#include "ui/browser/EurovocWinFind.h"
#include "ui/browser/EurovocWinHint.h"
#include "ui/browser/ItemDelegates.h"
#include "ui/browser/ResultsModel.h"
#include "ui/platform/Application.h"
#include "ui/platform/DisplayText.h"
#include "ui/platform/EventHook.h"
#include "ui/platform/FileDialog.h"
#include "ui/platform/LinkLabel.h"
#include "ui/platform/MessageBox.h"
#include "ui/platform/ModalDialog.h"
#include "ui/platform/RecordImages.h"
#include "ui/platform/StartupProgress.h"
#include "ui/platform/Timer.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

// Delays the hiding of a hint after the pointer has left it, not its appearance.
constexpr std::chrono::milliseconds kDefaultHintDelay{1500};
// placeHint keeps the height within these two: content of 20 pixels gives a hint of 50, content of
// 400 gives 300 and scrolls.
constexpr int minHintHeight = 50;
constexpr int maxHintHeight = 300;
constexpr int progressBarHeight = 17;
constexpr int splitterWidth = 3;
constexpr int searchBoxHeight = 21;
// The colour a selected tree item keeps while the tree has no focus.
const QColor inactiveSelection(191, 205, 219);

} // namespace

TEurovocWinForm::TEurovocWinForm(QWidget* parent)
    : QMainWindow(parent), slikeCvorova3(RecordImages()), toDisplay("UTF-8", "CP1250"),
      fromDisplay("CP1250", "UTF-8") {
    setObjectName(QStringLiteral("EurovocWinForm"));
    setWindowTitle(toDisplayText("Preglednik EUROVOC pojmovnika"));
    setWindowIcon(ApplicationIcon());
    resize(913, 630);
    // The order matters: buildHintAndDialogs needs the central widget that buildPanels makes, the
    // connect calls need the actions, panels, hint frame and Timer, and buildDocumentMenu needs
    // the tree and the list. OpenThesaurus below reads showUF and refills all of them.
    buildMenus();
    buildPanels();
    buildHintAndDialogs();
    connectMenus();
    connectPanels();
    buildDocumentMenu();
    // -1 stands for the root above the top-level terms. Its null item makes createItem add to the
    // tree itself, and it is where the walk in nodeForRecord normally ends.
    nodeByRecord[-1] = nullptr;

    // The default database; without it the browser simply starts empty.
    try {
        StartupStep();
        OpenThesaurus("ths.xrf", StartupProgress(), 20);
        if (tree->damage.Any()) {
            reportStartupDamage(tree->damage, tree->RecordCount());
        }
    } catch (...) {
    }
    // Watch the pointer leaving the tree also when the default database was missing, so
    // that a hint of a database opened later still hides.
    treeHooked = true;
    // Typing right after start-up goes to the search.
    searchBox->setFocus();
}

TEurovocWinForm::~TEurovocWinForm() {
    // The hooks call member functions, so they are removed before the members those functions use
    // are torn down.
    UnhookEvents(this);
    // The hits point into the tree: the query goes first.
    resultsModel->beginReset();
    query.reset();
    // The model is a child object and is destroyed after this body, so it is left with no query
    // instead of a pointer to the deleted one.
    resultsModel->endReset(nullptr);
    tree.reset();
}

// The name becomes the object name by which the action can be found; the caption goes through the
// display conversion. An empty shortcut leaves the action without a key.
QAction* TEurovocWinForm::addMenuItem(QMenu* menu, const char* name, const std::string& caption,
                                      const QKeySequence& shortcut) {
    QAction* a = menu->addAction(toDisplayText(caption));
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(shortcut);
    return a;
}

void TEurovocWinForm::buildMenus() {
    izbornik = menuBar();
    izbornik->setObjectName(QStringLiteral("izbornik"));
    bazaMenu = izbornik->addMenu(toDisplayText("Baza"));
    bazaMenu->setObjectName(QStringLiteral("bazaMenu"));
    otvoriBazu =
        addMenuItem(bazaMenu, "otvoriBazu", "Otvori bazu", QKeySequence(Qt::CTRL | Qt::Key_O));

    jezikMenu = izbornik->addMenu(toDisplayText("Jezik"));
    jezikMenu->setObjectName(QStringLiteral("jezikMenu"));
    izaberiHrvatski =
        addMenuItem(jezikMenu, "izaberiHrvatski", "Hrvatski", QKeySequence(Qt::CTRL | Qt::Key_1));
    izaberiEngleski =
        addMenuItem(jezikMenu, "izaberiEngleski", "Engleski", QKeySequence(Qt::CTRL | Qt::Key_2));
    auto* languages = new QActionGroup(this);
    // The group moves the check mark when the user picks a language; chooseLanguage sets it once
    // more for the language that is really in use.
    languages->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (QAction* a : {izaberiHrvatski, izaberiEngleski}) {
        a->setCheckable(true);
        languages->addAction(a);
    }
    izaberiHrvatski->setChecked(true);

    ostaloMenu = izbornik->addMenu(toDisplayText("Ostalo"));
    ostaloMenu->setObjectName(QStringLiteral("ostaloMenu"));
    PronadjiId =
        addMenuItem(ostaloMenu, "PronadjiId", "Pronadji Id", QKeySequence(Qt::CTRL | Qt::Key_F));
    N1 = ostaloMenu->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    showUF = addMenuItem(ostaloMenu, "showUF", "Prikaži asocijate u stablu", QKeySequence());
    showUF->setCheckable(true);
    showID = addMenuItem(ostaloMenu, "showID", "Prikaži Id u rezultatima pretrage", QKeySequence());
    showID->setCheckable(true);
}

// The tree on the left and the search on the right, side by side in a splitter whose
// handle is the border the user moves.
void TEurovocWinForm::buildPanels() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    auto* layout = new QHBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    panels = new QSplitter(Qt::Horizontal, client);
    panels->setObjectName(QStringLiteral("panels"));
    panels->setHandleWidth(splitterWidth);
    // Neither side can be dragged shut. The panels' minimum width of 1 still lets each become very
    // narrow.
    panels->setChildrenCollapsible(false);
    panels->addWidget(buildLeftPanel());
    panels->addWidget(buildRightPanel());
    // The tree keeps the width it is given; the search takes what is left over.
    panels->setStretchFactor(0, 0);
    panels->setStretchFactor(1, 1);
    // Handle 1 is the one between the two panels; Qt keeps handle 0, before the first widget,
    // hidden.
    panels->handle(1)->setObjectName(QStringLiteral("vertSplitter"));
    layout->addWidget(panels);
    // With the initial width of 913 the search gets 913 - 565 - 3 = 345 pixels. FormResize sets
    // new sizes as soon as the window is resized.
    panels->setSizes({565, width() - 565 - splitterWidth});
}

QWidget* TEurovocWinForm::buildLeftPanel() {
    leftPanel = new QWidget;
    leftPanel->setObjectName(QStringLiteral("leftPanel"));
    // The panel's width follows the window, however wide its tree would like to be.
    leftPanel->setMinimumWidth(1);
    // itemTextRect casts treeView back to TTreeView and its delegate to TTreeItemDelegate, so both
    // types have to stay as they are created here.
    auto* tv = new TTreeView(leftPanel);
    treeView = tv;
    treeView->setObjectName(QStringLiteral("treeView"));
    treeView->setAccessibleName(toDisplayText("Stablo pojmovnika"));
    treeView->setColumnCount(1);
    treeView->setHeaderHidden(true);
    treeView->header()->setStretchLastSection(false);
    // The column is as wide as its longest visible text, so long terms are reached with the
    // horizontal scroll bar and are not cut off at the panel's edge.
    treeView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    treeView->setIndentation(23);
    treeView->setIconSize(QSize(recordImageSize, recordImageSize));
    treeView->setUniformRowHeights(true);
    treeView->setSelectionMode(QAbstractItemView::SingleSelection);
    treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // treeViewMouseMove makes the item under the pointer current. With auto scroll on, the tree
    // could then move away under the pointer.
    treeView->setAutoScroll(false);
    // Without tracking, moves arrive only while a button is down, and the hint depends on plain
    // moves.
    treeView->setMouseTracking(true);
    treeView->setItemDelegate(new TTreeItemDelegate(treeView));
    // The tree starts without the focus, so its selection gets the unfocused colour until the
    // first FocusIn.
    treeViewAdvancedCustomDrawItem(false);

    progressBar = new QProgressBar(leftPanel);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 100);
    progressBar->setTextVisible(false);
    progressBar->setFixedHeight(progressBarHeight);
    progressBar->hide();

    // The bar lies over the top of the tree, as wide as the panel.
    auto* layout = new QGridLayout(leftPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(treeView, 0, 0);
    layout->addWidget(progressBar, 0, 0, Qt::AlignTop);
    return leftPanel;
}

QWidget* TEurovocWinForm::buildRightPanel() {
    rightPanel = new QWidget;
    rightPanel->setObjectName(QStringLiteral("rightPanel"));
    rightPanel->setMinimumWidth(1);
    searchBox = new QComboBox(rightPanel);
    searchBox->setObjectName(QStringLiteral("searchBox"));
    searchBox->setAccessibleName(toDisplayText("Traženi pojam"));
    searchBox->setEditable(true);
    // The box adds nothing to its list by itself; searchBoxKeyDown and searchBoxExit do that.
    searchBox->setInsertPolicy(QComboBox::NoInsert);
    // A completer would put unread letters into the field, and the search would run for text that
    // was not typed.
    searchBox->setCompleter(nullptr);
    searchBox->setMaxVisibleItems(16);
    searchBox->setMinimumHeight(searchBoxHeight);
    searchBox->setMinimumWidth(1);

    resultsPanel = new QWidget(rightPanel);
    resultsPanel->setObjectName(QStringLiteral("resultsPanel"));
    resultsView = new QListView(resultsPanel);
    resultsView->setObjectName(QStringLiteral("resultsView"));
    resultsView->setAccessibleName(toDisplayText("Rezultati pretrage"));
    resultsModel =
        new TResultsModel([this](const std::string& utf8) { return toDisplayText(utf8); }, this);
    resultsView->setModel(resultsModel);
    resultsView->setItemDelegate(new TResultsDelegate(resultsView, *resultsModel));
    resultsView->setUniformItemSizes(true);
    resultsView->setSelectionMode(QAbstractItemView::SingleSelection);
    resultsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The hint of a hit appears on moves over its icon with no button down.
    resultsView->setMouseTracking(true);
    resultsView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    auto* results = new QVBoxLayout(resultsPanel);
    results->setContentsMargins(0, 0, 0, 0);
    results->addWidget(resultsView);

    // The box 3 pixels from the top and the right edge, the hits from 30 pixels down.
    auto* layout = new QVBoxLayout(rightPanel);
    layout->setContentsMargins(0, 3, 0, 0);
    layout->setSpacing(0);
    auto* box = new QHBoxLayout;
    box->setContentsMargins(0, 0, 3, 0);
    box->addWidget(searchBox);
    layout->addLayout(box);
    layout->addSpacing(5);
    layout->addWidget(resultsPanel, 1);
    return rightPanel;
}

void TEurovocWinForm::buildHintAndDialogs() {
    // Not in a layout: the hint floats over the tree where the pointer is.
    hintFrame = new TEurovocWinHintFrame(centralWidget());

    openDatabaseDialog =
        new QFileDialog(this, toDisplayText("Izaberi EUROVOC bazu"), QStringLiteral("."));
    openDatabaseDialog->setObjectName(QStringLiteral("openDatabaseDialog"));
    openDatabaseDialog->setNameFilters({toDisplayText("ISIS baza (*.xrf)"),
                                        toDisplayText("XML baza (*.xml)"),
                                        toDisplayText("Kompresirana XML baza (*.xml.gz)")});
    openDatabaseDialog->setDefaultSuffix(QStringLiteral("xrf"));
    openDatabaseDialog->setFileMode(QFileDialog::ExistingFile);
    openDatabaseDialog->setAcceptMode(QFileDialog::AcceptOpen);

    Timer = new TTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(kDefaultHintDelay);
}

void TEurovocWinForm::connectMenus() {
    connect(otvoriBazu, &QAction::triggered, this, [this] { otvoriBazuClick(); });
    // triggered follows a click or a shortcut but not setChecked, so chooseLanguage can set the
    // mark without being called again.
    connect(izaberiHrvatski, &QAction::triggered, this, [this] { izaberiHrvatskiClick(); });
    connect(izaberiEngleski, &QAction::triggered, this, [this] { izaberiEngleskiClick(); });
    connect(PronadjiId, &QAction::triggered, this, [this] { PronadjiIdClick(); });
    connect(showUF, &QAction::triggered, this, [this] { showUFClick(); });
    connect(showID, &QAction::triggered, this, [this] { showIDClick(); });
}

void TEurovocWinForm::connectPanels() {
    connect(treeView, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { treeViewExpanding(item); });
    // Sent for changes made by code as well as for typing, which is why the handlers that put text
    // back block the box's signals.
    connect(searchBox, &QComboBox::editTextChanged, this, [this] { searchBoxChange(); });
    connect(hintFrame, &TEurovocWinHintFrame::pointerCrossed, this,
            [this](bool entered) { hintEntered(entered); });
    connect(Timer, &TTimer::timeout, this, [this] { TimerTimer(); });
    // The view gets the focus events and its viewport the mouse events, so both need a hook.
    HookEvents(treeView, this, [this](QEvent* e) { return treeViewEvent(e); });
    HookEvents(treeView->viewport(), this, [this](QEvent* e) { return treeViewportEvent(e); });
    // The box hands keys and focus on to its edit field.
    HookEvents(searchBox, this, [this](QEvent* e) { return searchBoxEvent(e); });
    HookEvents(resultsView, this, [this](QEvent* e) { return resultsViewEvent(e); });
    HookEvents(resultsView->viewport(), this,
               [this](QEvent* e) { return resultsViewportEvent(e); });
}

// Window text takes the way UTF-8, CP1250, QString, so a character that CP1250 lacks does not
// reach the screen unchanged.
QString TEurovocWinForm::toDisplayText(const std::string& utf8) {
    return FromCp1250(toDisplay.Convert(utf8));
}

// The way back, used for the search text: the query gets UTF-8 that has passed through CP1250 like
// the captions.
std::string TEurovocWinForm::fromDisplayText(const QString& text) {
    return fromDisplay.Convert(ToCp1250(text));
}

void TEurovocWinForm::buildDocumentMenu() {
    auto* menu = new TDocumentMenu(
        *this, *treeView, *resultsView,
        [this](const QModelIndex& hit) {
            // query is looked up at the moment of the click, so the menu keeps working after a
            // search replaces it. The row is checked against the count because no query, or a
            // shorter one, has to give -1.
            return query && hit.row() < query->GetCount() ? query->GetId(hit.row()) : -1;
        },
        [this](const char* caption) { return toDisplayText(caption); });
    connect(menu, &TDocumentMenu::findInDocumentRequested, this,
            &TEurovocWinForm::findInDocumentRequested);
    connect(menu, &TDocumentMenu::assignToDocumentRequested, this,
            &TEurovocWinForm::assignToDocumentRequested);
}

// A null item gives -1, the same value that stands for the root.
int32_t TEurovocWinForm::referenceOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

int TEurovocWinForm::convertedResultRows() const {
    return resultsModel->convertedRows();
}

// ---- Opening ---------------------------------------------------------------------------

void TEurovocWinForm::OpenThesaurus(const std::string& fileName, const ProgressFunction& progress,
                                    int32_t steps) {
    // Kept for comparison and not for use, since the old tree may be gone by then. A different
    // pointer after a failure shows that the tree was released or replaced before the exception.
    const CEurovocTree* before = tree.get();
    resultsModel->beginReset();
    try {
        ::OpenThesaurus(tree, query, fileName, language, showUF->isChecked(), progress, steps);
    } catch (...) {
        // The reset has to be closed on this path too, with whatever query is left, or the view
        // would wait for an end that never comes.
        resultsModel->endReset(query.get());
        // Nothing of a released model may stay on screen.
        if (tree.get() != before) {
            refillTree();
            searchBoxChange();
        } else if (!query && tree) {
            // The same tree is still there but its query is gone: the items remain valid, so a new
            // query for the text in the box is enough.
            searchBoxChange();
        }
        // Sent after a failure as well, because the tree may have changed or vanished; listeners
        // cannot take the signal to mean success.
        emit thesaurusChanged();
        throw;
    }
    resultsModel->endReset(query.get());
    refillTree();
    // The query just set is replaced by one for the text now in the box. This opens a reset of its
    // own, so the one above must be closed first.
    searchBoxChange();
    emit thesaurusChanged();
}

void TEurovocWinForm::openProgress() {
    // Steps count from 0 and 20 is the number asked for in otvoriBazuClick, so step 10 shows 50
    // percent and step 19 shows 95. A change to either number needs the other changed too.
    progressBar->setValue(loadStep * 100 / 20);
    ++loadStep;
    // Loading keeps the event loop from running, so the bar is painted at once instead of waiting
    // for its turn.
    progressBar->repaint();
}

void TEurovocWinForm::otvoriBazuClick() {
    const QString file = TFileDialog::chooseFile(*openDatabaseDialog);
    // An empty name means the dialog was cancelled; the open database stays as it is.
    if (file.isEmpty()) {
        return;
    }
    progressBar->setValue(0);
    progressBar->show();
    progressBar->raise();
    progressBar->repaint();
    loadStep = 0;
    try {
        // The core takes file names as bytes, and encodeName gives them in the encoding Qt uses
        // for the file system.
        OpenThesaurus(
            QFile::encodeName(file).toStdString(), [this] { openProgress(); }, 20);
    } catch (const std::exception& e) {
        // Hidden before the message, or the bar would stay over the tree while the message is up.
        progressBar->hide();
        TMessageBox::show(this, QMessageBox::Critical, toDisplayText("Greška"),
                          toDisplayText("Baza \"") + file +
                              toDisplayText("\" se ne može otvoriti."),
                          toDisplayText(e.what()));
        return;
    }
    progressBar->hide();
    if (tree->damage.Any()) {
        reportDamage(file, tree->damage, tree->RecordCount());
    }
}

void TEurovocWinForm::reportStartupDamage(const CEurovocTree::CDamage& damage, int32_t records) {
    // Said once the window is up, not in the middle of the start-up.
    TTimer::singleShot(std::chrono::milliseconds(isVisible() ? 0 : 50), this,
                       [this, damage, records] {
                           if (isVisible()) {
                               reportDamage(QStringLiteral("ths.xrf"), damage, records);
                           } else {
                               // Tries again every 50 milliseconds until the window is visible.
                               // The timer is tied to the window and goes with it, and damage is
                               // captured as a copy, so it stays valid if the tree is replaced
                               // meanwhile.
                               reportStartupDamage(damage, records);
                           }
                       });
}

// The title depends on damaged alone, while the details can name both problems. With damaged false
// and cutFields 2, the title says the database was not loaded whole and the details give the
// record count and the two shortened fields.
void TEurovocWinForm::reportDamage(const QString& file, const CEurovocTree::CDamage& damage,
                                   int32_t records) {
    std::string details = "Broj pročitanih zapisa: " + std::to_string(records) + ".";
    if (damage.damaged) {
        details += " Zapisi iza oštećenja i oštećeni zapisi nisu učitani.";
    }
    if (damage.cutFields != 0) {
        details += " Tekst " + std::to_string(damage.cutFields) +
                   " polja bio je dulji od 1 MB i skraćen je.";
    }
    TMessageBox::show(this, QMessageBox::Warning, toDisplayText("Upozorenje"),
                      toDisplayText("Baza \"") + file +
                          toDisplayText(damage.damaged ? "\" je oštećena ili nepotpuna."
                                                       : "\" nije učitana cijela."),
                      toDisplayText(details));
}

// ---- Tree ------------------------------------------------------------------------------

void TEurovocWinForm::refillTree() {
    // The hint and both hint ids belong to items that are about to be deleted, so they are reset
    // first.
    hideHint();
    Timer->stop();
    hintShownId = -1;
    hintSuppressedId = -1;
    // clear() below deletes the items, and entries left in the map would then point at freed
    // memory. The root entry is put back because the parent walk needs it.
    nodeByRecord.clear();
    nodeByRecord[-1] = nullptr;
    treeView->setUpdatesEnabled(false);
    treeView->clear();
    if (tree) {
        // Depth 1 makes the top-level terms and their children, so the terms in view already have
        // their expand marks.
        ensureChildren(nullptr, 1);
    }
    treeView->setUpdatesEnabled(true);
}

QTreeWidgetItem* TEurovocWinForm::createItem(QTreeWidgetItem* parent, int32_t id) {
    // A null parent puts the item at the top level of the tree.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(treeView);
    item->setText(0, toDisplayText(tree->GetTermText(id, true, false, true)));
    item->setData(0, Qt::UserRole, id);
    const int32_t image = imageIndexFor(tree->GetKind(id), tree->GetLevel(id));
    if (image != -1) {
        item->setIcon(0, RecordIcon(image));
    }
    // Each item is entered here as it is made, which lets nodeForRecord return it later instead of
    // making a second one.
    nodeByRecord[id] = item;
    return item;
}

QTreeWidgetItem* TEurovocWinForm::nodeForRecord(int32_t id) {
    if (const auto found = nodeByRecord.find(id); found != nodeByRecord.end()) {
        return found->second;
    }
    if (!tree) {
        return nullptr;
    }
    // Walk up to the first ancestor that has an item; a broader-term chain that comes back
    // to itself puts the record at the top level instead of walking for ever.
    std::vector<int32_t> path{id};
    std::set<int32_t> seen{id};
    QTreeWidgetItem* parent = nullptr;
    // Collects the ancestors without an item. If 7 lies under 5 and 5 under 3, and 3 has an item,
    // path becomes 7, 5 and parent is the item of 3.
    for (int32_t p = tree->GetParent(id);; p = tree->GetParent(p)) {
        if (const auto found = nodeByRecord.find(p); found != nodeByRecord.end()) {
            parent = found->second;
            break;
        }
        // insert fails for a record already seen, which means the chain is circular; parent is
        // still null then.
        if (!seen.insert(p).second) {
            break;
        }
        path.push_back(p);
    }
    // Runs from the outermost ancestor down, since each item needs its parent first: in the
    // example 5 is made under 3, then 7 under 5. The last one made is the record asked for.
    for (auto r = path.rbegin(); r != path.rend(); ++r) {
        parent = createItem(parent, *r);
    }
    return parent;
}

// Makes the children of item, or the top-level terms for null, and goes depth levels further down.
void TEurovocWinForm::ensureChildren(QTreeWidgetItem* item, int32_t depth) {
    if (!tree) {
        return;
    }
    // At depth 0 some children are enough. nodeForRecord may have made one child without its
    // siblings; they are filled in when the item is expanded, because that asks for depth 2 and
    // passes this test.
    if (item && item->childCount() > 0 && depth == 0) {
        return;
    }
    const int32_t p = item ? referenceOf(item) : -1;
    const int32_t count = tree->GetChildCount(p);
    for (int32_t i = 0; i < count; ++i) {
        // Returns the existing item if there is one, so repeated calls add no duplicates.
        QTreeWidgetItem* child = nodeForRecord(tree->GetChild(p, i));
        if (depth > 0 && child) {
            ensureChildren(child, depth - 1);
        }
    }
}

void TEurovocWinForm::treeViewAdvancedCustomDrawItem(bool focused) {
    // The selected item stays marked while the tree has no focus, in another colour.
    QPalette pal = treeView->palette();
    // The normal colours come from the application's palette, because the tree's own has been
    // overwritten by earlier calls.
    const QPalette standard = QApplication::palette(treeView);
    // Both groups get the same colours, so the marking depends on the tree's focus and not on
    // whether the window is active.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight,
                     focused ? standard.color(QPalette::Active, QPalette::Highlight)
                             : inactiveSelection);
        pal.setColor(group, QPalette::HighlightedText,
                     focused ? standard.color(QPalette::Active, QPalette::HighlightedText)
                             : QColor(0, 0, 0));
    }
    treeView->setPalette(pal);
}

void TEurovocWinForm::treeViewExpanding(QTreeWidgetItem* item) {
    // Fills three levels below item: the children coming into view have their expand marks, and so
    // do the levels a user opens next.
    ensureChildren(item, 2);
}

int32_t TEurovocWinForm::imageIndexFor(char kind, int32_t level) {
    return RecordImageIndex(kind, level);
}

bool TEurovocWinForm::recordExists(int32_t id) const {
    if (!tree || !tree->Exists(id)) {
        return false;
    }
    if (!CEurovocTree::IsUFReference(id)) {
        return true;
    }
    // A typed UF reference may name an entry beyond the record's list.
    const auto& entries = tree->Resolve(id % 1000000).uf[tree->language ? 1 : 0];
    // The millions are the entry's place in the list, counted from 1, and the rest is the record.
    // 2000123 is the second entry of record 123 and exists if the list for the current language
    // has at least two.
    return id / 1000000 <= static_cast<int32_t>(entries.size());
}

void TEurovocWinForm::locateRecord(int32_t id) {
    // Ids can be typed by the user, so a missing record is an ordinary case: it gets a message,
    // and the tree and hint stay as they are.
    if (!recordExists(id)) {
        showMessage("Zapis sa Id=" + std::to_string(id) + " ne postoji.", "Greška");
        return;
    }
    // The hint belongs to the record that was in view; it must not pop up again at once.
    if (hintShownId != -1) {
        // Has to be stored before forgetHint, which sets hintShownId to -1.
        hintSuppressedId = hintShownId;
    }
    forgetHint();
    treeView->setUpdatesEnabled(false);
    // Makes the item and its missing ancestors if the tree has not been opened that far.
    if (QTreeWidgetItem* item = nodeForRecord(id)) {
        std::vector<QTreeWidgetItem*> ancestors;
        for (QTreeWidgetItem* a = item->parent(); a; a = a->parent()) {
            ancestors.push_back(a);
        }
        // Opens from the outermost ancestor inwards. Each expansion also runs treeViewExpanding,
        // which adds the siblings that nodeForRecord skipped.
        for (auto a = ancestors.rbegin(); a != ancestors.rend(); ++a) {
            (*a)->setExpanded(true);
        }
        // Auto scroll is off, so making the item current would not bring it into view.
        treeView->scrollToItem(item);
        treeView->setCurrentItem(item);
    }
    treeView->setUpdatesEnabled(true);
}

void TEurovocWinForm::showMessage(const std::string& text, const std::string& caption) {
    TMessageBox::show(this, QMessageBox::NoIcon, toDisplayText(caption), toDisplayText(text));
}

void TEurovocWinForm::chooseLanguage(int32_t newLanguage, QAction* item) {
    if (language == newLanguage) {
        // Choosing the language already in use changes nothing but the mark, and sends no
        // languageChanged.
        item->setChecked(true);
        return;
    }
    // Kept in the window as well as in the tree, so a choice made with no database open applies to
    // the next one.
    language = newLanguage;
    if (tree) {
        tree->language = language;
    }
    // Items and hits hold texts of the old language, so both are built anew; expanded branches are
    // closed by this.
    refillTree();
    searchBoxChange();
    item->setChecked(true);
    emit languageChanged();
}

void TEurovocWinForm::izaberiHrvatskiClick() {
    chooseLanguage(0, izaberiHrvatski);
}
void TEurovocWinForm::izaberiEngleskiClick() {
    chooseLanguage(1, izaberiEngleski);
}

void TEurovocWinForm::showUFClick() {
    // The action has already inverted its own check mark.
    if (tree) {
        // Without a tree the check mark alone keeps the choice, and OpenThesaurus reads it for the
        // next database.
        tree->showUF = showUF->isChecked();
    }
    refillTree();
}

// ---- Layout ----------------------------------------------------------------------------

void TEurovocWinForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

// The tree takes 0.6 of the window's outer width, whatever the user made of the border.
void TEurovocWinForm::FormResize() {
    // A window 1000 pixels wide outside and 990 inside gives 600 to the tree and 990 - 600 - 3 =
    // 387 to the search. The lower limit of 0 keeps a very narrow window from giving a negative
    // size.
    const int left = static_cast<int>(0.6 * frameGeometry().width());
    panels->setSizes({left, std::max(0, centralWidget()->width() - left - splitterWidth)});
}

// ---- Events ----------------------------------------------------------------------------

bool TEurovocWinForm::treeViewEvent(QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        treeViewAdvancedCustomDrawItem(event->type() == QEvent::FocusIn);
    }
    return false;
}

bool TEurovocWinForm::treeViewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove:
        treeViewMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        return false;
    case QEvent::Leave:
        // False until the constructor is nearly done, so a Leave during start-up does not touch
        // the hint.
        if (!treeHooked) {
            return false;
        }
        treeViewMouseLeave();
        return true;
    case QEvent::MouseButtonRelease:
        treeViewClick();
        return false;
    default:
        return false;
    }
}

bool TEurovocWinForm::searchBoxEvent(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        searchBoxKeyDown(static_cast<QKeyEvent*>(event));
    } else if (event->type() == QEvent::FocusOut &&
               static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        // Opening the box's own list also takes the focus away, with the popup reason. That is not
        // leaving the box, so the text is not stored then.
        searchBoxExit();
    }
    return false;
}

bool TEurovocWinForm::resultsViewEvent(QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // The reason tells the keyboard from the mouse, and resultsViewEnter treats them
        // differently.
        resultsViewEnter(static_cast<QFocusEvent*>(event)->reason());
        return false;
    }
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        resultsViewKeyDown(key);
        return true;
    }
    return false;
}

bool TEurovocWinForm::resultsViewportEvent(QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        resultsViewMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // Handled on release, when the press has already moved the selection to the hit that
        // goToSelectedResult reads.
        resultsViewClick();
    }
    return false;
}

// ---- Search ----------------------------------------------------------------------------

void TEurovocWinForm::searchBoxChange() {
    const QString text = searchBox->currentText();
    resultsModel->beginReset();
    // The old query goes before the new one is built. With no tree it stays null, and the list is
    // empty.
    query.reset();
    if (tree) {
        query = std::make_unique<CEurovocTree::CQuery>(*tree, fromDisplayText(text),
                                                       showID->isChecked());
    }
    // Counted in QString units and not in UTF-8 bytes: "čaj" counts 3, though it takes 4 bytes.
    resultsModel->setMatchLength(static_cast<int>(text.size()));
    resultsModel->endReset(query.get());
}

void TEurovocWinForm::searchBoxKeyDown(QKeyEvent* key) {
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        const QString text = searchBox->currentText();
        // Adding an item or setting the text could send editTextChanged and run the same search
        // again.
        const QSignalBlocker quiet(searchBox);
        searchBox->addItem(text);
        searchBox->setEditText(text);
    }
}

void TEurovocWinForm::searchBoxExit() {
    const QString text = searchBox->currentText();
    for (int i = 0; i < searchBox->count(); ++i) {
        // A text already listed in any letter case is not added again, so leaving the box
        // repeatedly does not fill the list with copies.
        if (searchBox->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            return;
        }
    }
    const QSignalBlocker quiet(searchBox);
    searchBox->addItem(text);
    // Puts back what the user typed, in case adding the item changed the field.
    searchBox->setEditText(text);
}

void TEurovocWinForm::goToSelectedResult() {
    if (!query || !tree) {
        return;
    }
    const QModelIndexList selected = resultsView->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) {
        return;
    }
    const int row = selected.front().row();
    // The selection belongs to the view and the hits to the query, so the row is checked before it
    // is used as an index.
    if (row < 0 || row >= query->GetCount()) {
        return;
    }
    treeView->setUpdatesEnabled(false);
    const int32_t count = tree->GetChildCount(-1);
    for (int32_t k = 0; k < count; ++k) {
        // Closes the top-level branches, so the path to the hit is not lost among those opened
        // before. The map is searched directly, because nodeForRecord would make items merely to
        // close them.
        if (const auto found = nodeByRecord.find(tree->GetChild(-1, k));
            found != nodeByRecord.end() && found->second) {
            found->second->setExpanded(false);
        }
    }
    locateRecord(query->GetId(row));
    treeView->setUpdatesEnabled(true);
}

void TEurovocWinForm::resultsViewEnter(Qt::FocusReason reason) {
    // Reached by the keyboard, the list has a selected hit for Enter and the arrow keys to
    // start from; a click chooses its own.
    if (reason == Qt::MouseFocusReason || resultsModel->rowCount(QModelIndex()) == 0 ||
        resultsView->selectionModel()->hasSelection()) {
        return;
    }
    const QModelIndex current = resultsView->currentIndex();
    // Goes back to the row that was current, or to the first hit; setting the current index also
    // selects it.
    resultsView->setCurrentIndex(current.isValid() ? current : resultsModel->index(0, 0));
}

void TEurovocWinForm::resultsViewClick() {
    goToSelectedResult();
}

void TEurovocWinForm::resultsViewKeyDown(QKeyEvent* key) {
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        goToSelectedResult();
    }
}

// The Id setting is passed to the query when it is built, so a change needs a new query.
void TEurovocWinForm::showIDClick() {
    // The action has already inverted its own check mark.
    searchBoxChange();
}

// ---- Hint ------------------------------------------------------------------------------

void TEurovocWinForm::hideHint() {
    hintFrame->hide();
}

// Clearing hintShownId lets the same item show its hint again at the next move; hideHint alone
// would leave it marked as shown.
void TEurovocWinForm::forgetHint() {
    Timer->stop();
    hideHint();
    hintShownId = -1;
}

void TEurovocWinForm::leaveEvent(QEvent* event) {
    QMainWindow::leaveEvent(event);
    forgetHint();
}

void TEurovocWinForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The same event comes when the window becomes active, and the hint needs no change then.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        forgetHint();
    }
}

// Takes a rectangle in the tree viewport's coordinates to those of the hint's parent, which
// setGeometry expects.
QRect TEurovocWinForm::treeClientToHintParent(const QRect& r) const {
    const QPoint origin = treeView->viewport()->mapTo(hintFrame->parentWidget(), QPoint(0, 0));
    return r.translated(origin);
}

QRect TEurovocWinForm::itemTextRect(QTreeWidgetItem* item) const {
    const auto* view = static_cast<const TTreeView*>(treeView);
    const auto* delegate = static_cast<const TTreeItemDelegate*>(treeView->itemDelegate());
    return delegate->textRect(view->indexOf(item));
}

bool TEurovocWinForm::pointerInHint() const {
    // Asks for the cursor itself, because callers such as the Leave handler have no position to
    // pass on.
    const QPoint p = hintFrame->parentWidget()->mapFromGlobal(QCursor::pos());
    return hintFrame->geometry().contains(p);
}

void TEurovocWinForm::scheduleHintHide() {
    // A running timer is not started again, so moving about outside does not keep putting off the
    // moment the hint hides.
    if (!Timer->isActive() && !pointerInHint()) {
        Timer->start();
    }
}

void TEurovocWinForm::hintEntered(bool entered) {
    if (entered) {
        // While the pointer is in the hint it stays, so its lines can be read, scrolled and
        // clicked.
        Timer->stop();
        return;
    }
    // Out of the hint onto something other than the tree, whose own moves decide there.
    const QWidget* tv = treeView->viewport();
    if (!tv->rect().contains(tv->mapFromGlobal(QCursor::pos()))) {
        scheduleHintHide();
    }
}

std::chrono::milliseconds TEurovocWinForm::hintDelay() const {
    return Timer->interval();
}

void TEurovocWinForm::setHintDelay(std::chrono::milliseconds delay) {
    Timer->setInterval(delay);
}

void TEurovocWinForm::TimerTimer() {
    hideHint();
    // With the id forgotten, a move over the same item brings the hint back.
    hintShownId = -1;
}

// hintShownId is kept on purpose: the clicked item counts as shown, so the next small move over it
// does not bring the hint straight back.
void TEurovocWinForm::treeViewClick() {
    Timer->stop();
    hideHint();
}

// Fills the hint with one label per line of the record's entry and returns the height it would
// like, which placeHint then limits. The frame must already have its final width, because wrapping
// depends on it.
int TEurovocWinForm::fillHint(int32_t id) {
    // A label may be the one whose click led here: let it go once its event is over.
    for (TLinkLabel* label : hintLabels) {
        label->hide();
        label->deleteLater();
    }
    hintLabels.clear();
    // Without a tree there are no lines, and the hint gets the minimum height.
    hintLines = tree ? tree->GetEntry(id) : std::vector<EntryLine>();
    QWidget* box = hintFrame->lines();
    for (const EntryLine& line : hintLines) {
        // Lines that name a record act as links; a negative id makes plain text.
        auto* label = new TLinkLabel(box, line.id >= 0);
        label->setWordWrap(true);
        label->setContentsMargins(2, 0, 2, 0);
        label->setText(toDisplayText(line.text));
        label->tag = line.id;
        // The id is copied into the handler, since line refers to hintLines, which the next
        // fillHint replaces.
        connect(label, &TLinkLabel::clicked, this, [this, target = line.id] {
            if (target >= 0) {
                locateRecord(target);
            }
        });
        hintLabels.push_back(label);
    }
    const auto layOut = [&](int width) {
        int y = 0;
        for (TLinkLabel* label : hintLabels) {
            // At least one text line high, so an empty line still takes up room. Heights of 16 and
            // 32 put the labels at 0 and 16 and make the box 48 high.
            const int h = std::max(label->heightForWidth(width), label->fontMetrics().height());
            label->setGeometry(0, y, width, h);
            y += h;
        }
        box->resize(width, y);
        return y;
    };
    int y = layOut(hintFrame->lineWidth());
    // Lines taller than the highest hint can show scroll, so they wrap beside the scroll bar.
    if (y > hintFrame->visibleLinesHeight(maxHintHeight)) {
        // The second pass is narrower, so the text may wrap into more lines; y takes the new
        // total.
        y = layOut(hintFrame->lineWidthBesideScrollBar());
    }
    for (TLinkLabel* label : hintLabels) {
        // A label added to a parent that is already visible stays hidden until it is shown.
        label->show();
    }
    return y + 6;
}

// topFor gets the final height, because a hint placed above its item can be positioned only when
// its height is known. left and the result of topFor are in the tree viewport's coordinates.
void TEurovocWinForm::placeHint(int32_t id, int left, int width, int provisionalTop,
                                const std::function<int(int height)>& topFor) {
    // Placed once to measure the wrapped lines at the hint's width, then where it fits.
    hintFrame->setGeometry(treeClientToHintParent(QRect(left, provisionalTop, width, 50)));
    const int h = std::clamp(fillHint(id), minHintHeight, maxHintHeight);
    hintFrame->setGeometry(treeClientToHintParent(QRect(left, topFor(h), width, h)));
    hintFrame->show();
    hintFrame->raise();
}

void TEurovocWinForm::treeViewMouseMove(const QPoint& pos) {
    if (!tree) {
        return;
    }
    QTreeWidgetItem* item = treeView->itemAt(pos);
    if (!item) {
        scheduleHintHide();
        // Over empty space both ids are cleared, so whichever item comes next can show its hint,
        // even the one just left.
        hintShownId = -1;
        hintSuppressedId = -1;
        return;
    }
    const int32_t id = referenceOf(item);
    const QRect r = itemTextRect(item);
    // The shown item needs nothing new, and the suppressed one stays quiet until the pointer has
    // been elsewhere.
    if (id == hintShownId || id == hintSuppressedId) {
        return;
    }
    const int rightEdge = r.x() + r.width();
    const int bottomEdge = r.y() + r.height();
    if (pos.x() < r.left() - 21) {
        return; // left of the item's image
    }
    // Right of the text no hint opens, and one that is open starts its time to hide.
    if (pos.x() > rightEdge) {
        scheduleHintHide();
        return;
    }
    int left = pos.x() + 20;
    const int e = treeView->viewport()->width();
    // The hint is at least 150 pixels wide. In a viewport of 400, a pointer at 300 gives left 320
    // and just 81 pixels, so left moves back to 251.
    if (e - left + 1 < 150) {
        left = e + 1 - 150;
    }
    Timer->stop();
    treeView->setCurrentItem(item);
    hideHint();
    // A UF reference gets no hint, yet its id is recorded below, so further moves over the item
    // end at the test above.
    if (!CEurovocTree::IsUFReference(id)) {
        // Below the item in the window's upper half, above it in the lower half.
        const bool lower = pos.y() > frameGeometry().height() / 2;
        // With an item top of 400 and a height of 100, the lower-half case puts the hint's top at
        // 302, so it ends at the item's upper edge.
        placeHint(id, left, e - left + 1, bottomEdge + 1,
                  [&](int h) { return lower ? r.top() - h + 2 : bottomEdge + 1; });
    }
    hintShownId = id;
    // Another item has been visited, so the suppressed one may show its hint again.
    hintSuppressedId = -1;
}

void TEurovocWinForm::treeViewMouseLeave() {
    // The pointer left the tree: into the hint, or somewhere else.
    if (pointerInHint()) {
        // The hint overlaps the tree, so entering it also counts as leaving the tree; a pending
        // hide is cancelled.
        Timer->stop();
    } else {
        scheduleHintHide();
    }
}

void TEurovocWinForm::resultsViewMouseMove(const QPoint& pos) {
    const QModelIndex index = resultsView->indexAt(pos);
    // The row is checked before GetId, and empty space below the hits is treated like empty space
    // in the tree.
    if (!query || !index.isValid() || index.row() >= query->GetCount()) {
        scheduleHintHide();
        hintShownId = -1;
        hintSuppressedId = -1;
        return;
    }
    const int32_t id = query->GetId(index.row());
    const QRect icon = HitIconRect(resultsView->visualRect(index));
    // Edges inclusive on all four sides.
    if (pos.x() < icon.left() || pos.x() > icon.left() + icon.width() || pos.y() < icon.top() ||
        pos.y() > icon.top() + icon.height()) {
        // Just the icon opens a hint; over the text of a hit an open one begins its time to hide.
        scheduleHintHide();
        return;
    }
    if (id == hintShownId || id == hintSuppressedId) {
        return;
    }
    Timer->stop();
    resultsView->setCurrentIndex(index);
    hideHint();
    // Over the tree, level with the hit: its top at the image's top, or its bottom at the
    // image's bottom in the window's lower half.
    const QRect t = treeView->viewport()->rect();
    // Starts 40 pixels from the tree's left edge and runs to its right edge: a viewport 400 wide
    // gives a hint of 360.
    const int left = t.left() + 40;
    const bool lower = pos.y() > frameGeometry().height() / 2;
    const QPoint corner(icon.left(), lower ? icon.top() + icon.height() : icon.top());
    // Tree and list are separate widgets, so the corner goes through screen coordinates to get
    // from one to the other.
    const QPoint inTree =
        treeView->viewport()->mapFromGlobal(resultsView->viewport()->mapToGlobal(corner));
    // 10 is a temporary top for measuring. With inTree at 300 and a height of 120, the hint starts
    // at 180 in the lower half and at 300 in the upper. UF references are not left out here as
    // they are in the tree.
    placeHint(id, left, t.x() + t.width() - left, 10,
              [&](int h) { return inTree.y() - (lower ? h : 0); });
    hintShownId = id;
    hintSuppressedId = -1;
}

// ---- Find by Id ------------------------------------------------------------------------

void TEurovocWinForm::PronadjiIdClick() {
    // The dialog works on a member, so the number is still there for locateRecord and for the next
    // time it is opened.
    TEurovocWinFindForm dialog(this, &lastFoundId);
    if (TModalDialog::exec(dialog) != QDialog::Accepted) {
        return;
    }
    hintSuppressedId = -1;
    if (hintShownId == -1) {
        const QPoint p = treeView->viewport()->mapFromGlobal(QCursor::pos());
        // With no hint open, the item that lies under the pointer when the dialog closes would
        // show one at the first move and cover the record just found, so it is suppressed.
        if (QTreeWidgetItem* item = treeView->itemAt(p)) {
            hintSuppressedId = referenceOf(item);
        }
    } else {
        hintSuppressedId = hintShownId;
    }
    // A number without a record ends in the message of locateRecord, so it needs no test here.
    locateRecord(lastFoundId);
}
