// Drives the thesaurus browser window offscreen: opening, tree, search, hint, find by Id.
#include "storage/ISISWriter.h"
#include "ui/browser/EurovocWin.h"
#include "ui/browser/EurovocWinFind.h"
#include "ui/platform/Application.h"
#include "ui/platform/LinkLabel.h"
#include "ui/platform/RecordImages.h"

#include "tests/ui/UiTestSupport.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

// Readable QStrings in failure messages.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QString dataDir = QStringLiteral(LUMO_TEST_DATA_DIR "/ui/browser/data");
const QString fixture = dataDir + QStringLiteral("/thesaurus.xml");

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QStringList TopLevelTexts(QTreeWidget* tree) {
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        texts << tree->topLevelItem(i)->text(0);
    }
    return texts;
}

QStringList ResultTexts(QListView* list) {
    QStringList texts;
    for (int i = 0; i < list->model()->rowCount(); ++i) {
        texts << list->model()->index(i, 0).data().toString();
    }
    return texts;
}

bool SameImage(const QIcon& icon, int index) {
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32) ==
           RecordImage(index).toImage().convertToFormat(QImage::Format_ARGB32);
}

class Browser : public ::testing::Test {
protected:
    void SetUp() override {
        // The default database is looked up in the working directory: none there.
        ASSERT_TRUE(work.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        form = std::make_unique<TEurovocWinForm>();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        leftPanel = Part<QWidget>(*form, "leftPanel");
        treeView = Part<QTreeWidget>(*form, "treeView");
        progressBar = Part<QProgressBar>(*form, "progressBar");
        rightPanel = Part<QWidget>(*form, "rightPanel");
        searchBox = Part<QComboBox>(*form, "searchBox");
        resultsView = Part<QListView>(*form, "resultsView");
        hintFrame = Part<QWidget>(*form, "hintFrame");
        openDatabaseDialog = Part<QFileDialog>(*form, "openDatabaseDialog");
        Timer = Part<TTimer>(*form, "Timer");
    }
    void TearDown() override {
        form.reset();
        QDir::setCurrent(previous);
    }
    QAction* item(const char* name) const { return Part<QAction>(*form, name); }
    // Opens `file` through the menu and its file dialog; the message shown, empty if none.
    QString OpenFile(const QString& file) { return OpenThroughDialog(item("otvoriBazu"), file); }
    void Open() { ASSERT_TRUE(OpenFile(fixture).isEmpty()); }
    void Type(const QString& text) {
        searchBox->setFocus();
        searchBox->lineEdit()->selectAll();
        QTest::keyClick(searchBox, Qt::Key_Backspace);
        TypeText(searchBox, text);
    }
    // Onto the last line of the shown hint, a link, and a click on it.
    void ClickLastHintLink() {
        TLinkLabel* link = form->hintLineLabels().back();
        QTest::mouseMove(link, QPoint(5, link->height() / 2));
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, link->height() / 2));
    }
    // Moves the pointer onto the text of a tree item.
    void HoverItem(QTreeWidgetItem* item, int dx = 8) {
        const QRect r = treeView->visualItemRect(item);
        const QPoint p(r.left() + 16 + 6 + dx, r.center().y());
        QTest::mouseMove(treeView->viewport(), p);
        Settle();
    }

    QTemporaryDir work;
    QString previous;
    std::unique_ptr<TEurovocWinForm> form;
    QWidget* leftPanel = nullptr;
    QTreeWidget* treeView = nullptr;
    QProgressBar* progressBar = nullptr;
    QWidget* rightPanel = nullptr;
    QComboBox* searchBox = nullptr;
    QListView* resultsView = nullptr;
    QWidget* hintFrame = nullptr;
    QFileDialog* openDatabaseDialog = nullptr;
    TTimer* Timer = nullptr;
};

TEST_F(Browser, StartsEmptyWithoutDefaultDatabase) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Preglednik EUROVOC pojmovnika"));
    EXPECT_EQ(form->model(), nullptr);
    EXPECT_EQ(treeView->topLevelItemCount(), 0);
    EXPECT_EQ(resultsView->model()->rowCount(), 0);
    EXPECT_FALSE(progressBar->isVisible());
    EXPECT_FALSE(hintFrame->isVisible());
    // Its own task-bar entry: a window of its own, owned by nobody.
    EXPECT_TRUE(form->isWindow());
    EXPECT_EQ(form->parentWidget(), nullptr);
}

TEST_F(Browser, CarriesTheIconAndNamesItsPartsForScreenReaders) {
    EXPECT_EQ(form->windowIcon().pixmap(QSize(32, 32)).toImage(),
              ApplicationIcon().pixmap(QSize(32, 32)).toImage());
    EXPECT_FALSE(form->windowIcon().isNull());
    EXPECT_EQ(treeView->accessibleName(), U("Stablo pojmovnika"));
    EXPECT_EQ(searchBox->accessibleName(), U("Traženi pojam"));
    EXPECT_EQ(resultsView->accessibleName(), U("Rezultati pretrage"));
}

TEST_F(Browser, ClosingOnlyHidesTheWindow) {
    Open();
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
    // Still whole: shown again, it has its tree.
    form->show();
    EXPECT_GT(treeView->topLevelItemCount(), 0);
}

TEST_F(Browser, MenuCaptionsShortcutsAndRadioItems) {
    struct Row {
        QAction* action;
        const char* caption;
        const char* shortcut;
        bool checkable;
        bool checked;
    };
    const Row rows[] = {
        {item("otvoriBazu"), "Otvori bazu", "Ctrl+O", false, false},
        {item("izaberiHrvatski"), "Hrvatski", "Ctrl+1", true, true},
        {item("izaberiEngleski"), "Engleski", "Ctrl+2", true, false},
        {item("PronadjiId"), "Pronadji Id", "Ctrl+F", false, false},
        {item("showUF"), "Prikaži asocijate u stablu", "", true, false},
        {item("showID"), "Prikaži Id u rezultatima pretrage", "", true, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.action->text(), U(row.caption));
        EXPECT_EQ(row.action->shortcut().toString(), QString::fromLatin1(row.shortcut));
        EXPECT_EQ(row.action->isCheckable(), row.checkable) << row.caption;
        EXPECT_EQ(row.action->isChecked(), row.checked) << row.caption;
    }
    EXPECT_TRUE(item("N1")->isSeparator());
    QStringList menus;
    for (QAction* a : form->menuBar()->actions()) {
        menus << a->text();
    }
    EXPECT_EQ(menus, (QStringList{U("Baza"), U("Jezik"), U("Ostalo")}));
    EXPECT_EQ(openDatabaseDialog->windowTitle(), U("Izaberi EUROVOC bazu"));
    EXPECT_EQ(openDatabaseDialog->nameFilters(),
              (QStringList{U("ISIS baza (*.xrf)"), U("XML baza (*.xml)"),
                           U("Kompresirana XML baza (*.xml.gz)")}));
}

TEST_F(Browser, OpeningFillsTwoLevelsWithCaptionsAndImages) {
    Open();
    EXPECT_FALSE(progressBar->isVisible());
    EXPECT_EQ(progressBar->value(), 95); // 20 steps, the last one sets 19*100/20
    EXPECT_EQ(TopLevelTexts(treeView),
              (QStringList{U("04 : POLITIKA : Id. 100"), U("52 : OKOLIŠ : Id. 300"),
                           U("drvna građa : Id. 350")}));
    QTreeWidgetItem* politics = treeView->topLevelItem(0);
    ASSERT_EQ(politics->childCount(), 1);           // the microthesaurus, created ahead
    EXPECT_EQ(politics->child(0)->childCount(), 0); // three levels down: not yet
    EXPECT_EQ(treeView->topLevelItem(2)->childCount(), 0);
    // Field: framed yellow with digit 1; microthesaurus: yellow 2; "see" record: black 3.
    EXPECT_TRUE(SameImage(politics->icon(0), 163));
    EXPECT_TRUE(SameImage(politics->child(0)->icon(0), 68));
    EXPECT_TRUE(SameImage(treeView->topLevelItem(2)->icon(0), 101));
    // The whole thesaurus is listed alphabetically by the empty search.
    EXPECT_EQ(resultsView->model()->rowCount(), 14 + 4);
}

TEST_F(Browser, ExpandingCreatesTwoLevelsAheadWithoutDuplicates) {
    Open();
    QTreeWidgetItem* politics = treeView->topLevelItem(0);
    QTreeWidgetItem* framework = politics->child(0);
    framework->setExpanded(true); // politics is not open yet; the item still fills
    ASSERT_EQ(framework->childCount(), 1);
    QTreeWidgetItem* state = framework->child(0);
    EXPECT_EQ(state->text(0), U("država : Id. 200"));
    EXPECT_TRUE(SameImage(state->icon(0), 21)); // descriptor, red, digit 3
    ASSERT_EQ(state->childCount(), 2);
    EXPECT_EQ(state->child(0)->childCount(), 1); // so it shows an expand button
    const std::size_t created = form->createdItemCount();
    politics->setExpanded(true);
    framework->setExpanded(false);
    framework->setExpanded(true);
    EXPECT_EQ(framework->childCount(), 1);
    EXPECT_EQ(state->childCount(), 2);
    EXPECT_EQ(form->createdItemCount(), created);
}

TEST_F(Browser, ItemWithUnknownKindHasNoImage) {
    Open();
    form->locateRecord(360);
    QTreeWidgetItem* item = treeView->currentItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(TEurovocWinForm::referenceOf(item), 360);
    EXPECT_TRUE(item->icon(0).isNull());
}

TEST_F(Browser, ImageIndexTable) {
    struct Row {
        char kind;
        int32_t level;
        int32_t index;
    };
    for (const Row& r : {Row{'B', 0, 2}, Row{'D', 3, 21}, Row{'N', 4, 38}, Row{'M', 2, 68},
                         Row{'V', 3, 101}, Row{'P', 1, 163}, Row{'D', -1, 17}, Row{'P', -1, 161},
                         Row{'x', 3, -1}, Row{'a', 3, -1}}) {
        EXPECT_EQ(TEurovocWinForm::imageIndexFor(r.kind, r.level), r.index) << r.kind << r.level;
    }
}

TEST_F(Browser, LocateRecordOpensThePathAndSelects) {
    Open();
    form->locateRecord(240);
    QTreeWidgetItem* item = treeView->currentItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(0), U("predsjednički izbori : Id. 240"));
    EXPECT_TRUE(item->isSelected());
    int depth = 0;
    for (QTreeWidgetItem* a = item->parent(); a; a = a->parent(), ++depth) {
        EXPECT_TRUE(a->isExpanded()) << a->text(0).toStdString();
    }
    EXPECT_EQ(depth, 5);
    EXPECT_TRUE(treeView->viewport()->rect().intersects(treeView->visualItemRect(item)));
}

TEST_F(Browser, LocateMissingRecordReportsIt) {
    Open();
    form->locateRecord(220);
    QTreeWidgetItem* before = treeView->currentItem();
    for (int32_t id : {0, 999, 123456}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(MessageOf([&] { form->locateRecord(id); }),
                  U("Greška|Zapis sa Id=") + QString::number(id) + U(" ne postoji."));
    }
    EXPECT_EQ(treeView->currentItem(), before); // nothing else changes
}

TEST_F(Browser, ShowUFPutsEntriesFirstAndTakesThemAway) {
    Open();
    form->locateRecord(200);
    item("showUF")->trigger();
    EXPECT_TRUE(item("showUF")->isChecked());
    EXPECT_EQ(treeView->topLevelItem(0)->isExpanded(), false); // refilled
    form->locateRecord(200);
    QTreeWidgetItem* state = treeView->currentItem();
    ASSERT_NE(state, nullptr);
    state->setExpanded(true);
    ASSERT_EQ(state->childCount(), 4);
    EXPECT_EQ(state->child(0)->text(0), U("zemlja : Id. 200"));
    EXPECT_EQ(state->child(1)->text(0), U("nacija : Id. 200"));
    EXPECT_EQ(TEurovocWinForm::referenceOf(state->child(1)), 2000200);
    EXPECT_TRUE(SameImage(state->child(0)->icon(0), 38)); // green, level 3 + 1
    item("showUF")->trigger();
    form->locateRecord(200);
    state = treeView->currentItem();
    state->setExpanded(true);
    EXPECT_EQ(state->childCount(), 2);
}

TEST_F(Browser, LanguageSwitchRelabelsTreeAndResults) {
    Open();
    item("izaberiEngleski")->trigger();
    EXPECT_TRUE(item("izaberiEngleski")->isChecked());
    EXPECT_FALSE(item("izaberiHrvatski")->isChecked());
    EXPECT_EQ(TopLevelTexts(treeView),
              (QStringList{U("04 : POLITICS : Id. 100"), U("52 : ENVIRONMENT : Id. 300"),
                           U("timber : Id. 350")}));
    EXPECT_TRUE(ResultTexts(resultsView).contains(U("State")));
    // Choosing the checked language again does nothing: the open branch stays open.
    treeView->topLevelItem(0)->setExpanded(true);
    item("izaberiEngleski")->trigger();
    EXPECT_TRUE(item("izaberiEngleski")->isChecked());
    EXPECT_TRUE(treeView->topLevelItem(0)->isExpanded());
    item("izaberiHrvatski")->trigger();
    EXPECT_EQ(treeView->topLevelItem(1)->text(0), U("52 : OKOLIŠ : Id. 300"));
    EXPECT_TRUE(ResultTexts(resultsView).contains(U("država")));
}

TEST_F(Browser, LeftPanelFollowsWindowWidth) {
    // The share is of the outer width, frame included.
    const int frame = form->frameGeometry().width() - form->width();
    for (auto [width, left] : {std::pair{1000, 600}, std::pair{913, 547}, std::pair{700, 420}}) {
        form->resize(width - frame, 630);
        Settle();
        EXPECT_EQ(leftPanel->width(), left) << width;
        EXPECT_EQ(rightPanel->x(), left + 3);
        // The search box along the top, the hits below it down to the bottom.
        EXPECT_EQ(searchBox->geometry(), QRect(0, 3, rightPanel->width() - 3, searchBox->height()));
        EXPECT_GE(searchBox->height(), 21);
        const QRect results = Part<QWidget>(*form, "resultsPanel")->geometry();
        EXPECT_EQ(results.top(), std::max(30, searchBox->geometry().bottom() + 1 + 5));
        EXPECT_EQ(results.width(), rightPanel->width());
        EXPECT_EQ(results.bottom(), rightPanel->height() - 1);
        EXPECT_EQ(treeView->geometry(), leftPanel->rect());
    }
}

TEST_F(Browser, UserMovesTheBorderUntilTheNextResize) {
    auto* border = Part<QWidget>(*form, "vertSplitter");
    ASSERT_NE(border, nullptr);
    const int before = leftPanel->width();
    EXPECT_EQ(rightPanel->x(), before + 3);
    const QPoint grip(border->width() / 2, border->height() / 2);
    QTest::mousePress(border, Qt::LeftButton, {}, grip);
    QTest::mouseMove(border, grip + QPoint(-100, 0));
    QTest::mouseRelease(border, Qt::LeftButton, {}, grip + QPoint(-100, 0));
    EXPECT_NEAR(leftPanel->width(), before - 100, 1); // to the pixel the press landed on
    EXPECT_EQ(rightPanel->x(), leftPanel->width() + 3);
    // A resize gives the tree its share again.
    const int frame = form->frameGeometry().width() - form->width();
    form->resize(1000 - frame, 630);
    Settle();
    EXPECT_EQ(leftPanel->width(), 600);
}

TEST_F(Browser, SelectedItemKeepsAnotherColourWithoutFocus) {
    Open();
    treeView->setCurrentItem(treeView->topLevelItem(0));
    searchBox->setFocus();
    Settle();
    ASSERT_FALSE(treeView->hasFocus());
    const QRect r = treeView->visualItemRect(treeView->topLevelItem(0));
    const QImage shot = treeView->viewport()->grab().toImage();
    // A pixel of the selected text's background, right of the image.
    int inactive = 0;
    for (int x = r.left() + 20; x < r.left() + 60; ++x) {
        if (shot.pixelColor(x, r.top() + 1) == QColor(191, 205, 219)) {
            ++inactive;
        }
    }
    EXPECT_GT(inactive, 10);
}

TEST_F(Browser, SearchOrdersHitsAndConvertsTypedText) {
    Open();
    Type(U("ka"));
    const QStringList hits = ResultTexts(resultsView);
    ASSERT_GE(hits.size(), 2);
    EXPECT_EQ(hits.front(), U("kamen")); // starts with the text: first
    EXPECT_TRUE(hits.contains(U("zaštita krajolika")));
    Type(U("ŠUM"));
    EXPECT_EQ(ResultTexts(resultsView), (QStringList{U("šuma"), U("šumsko područje")}));
    Type(U("šumq"));
    EXPECT_EQ(resultsView->model()->rowCount(), 0);
    QTest::keyClick(searchBox, Qt::Key_Backspace);
    EXPECT_EQ(resultsView->model()->rowCount(), 2);
    item("showID")->trigger();
    EXPECT_EQ(ResultTexts(resultsView).front(), U("šuma : Id. 320"));
}

// Pure red pixels of row `row` of the result list: their leftmost and rightmost x.
std::pair<int, int> RedSpan(QListView* list, int row) {
    const QRect r = list->visualRect(list->model()->index(row, 0));
    const QImage shot = list->viewport()->grab().toImage();
    int first = -1;
    int last = -1;
    for (int x = r.left(); x < std::min(r.right(), shot.width()); ++x) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            if (shot.pixelColor(x, y) == QColor(255, 0, 0)) {
                if (first < 0) {
                    first = x;
                }
                last = x;
            }
        }
    }
    return {first, last};
}

TEST_F(Browser, MatchedPartIsDrawnInPureRed) {
    Open();
    Type(U("ka"));
    const auto [startFirst, startLast] = RedSpan(resultsView, 0); // "kamen"
    ASSERT_GE(startFirst, 0);
    EXPECT_LT(startFirst, 45); // right after the image
    const int row = static_cast<int>(ResultTexts(resultsView).indexOf(U("zaštita krajolika")));
    const auto [laterFirst, laterLast] = RedSpan(resultsView, row);
    ASSERT_GE(laterFirst, 0);
    EXPECT_GT(laterFirst, startFirst + 60); // "ka" at the end of the caption
    EXPECT_LT(laterLast - laterFirst, 30);
    // The red run stays red on a selected row.
    resultsView->setCurrentIndex(resultsView->model()->index(0, 0));
    EXPECT_GE(RedSpan(resultsView, 0).first, 0);
    Type(QString());
    EXPECT_EQ(RedSpan(resultsView, 0).first, -1); // empty search: no red run
}

// The hit rows exactly as drawn: kind images, runs before, in and after the match, a
// selected row. The reference was drawn by the window itself; a change in how the rows are
// drawn shows here. LUMO_UPDATE_REFERENCE_IMAGES=1 rewrites it after an intended change.
TEST_F(Browser, HitRowsDrawnPixelForPixel) {
    Open();
    // "kraj": a run before the match ending in a space, the match, a run after it.
    for (const char* typed : {"ka", "kraj"}) {
        SCOPED_TRACE(typed);
        Type(U(typed));
        ASSERT_GT(resultsView->model()->rowCount(), 0);
        resultsView->setCurrentIndex(resultsView->model()->index(0, 0));
        const QImage shot =
            resultsView->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString reference = dataDir + QStringLiteral("/hits_%1.png").arg(U(typed));
        if (qEnvironmentVariableIsSet("LUMO_UPDATE_REFERENCE_IMAGES")) {
            ASSERT_TRUE(shot.save(reference));
        }
        const QImage expected(reference);
        ASSERT_FALSE(expected.isNull());
        ASSERT_EQ(shot.size(), expected.size());
        EXPECT_TRUE(shot == expected.convertToFormat(QImage::Format_RGB32));
    }
}

TEST_F(Browser, SearchHistoryRules) {
    Open();
    Type(U("šuma"));
    QTest::keyClick(searchBox, Qt::Key_Return);
    QTest::keyClick(searchBox, Qt::Key_Return);
    EXPECT_EQ(searchBox->count(), 2);
    EXPECT_EQ(searchBox->itemText(1), U("šuma"));
    Type(U("ŠUMA"));
    treeView->setFocus(); // leaving the box: equal but for case, nothing added
    Settle();
    EXPECT_EQ(searchBox->count(), 2);
    Type(U("kamen"));
    treeView->setFocus();
    Settle();
    EXPECT_EQ(searchBox->count(), 3);
    EXPECT_EQ(searchBox->currentText(), U("kamen"));
    // Choosing an entry runs the search again.
    searchBox->setCurrentIndex(0);
    EXPECT_EQ(ResultTexts(resultsView), (QStringList{U("šuma")}));
}

TEST_F(Browser, ClickOrEnterOnHitSelectsItsRecord) {
    Open();
    form->locateRecord(320); // another branch is open
    Type(U("predsjedni"));
    ASSERT_EQ(ResultTexts(resultsView),
              (QStringList{U("predsjednički izbori"), U("predsjednik")})); // č before k
    const QRect r = resultsView->visualRect(resultsView->model()->index(0, 0));
    QTest::mouseClick(resultsView->viewport(), Qt::LeftButton, {}, r.center());
    QTreeWidgetItem* item = treeView->currentItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(TEurovocWinForm::referenceOf(item), 240);
    EXPECT_FALSE(treeView->topLevelItem(1)->isExpanded()); // collapsed
    resultsView->setFocus();
    resultsView->setCurrentIndex(resultsView->model()->index(1, 0));
    QTest::keyClick(resultsView, Qt::Key_Return);
    EXPECT_EQ(TEurovocWinForm::referenceOf(treeView->currentItem()), 230);
}

TEST_F(Browser, KeyboardFromStartUpThroughTheHits) {
    Open();
    // Typing right after start-up reaches the search box.
    QWidget* typed = QApplication::focusWidget();
    ASSERT_NE(typed, nullptr);
    EXPECT_TRUE(typed == searchBox || typed == searchBox->lineEdit());
    TypeText(typed, U("predsjedni"));
    ASSERT_EQ(ResultTexts(resultsView), (QStringList{U("predsjednički izbori"), U("predsjednik")}));
    // Tab to the hits: the first is current and Enter takes it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), resultsView);
    EXPECT_EQ(resultsView->currentIndex().row(), 0);
    EXPECT_TRUE(resultsView->selectionModel()->isRowSelected(0, QModelIndex()));
    QTest::keyClick(resultsView, Qt::Key_Return);
    EXPECT_EQ(TEurovocWinForm::referenceOf(treeView->currentItem()), 240);
    // Down goes on to the second hit.
    QTest::keyClick(resultsView, Qt::Key_Down);
    QTest::keyClick(resultsView, Qt::Key_Return);
    EXPECT_EQ(TEurovocWinForm::referenceOf(treeView->currentItem()), 230);
    // Back to the box and down again: from the first hit.
    QTest::keyClick(resultsView, Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    TypeText(QApplication::focusWidget(), U("k"));
    ASSERT_EQ(ResultTexts(resultsView), (QStringList{U("predsjednik")}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(resultsView, Qt::Key_Return);
    EXPECT_EQ(TEurovocWinForm::referenceOf(treeView->currentItem()), 230);
    // A double-click does what Enter does.
    Type(U("predsjedni"));
    treeView->setCurrentItem(nullptr);
    const QRect r = resultsView->visualRect(resultsView->model()->index(0, 0));
    // As the platform delivers it: press, release, double-click, release.
    QWidget* hits = resultsView->viewport();
    QTest::mousePress(hits, Qt::LeftButton, {}, r.center());
    QTest::mouseRelease(hits, Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(hits, Qt::LeftButton, {}, r.center());
    QTest::mouseRelease(hits, Qt::LeftButton, {}, r.center());
    EXPECT_EQ(TEurovocWinForm::referenceOf(treeView->currentItem()), 240);
}

TEST_F(Browser, UFHitSelectsItsRecordOrItsEntry) {
    Open();
    Type(U("zemlja"));
    ASSERT_EQ(resultsView->model()->rowCount(), 1);
    resultsView->setCurrentIndex(resultsView->model()->index(0, 0));
    QTest::keyClick(resultsView, Qt::Key_Return);
    EXPECT_EQ(TEurovocWinForm::referenceOf(treeView->currentItem()), 200);
    item("showUF")->trigger();
    QTest::keyClick(resultsView, Qt::Key_Return);
    EXPECT_EQ(TEurovocWinForm::referenceOf(treeView->currentItem()), 1000200);
}

TEST_F(Browser, OnlyVisibleHitsAreConverted) {
    // A thesaurus of 5000 descriptors under one field.
    const std::string file =
        (std::filesystem::path(work.path().toStdString()) / "big.xml").string();
    {
        std::ofstream out(file);
        out << "<T><RECORD><Tag_900>1</Tag_900><Tag_909>1</Tag_909>"
               "<Tag_250><Tag_250_a>polje</Tag_250_a></Tag_250></RECORD>\n";
        for (int i = 2; i <= 5001; ++i) {
            out << "<RECORD><Tag_900>" << i << "</Tag_900><Tag_901><Tag_901_6>a</Tag_901_6>"
                << "</Tag_901><Tag_909>3</Tag_909><Tag_250><Tag_250_a>pojam " << i
                << "</Tag_250_a></Tag_250><Tag_461><Tag_461_1>1</Tag_461_1></Tag_461></RECORD>\n";
        }
        out << "</T>\n";
    }
    ASSERT_TRUE(OpenFile(QString::fromStdString(file)).isEmpty());
    Settle();
    resultsView->viewport()->repaint(); // what the screen shows next
    EXPECT_EQ(resultsView->model()->rowCount(), 5001);
    const int rowHeight = resultsView->sizeHintForRow(0);
    const int visible = resultsView->viewport()->height() / std::max(1, rowHeight) + 2;
    EXPECT_LE(form->convertedResultRows(), 3 * visible);
    EXPECT_GT(form->convertedResultRows(), 0);
}

TEST_F(Browser, HoverShowsEntryAndHidesLater) {
    Open();
    form->locateRecord(200);
    QTreeWidgetItem* state = treeView->currentItem();
    treeView->setCurrentItem(nullptr);
    HoverItem(state);
    ASSERT_TRUE(hintFrame->isVisible());
    EXPECT_EQ(form->shownHintId(), 200);
    EXPECT_EQ(treeView->currentItem(), state); // hovering selects
    QStringList lines;
    for (TLinkLabel* l : form->hintLineLabels()) {
        lines << l->text();
    }
    EXPECT_EQ(lines,
              (QStringList{U("država"), U("State"), QString(),
                           U("SN: Politička zajednica na određenom području."), U("UF: zemlja"),
                           U("UF: nacija"), U("UF: country"), U("TT: 04 : POLITIKA : Id. 100"),
                           U("MT: 0406 : politički okvir : Id. 110"),
                           U("BT: 0406 : politički okvir : Id. 110"), U("RT: ustav : Id. 220")}));
    const auto& labels = form->hintLineLabels();
    EXPECT_FALSE(labels[0]->isLink());
    EXPECT_TRUE(labels.back()->isLink());
    EXPECT_EQ(labels.back()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(labels.back()->cursor().shape(), Qt::PointingHandCursor);
    // Placed below the item in the upper half, as wide as the rest of the tree.
    const QRect item = treeView->visualItemRect(state);
    const QPoint below = treeView->viewport()->mapTo(form->centralWidget(), item.bottomLeft());
    EXPECT_GE(hintFrame->y(), below.y() - 3);
    EXPECT_LE(hintFrame->y(), below.y() + 3);
    EXPECT_GE(hintFrame->height(), 50);
    EXPECT_LE(hintFrame->height(), 300);

    // Onto the white space right of the text: hidden 1500 ms later, not at once.
    QTest::mouseMove(treeView->viewport(),
                     QPoint(treeView->viewport()->width() - 2, item.center().y()));
    Settle();
    EXPECT_TRUE(hintFrame->isVisible());
    EXPECT_TRUE(Timer->isActive());
    EXPECT_EQ(form->hintDelay(), std::chrono::milliseconds(1500));
    ASSERT_TRUE(Timer->fire());
    EXPECT_FALSE(hintFrame->isVisible());
    EXPECT_EQ(form->shownHintId(), -1);
}

TEST_F(Browser, PointerInHintKeepsItAndLinkClickSelects) {
    Open();
    form->locateRecord(200);
    QTreeWidgetItem* state = treeView->currentItem();
    HoverItem(state);
    ASSERT_TRUE(hintFrame->isVisible());
    TLinkLabel* link = form->hintLineLabels().back();
    // Into the hint: the pointer enters it, no hide is scheduled.
    QTest::mouseMove(link, QPoint(5, link->height() / 2));
    Settle();
    EXPECT_FALSE(Timer->isActive());
    EXPECT_FALSE(Timer->fire());
    EXPECT_TRUE(hintFrame->isVisible());
    EXPECT_TRUE(link->font().underline());
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, link->height() / 2));
    EXPECT_EQ(TEurovocWinForm::referenceOf(treeView->currentItem()), 220);
    // A plain line does nothing.
    TLinkLabel* plain = form->hintLineLabels().front();
    QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(TEurovocWinForm::referenceOf(treeView->currentItem()), 220);
}

TEST_F(Browser, HintHeightWidthAndPlacement) {
    Open();
    form->locateRecord(330); // fifteen scope notes: more than the hint may take
    HoverItem(treeView->currentItem());
    ASSERT_TRUE(hintFrame->isVisible());
    EXPECT_EQ(hintFrame->height(), 300);

    // Narrow tree: the hint starts further left to stay 150 wide.
    form->resize(300, 630);
    Settle();
    QTreeWidgetItem* top = treeView->topLevelItem(0);
    const QRect r = treeView->visualItemRect(top);
    QTest::mouseMove(treeView->viewport(), QPoint(r.left() + 120, r.center().y()));
    Settle();
    ASSERT_TRUE(hintFrame->isVisible());
    EXPECT_EQ(form->shownHintId(), 100);
    EXPECT_EQ(hintFrame->width(), 150);

    // Low window: an item in the lower half gets its hint above it.
    form->resize(913, 300);
    Settle();
    form->locateRecord(240);
    form->locateRecord(360);
    QTreeWidgetItem* low = treeView->currentItem();
    const QRect lr = treeView->visualItemRect(low);
    ASSERT_GT(lr.center().y(), form->frameGeometry().height() / 2);
    HoverItem(low);
    ASSERT_TRUE(hintFrame->isVisible());
    const QPoint itemTop = treeView->viewport()->mapTo(form->centralWidget(), lr.topLeft());
    EXPECT_LE(hintFrame->geometry().bottom(), itemTop.y() + 2);
}

TEST_F(Browser, LongHintWrapsBesideItsScrollBar) {
    Open();
    form->resize(600, 630); // a narrow hint: the scope notes wrap
    Settle();
    form->locateRecord(330);
    HoverItem(treeView->currentItem());
    ASSERT_TRUE(hintFrame->isVisible());
    ASSERT_EQ(hintFrame->height(), 300);
    auto* scroll = Part<QScrollArea>(*form, "hintScroll");
    Settle();
    ASSERT_TRUE(scroll->verticalScrollBar()->isVisible());
    const int visible = scroll->viewport()->width();
    int wrapped = 0;
    for (TLinkLabel* label : form->hintLineLabels()) {
        SCOPED_TRACE(label->text().toStdString());
        // Every line lies beside the scroll bar, and its text has room in it.
        EXPECT_LE(label->geometry().right(), visible - 1);
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        if (label->height() > label->fontMetrics().height() + 2) {
            ++wrapped;
        }
    }
    EXPECT_GT(wrapped, 0);
}

// Shows the hint of the first hit by resting the pointer on its image.
void HoverHitImage(QListView* list) {
    const QRect row = list->visualRect(list->model()->index(0, 0));
    QTest::mouseMove(list->viewport(), QPoint(row.left() + 8, row.center().y()));
    Settle();
}

TEST_F(Browser, HintGoesWhenThePointerLeavesTheWindowOrTheWindowItsFocus) {
    Open();
    Type(U("kamen"));
    HoverHitImage(resultsView);
    ASSERT_TRUE(hintFrame->isVisible());
    // The pointer leaves the window from the hit: the platform says so to the window.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form->windowHandle(), &leave);
    Settle();
    EXPECT_FALSE(hintFrame->isVisible());
    EXPECT_EQ(form->shownHintId(), -1);

    // Another window takes the focus.
    HoverItem(treeView->topLevelItem(0), 15);
    ASSERT_TRUE(hintFrame->isVisible());
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(hintFrame->isVisible());
}

TEST_F(Browser, HintGoesWhenThePointerMovesFromItIntoTheSearchBox) {
    Open();
    HoverItem(treeView->topLevelItem(0), 11);
    ASSERT_TRUE(hintFrame->isVisible());
    TLinkLabel* line = form->hintLineLabels().front();
    QTest::mouseMove(line, QPoint(5, line->height() / 2));
    Settle();
    ASSERT_FALSE(Timer->isActive());
    QTest::mouseMove(searchBox, searchBox->rect().center());
    Settle();
    ASSERT_TRUE(Timer->fire());
    EXPECT_FALSE(hintFrame->isVisible());
}

TEST_F(Browser, UFEntriesGetNoHintInTreeButTheirHitDoes) {
    Open();
    item("showUF")->trigger();
    form->locateRecord(2000200);
    QTreeWidgetItem* entry = treeView->currentItem();
    ASSERT_NE(entry, nullptr);
    HoverItem(entry);
    EXPECT_FALSE(hintFrame->isVisible());
    EXPECT_EQ(form->shownHintId(), 2000200);

    Type(U("nacija"));
    ASSERT_EQ(resultsView->model()->rowCount(), 1);
    const QRect row = resultsView->visualRect(resultsView->model()->index(0, 0));
    // Below the only hit: no record under the pointer, which forgets the last one.
    QTest::mouseMove(resultsView->viewport(), QPoint(row.left() + 8, row.bottom() + 40));
    Settle();
    EXPECT_EQ(form->shownHintId(), -1);
    QTest::mouseMove(resultsView->viewport(), QPoint(row.left() + 60, row.center().y()));
    Settle();
    EXPECT_FALSE(hintFrame->isVisible()); // on the text, not the image
    QTest::mouseMove(resultsView->viewport(), QPoint(row.left() + 8, row.center().y()));
    Settle();
    ASSERT_TRUE(hintFrame->isVisible());
    EXPECT_EQ(form->shownHintId(), 2000200);
    EXPECT_EQ(form->hintLineLabels().front()->text(), U("država"));
    // It covers the tree from 40 pixels right of its left edge.
    const QPoint treeLeft = treeView->viewport()->mapTo(form->centralWidget(), QPoint(0, 0));
    EXPECT_EQ(hintFrame->x(), treeLeft.x() + 40);
}

// Opens the find dialog, types `keys` into a cleared Id field and confirms with Enter.
// Returns what the field showed and the message box text, if one came up.
std::pair<QString, QString> FindById(QAction* findItem, const QString& keys,
                                     QString* shownAtStart = nullptr) {
    QString field;
    NextDialog<TEurovocWinFindForm>([&](TEurovocWinFindForm& dialog) {
        EXPECT_EQ(dialog.windowTitle(), U("Pronadji Id"));
        auto* edit = Part<QLineEdit>(dialog, "IdEdit");
        ASSERT_NE(edit, nullptr);
        if (shownAtStart) {
            *shownAtStart = edit->text();
        }
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        TypeText(edit, keys);
        field = edit->text();
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible()); // Enter pressed the default button
    });
    const QString message = MessageOf([&] { findItem->trigger(); });
    EXPECT_EQ(TModalDialog::pendingActions(), 0) << "no find dialog was opened";
    return {field, message};
}

TEST_F(Browser, FindByIdFiltersInputAndLocates) {
    Open();
    const auto [field, message] = FindById(item("PronadjiId"), U("2a4-x0"));
    EXPECT_EQ(field, U("240"));
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    EXPECT_EQ(TEurovocWinForm::referenceOf(treeView->currentItem()), 240);
    EXPECT_EQ(form->lastConfirmedId(), 240);
    QString shown;
    const auto missing = FindById(item("PronadjiId"), U("999"), &shown);
    EXPECT_EQ(shown, U("240")); // the Id confirmed last
    EXPECT_EQ(missing.second, U("Greška|Zapis sa Id=999 ne postoji."));
    EXPECT_EQ(FindById(item("PronadjiId"), U("0")).second, U("Greška|Zapis sa Id=0 ne postoji."));
    EXPECT_EQ(FindById(item("PronadjiId"), QString()).second,
              U("Greška|Zapis sa Id=0 ne postoji."));
    // A UF reference beyond the record's entries names nothing.
    item("showUF")->trigger();
    EXPECT_EQ(FindById(item("PronadjiId"), U("9000200")).second,
              U("Greška|Zapis sa Id=9000200 ne postoji."));
}

TEST_F(Browser, FindByIdSuppressesTheHintUnderThePointer) {
    Open();
    QTreeWidgetItem* top = treeView->topLevelItem(0);
    HoverItem(top);
    ASSERT_EQ(form->shownHintId(), 100);
    const auto result = FindById(item("PronadjiId"), U("320"));
    EXPECT_TRUE(result.second.isEmpty());
    EXPECT_EQ(form->suppressedHintId(), 100);
    EXPECT_EQ(TEurovocWinForm::referenceOf(treeView->currentItem()), 320);
}

TEST_F(Browser, FindByIdShowsTheLastIdSelectedSoTypingReplacesIt) {
    Open();
    ASSERT_TRUE(FindById(item("PronadjiId"), U("240")).second.isEmpty());
    QString selected;
    QString field;
    NextDialog<TEurovocWinFindForm>([&](TEurovocWinFindForm& dialog) {
        auto* edit = Part<QLineEdit>(dialog, "IdEdit");
        ASSERT_NE(edit, nullptr);
        ASSERT_EQ(dialog.focusWidget(), edit);
        selected = edit->selectedText();
        // The user types the new Id straight away.
        TypeText(dialog.focusWidget(), U("320"));
        field = edit->text();
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    });
    const QString message = MessageOf([&] { item("PronadjiId")->trigger(); });
    EXPECT_EQ(selected, U("240"));
    EXPECT_EQ(field, U("320"));
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    EXPECT_EQ(TEurovocWinForm::referenceOf(treeView->currentItem()), 320);
}

TEST_F(Browser, HintGoesWhenAnotherRecordIsLocated) {
    Open();
    HoverItem(treeView->topLevelItem(0), 13);
    ASSERT_TRUE(hintFrame->isVisible());
    ASSERT_TRUE(FindById(item("PronadjiId"), U("320")).second.isEmpty());
    EXPECT_FALSE(hintFrame->isVisible());
    // A link of a hint leads to its record, and the hint goes.
    form->locateRecord(200);
    HoverItem(treeView->currentItem());
    ASSERT_TRUE(hintFrame->isVisible());
    ClickLastHintLink();
    EXPECT_EQ(TEurovocWinForm::referenceOf(treeView->currentItem()), 220);
    EXPECT_FALSE(hintFrame->isVisible());
}

// A link of the hint leads to its record without taking the keyboard: typing still goes to
// the search box, and its text is not put into the history as on leaving the box.
TEST_F(Browser, HintLinkClickLeavesTheFocusInTheSearchBox) {
    Open();
    Type(U("kamen"));
    QWidget* typing = QApplication::focusWidget();
    ASSERT_TRUE(typing == searchBox || typing == searchBox->lineEdit());
    const int history = searchBox->count();
    form->locateRecord(200);
    HoverItem(treeView->currentItem());
    ASSERT_TRUE(hintFrame->isVisible());
    ClickLastHintLink();
    Settle();
    EXPECT_EQ(TEurovocWinForm::referenceOf(treeView->currentItem()), 220);
    EXPECT_FALSE(hintFrame->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), typing);
    EXPECT_EQ(searchBox->count(), history);
    TypeText(QApplication::focusWidget(), U("n"));
    EXPECT_EQ(searchBox->currentText(), U("kamenn"));
    // A click on the hint's scroll bar takes none either.
    form->locateRecord(330); // more lines than the hint shows
    HoverItem(treeView->currentItem());
    ASSERT_TRUE(hintFrame->isVisible());
    for (QWidget* part : hintFrame->findChildren<QWidget*>()) {
        EXPECT_EQ(part->focusPolicy(), Qt::NoFocus) << part->metaObject()->className();
    }
}

TEST(FindForm, ReadsIdsLikeTheDialog) {
    struct Row {
        const char* text;
        int32_t id;
    };
    for (const Row& r : {Row{"123", 123}, Row{"", 0}, Row{"12x3", 12}, Row{"-7", -7}, Row{"+8", 8},
                         Row{"99999999999", 2147483647}, Row{"-99999999999", -2147483647 - 1},
                         Row{"-", 0}, Row{"0042", 42}}) {
        EXPECT_EQ(TEurovocWinFindForm::ReadId(QString::fromLatin1(r.text)), r.id) << r.text;
    }
}

TEST_F(Browser, FailedOpeningKeepsTheOpenThesaurus) {
    Open();
    form->locateRecord(200);
    HoverItem(treeView->currentItem());
    const QString message = OpenFile(dataDir + QStringLiteral("/broken.xrf"));
    EXPECT_TRUE(message.startsWith(U("Greška|Baza \""))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(U("broken.xrf\" se ne može otvoriti."))) << message.toStdString();
    EXPECT_FALSE(progressBar->isVisible());
    // Tree, hits and hint still belong to the open thesaurus and still work.
    EXPECT_EQ(treeView->topLevelItemCount(), 3);
    EXPECT_EQ(resultsView->model()->rowCount(), 18);
    Type(U("kamen"));
    EXPECT_EQ(ResultTexts(resultsView), (QStringList{U("kamen")}));
    HoverItem(treeView->topLevelItem(1));
    EXPECT_EQ(form->shownHintId(), 300);
}

TEST_F(Browser, FailedOpeningSaysWhyInCroatian) {
    ShownMessages();
    TMessageBox::setNextAnswer(QMessageBox::Ok);
    TFileDialog::setNextFileName(
        QFileInfo(dataDir + QStringLiteral("/broken.xrf")).absoluteFilePath());
    item("otvoriBazu")->trigger();
    const std::vector<TMessageBox::Shown> shown = TMessageBox::takeShown();
    ASSERT_EQ(shown.size(), 1u);
    // broken.xrf has no master file beside it.
    EXPECT_EQ(shown.front().informativeText,
              U("Baza tezaurusa se ne može pročitati. Datoteka ne postoji."));
}

TEST_F(Browser, FailedOpeningOfTheFirstDatabaseLeavesItEmpty) {
    const QString message = OpenFile(dataDir + QStringLiteral("/broken.xrf"));
    EXPECT_TRUE(message.startsWith(U("Greška|Baza \"")));
    EXPECT_EQ(treeView->topLevelItemCount(), 0);
    EXPECT_EQ(resultsView->model()->rowCount(), 0);
    Type(U("a"));
    EXPECT_EQ(resultsView->model()->rowCount(), 0);
}

// A damaged file opened from the menu shows what could be read, and says what was not.
TEST_F(Browser, DamagedFileIsOpenedAndSaidToBe) {
    QFile whole(fixture);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray xml = whole.readAll();
    const QString cut = work.filePath(QStringLiteral("cut.xml"));
    {
        std::ofstream out(cut.toStdString(), std::ios::binary);
        const QByteArray head = xml.left(xml.indexOf("<Tag_900>200<"));
        out.write(head.constData(), head.size());
    }
    ShownMessages();
    TMessageBox::setNextAnswer(QMessageBox::Ok);
    TFileDialog::setNextFileName(cut);
    item("otvoriBazu")->trigger();
    const std::vector<TMessageBox::Shown> shown = TMessageBox::takeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, U("Upozorenje"));
    EXPECT_EQ(shown[0].text, U("Baza \"") + cut + U("\" je oštećena ili nepotpuna."));
    EXPECT_EQ(shown[0].informativeText,
              U("Broj pročitanih zapisa: 2. Zapisi iza oštećenja i oštećeni zapisi nisu učitani."));
    EXPECT_EQ(form->model()->RecordCount(), 2);
    EXPECT_EQ(treeView->topLevelItemCount(), 1);

    // A sound file says nothing.
    EXPECT_TRUE(OpenFile(fixture).isEmpty());
}

// The default database read only in part: the start-up stays quiet, and once the windows
// are up the user is told.
TEST(BrowserStartup, DamagedDefaultDatabaseIsSaidOnceTheWindowIsUp) {
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work.path());
    CISISWriter writer;
    for (const char* id : {"1", "2", "3"}) {
        CISISWriter::CRecord record;
        record.fields = {{900, id}, {250, "^aPOJAM"}};
        writer.AddRecord(record);
    }
    writer.Write(work.filePath(QStringLiteral("ths.mst")).toStdString(),
                 work.filePath(QStringLiteral("ths.xrf")).toStdString());
    QFile xrf(work.filePath(QStringLiteral("ths.xrf")));
    ASSERT_TRUE(xrf.open(QIODevice::ReadWrite));
    ASSERT_TRUE(xrf.seek(12)); // the pointer of MFN 3, to a block past the master file's end
    const char pointer[4] = {0, static_cast<char>(0x90), 1, 0};
    ASSERT_EQ(xrf.write(pointer, 4), 4);
    xrf.close();

    ShownMessages();
    TMessageBox::setNextAnswer(QMessageBox::Ok);
    auto form = std::make_unique<TEurovocWinForm>();
    EXPECT_TRUE(ShownMessages().isEmpty());
    EXPECT_EQ(form->model()->RecordCount(), 2);
    EXPECT_EQ(TTimer::runSingleShots(), 1); // not before the window shows
    EXPECT_TRUE(ShownMessages().isEmpty());
    form->show();
    EXPECT_EQ(TTimer::runSingleShots(), 1);
    const std::vector<TMessageBox::Shown> shown = TMessageBox::takeShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, U("Baza \"ths.xrf\" je oštećena ili nepotpuna."));
    EXPECT_TRUE(shown[0].informativeText.startsWith(U("Broj pročitanih zapisa: 2.")));
    TMessageBox::discardAnswers();
    form.reset();
    QDir::setCurrent(previous);
}

// The picture of the browser for the README: the search's hits listed, the located record
// selected, and its hint drawn over the tree.
TEST_F(Browser, Screenshot) {
    const QString real = QStringLiteral(LUMO_SHARED_DATA_DIR "/eurovoc/eurovoc.xml.gz");
    const bool haveReal = QFileInfo::exists(real);
    ASSERT_TRUE(OpenFile(haveReal ? real : fixture).isEmpty());
    form->resize(913, 630);
    Settle();
    Type(haveReal ? U("okoliš") : U("ka"));
    const int32_t located = haveReal ? 5211 : 240;
    form->locateRecord(located);
    QTreeWidgetItem* item = treeView->currentItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(TEurovocWinForm::referenceOf(item), located);
    HoverItem(item);
    Settle();
    ASSERT_TRUE(hintFrame->isVisible());
    EXPECT_EQ(form->shownHintId(), located);
    EXPECT_GT(resultsView->model()->rowCount(), 0);

    const QImage picture = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = picture.devicePixelRatio();
    EXPECT_EQ(picture.size(), form->size() * ratio);
    const QRect hint(hintFrame->mapTo(form.get(), QPoint(0, 0)) * ratio, hintFrame->size() * ratio);
    EXPECT_EQ(picture.copy(hint),
              hintFrame->grab().toImage().convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(picture.save(QStringLiteral(LUMO_BINARY_DIR "/browser.png")));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TTimer::setDriven(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
