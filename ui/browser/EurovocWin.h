#pragma once

#include "text/StringUtils.h"
#include "thesaurus/EurovocTree.h"
#include "thesaurus/Query.h"
#include "util/Progress.h"

#include <QMainWindow>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QFileDialog;
class QKeyEvent;
class QListView;
class QMenu;
class QMenuBar;
class QModelIndex;
class QMouseEvent;
class QProgressBar;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TEurovocWinHintFrame;
class TLinkLabel;
class TTimer;
class TResultsModel;

// The thesaurus browser: the hierarchy as a tree on the left, the search with its hits on
// the right, and the hint with a term's entry over the tree.
class TEurovocWinForm : public QMainWindow {
    Q_OBJECT
public:
    // Opens "ths.xrf" of the working directory; a failure leaves the browser empty.
    explicit TEurovocWinForm(QWidget* parent = nullptr);
    ~TEurovocWinForm() override;

    // Replaces the thesaurus with the database in `fileName` and rebuilds tree and hits.
    // Throws what the loader throws; the open thesaurus then stays as it was.
    void OpenThesaurus(const std::string& fileName, const ProgressFunction& progress,
                       int32_t steps);
    // Opens the tree down to record `id` and selects it, or says that it does not exist.
    void locateRecord(int32_t id);
    static int32_t imageIndexFor(char kind, int32_t level);
    // Reference shown by a tree item, -1 for none.
    static int32_t referenceOf(const QTreeWidgetItem* item);

    // What the window holds, for its owner and its tests.
    const CEurovocTree* model() const { return tree.get(); }
    const CEurovocTree::CQuery* currentQuery() const { return query.get(); }
    int32_t currentLanguage() const { return language; }
    int32_t shownHintId() const { return hintShownId; }
    int32_t suppressedHintId() const { return hintSuppressedId; }
    const std::vector<TLinkLabel*>& hintLineLabels() const { return hintLabels; }
    int32_t lastConfirmedId() const { return lastFoundId; }
    std::size_t createdItemCount() const { return nodeByRecord.size() - 1; }
    // Rows whose text the result list has asked for since the last search.
    int convertedResultRows() const;
    // How long the hint stays once the pointer has left what it belongs to.
    std::chrono::milliseconds hintDelay() const;
    void setHintDelay(std::chrono::milliseconds delay);

    // Model text made ready for a control, and typed text made ready for the model.
    QString toDisplayText(const std::string& utf8);
    std::string fromDisplayText(const QString& text);

signals:
    // Another thesaurus is open, or none after a failed opening.
    void thesaurusChanged();
    // The tree and the search show the other language.
    void languageChanged();
    // "Pronađi u dokumentu" was chosen on a tree item or a hit: a record Id or UF reference.
    void findInDocumentRequested(int32_t ref);
    // "Dodijeli dokumentu" was chosen on a tree item or a hit.
    void assignToDocumentRequested(int32_t ref);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Building the window.
    void buildMenus();
    QAction* addMenuItem(QMenu* menu, const char* name, const std::string& caption,
                         const QKeySequence& shortcut);
    void buildPanels();
    QWidget* buildLeftPanel();
    QWidget* buildRightPanel();
    void buildHintAndDialogs();
    void connectMenus();
    void connectPanels();
    // The context menu of the tree and of the hits, and what it asks for.
    void buildDocumentMenu();

    void refillTree();
    QTreeWidgetItem* nodeForRecord(int32_t id);
    void ensureChildren(QTreeWidgetItem* item, int32_t depth);
    void openProgress();
    // Tells the user that the database `file` just opened was read only in part.
    void reportDamage(const QString& file, const CEurovocTree::CDamage& damage, int32_t records);
    // The same for the default database, once the window is on screen.
    void reportStartupDamage(const CEurovocTree::CDamage& damage, int32_t records);
    void goToSelectedResult();
    int fillHint(int32_t id);
    // Fills the hint with the entry of `id` and shows it at `left`, `width` (in the tree's
    // client coordinates); `topFor` gives its top for the height the entry needs.
    void placeHint(int32_t id, int left, int width, int provisionalTop,
                   const std::function<int(int height)>& topFor);
    void scheduleHintHide();
    bool pointerInHint() const;
    void hintEntered(bool entered);

    // Event handlers.
    void otvoriBazuClick();
    void izaberiHrvatskiClick();
    void izaberiEngleskiClick();
    void PronadjiIdClick();
    void showUFClick();
    void showIDClick();
    void treeViewExpanding(QTreeWidgetItem* item);
    // Colours of the selected item, with and without focus.
    void treeViewAdvancedCustomDrawItem(bool focused);
    void treeViewMouseMove(const QPoint& pos);
    void treeViewMouseLeave();
    void treeViewClick();
    void TimerTimer();
    void searchBoxChange();
    void searchBoxKeyDown(QKeyEvent* key);
    void searchBoxExit();
    void resultsViewEnter(Qt::FocusReason reason);
    void resultsViewClick();
    void resultsViewKeyDown(QKeyEvent* key);
    void resultsViewMouseMove(const QPoint& pos);

    // What each watched widget passes on to the handlers; true swallows the event.
    bool treeViewEvent(QEvent* event);
    bool treeViewportEvent(QEvent* event);
    bool searchBoxEvent(QEvent* event);
    bool resultsViewEvent(QEvent* event);
    bool resultsViewportEvent(QEvent* event);

    void FormResize();
    void chooseLanguage(int32_t newLanguage, QAction* item);
    bool recordExists(int32_t id) const;
    QTreeWidgetItem* createItem(QTreeWidgetItem* parent, int32_t id);
    QRect itemTextRect(QTreeWidgetItem* item) const;
    QRect treeClientToHintParent(const QRect& r) const;
    void hideHint();
    // Hides the hint at once and forgets which record it showed.
    void forgetHint();
    void showMessage(const std::string& text, const std::string& caption);

    // Components, named as the windows know them.
    QMenuBar* izbornik = nullptr;
    QMenu* bazaMenu = nullptr;
    QMenu* jezikMenu = nullptr;
    QMenu* ostaloMenu = nullptr;
    QAction* otvoriBazu = nullptr;
    QAction* izaberiHrvatski = nullptr;
    QAction* izaberiEngleski = nullptr;
    QAction* PronadjiId = nullptr;
    QAction* N1 = nullptr;
    QAction* showUF = nullptr;
    QAction* showID = nullptr;
    QSplitter* panels = nullptr;
    QWidget* leftPanel = nullptr;
    QTreeWidget* treeView = nullptr;
    QProgressBar* progressBar = nullptr;
    QWidget* rightPanel = nullptr;
    QComboBox* searchBox = nullptr;
    QWidget* resultsPanel = nullptr;
    QListView* resultsView = nullptr;
    TEurovocWinHintFrame* hintFrame = nullptr;
    QFileDialog* openDatabaseDialog = nullptr;
    TTimer* Timer = nullptr;
    const std::vector<QPixmap>& slikeCvorova3;

    std::unique_ptr<CEurovocTree> tree;
    std::unique_ptr<CEurovocTree::CQuery> query;
    int32_t language = 0;
    CStringUtils::CStringConverter toDisplay;
    CStringUtils::CStringConverter fromDisplay;
    std::map<int32_t, QTreeWidgetItem*> nodeByRecord;
    int32_t loadStep = 0;
    bool treeHooked = false;

    int32_t hintShownId = -1;
    int32_t hintSuppressedId = -1;
    std::vector<EntryLine> hintLines;
    std::vector<TLinkLabel*> hintLabels;
    int32_t lastFoundId = 0;

    TResultsModel* resultsModel = nullptr;
};
