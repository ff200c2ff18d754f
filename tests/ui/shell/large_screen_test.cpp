// The windows on a large-scale display: a 1600x900 screen at a scale factor of 2, so 800x450
// for the windows. None is larger than the screen, and what a user works with lies on it.
#include "morphology/LexiconBuilder.h"
#include "morphology/LexiconLoad.h"
#include "ui/browser/EurovocWin.h"
#include "ui/browser/EurovocWinFind.h"
#include "ui/indexing/SuggestionsForm.h"
#include "ui/shell/AboutLumo.h"
#include "ui/shell/Document.h"
#include "ui/shell/InsertPojavnica.h"
#include "ui/shell/Startup.h"

#include "tests/ui/UiTestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

namespace {

// In device-independent pixels, the unit widget geometry uses too, so the two can be compared
// directly.
QRect Available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// What of `window` is not on the screen; empty when all of it is.
std::string OffScreen(QWidget& window) {
    std::string what;
    const QRect available = Available();
    // The frame counts as well, so a title bar or border past the edge is reported. A window of
    // 820x460 at the origin would add "window 820x460+0+0; ".
    const QRect outer = window.frameGeometry();
    if (!available.contains(outer)) {
        what += "window " + std::to_string(outer.width()) + "x" + std::to_string(outer.height()) +
                "+" + std::to_string(outer.x()) + "+" + std::to_string(outer.y()) + "; ";
    }
    for (QWidget* part : window.findChildren<QWidget*>()) {
        // Parts the user operates; labels, panels and other passive widgets may be cut off without
        // being reported.
        const bool worked = qobject_cast<QAbstractButton*>(part) ||
                            qobject_cast<QScrollBar*>(part) || qobject_cast<QMenuBar*>(part) ||
                            qobject_cast<QComboBox*>(part) || qobject_cast<QLineEdit*>(part);
        // isVisibleTo leaves out parts that are hidden within the window. findChildren also
        // descends into dialogs parented to this window; those have a window() of their own and
        // their position says nothing about this one.
        if (!worked || !part->isVisibleTo(&window) || part->window() != &window) {
            continue;
        }
        // Parts inside a list scroll with it.
        bool scrolled = false;
        // Looks at every ancestor below the window, as an editor may sit several levels inside a
        // view. The view's own scroll bars descend from it too and are passed over as well.
        for (QWidget* up = part->parentWidget(); up && up != &window; up = up->parentWidget()) {
            scrolled = scrolled || qobject_cast<QAbstractItemView*>(up);
        }
        const QRect onScreen(part->mapToGlobal(QPoint(0, 0)), part->size());
        if (!scrolled && !available.contains(onScreen)) {
            what += part->metaObject()->className() + std::string(" ") +
                    part->objectName().toStdString() + "; ";
        }
    }
    return what;
}

class LargeScreen : public ::testing::Test {
protected:
    // The lexicon is written into the temporary folder, and that folder made the current one,
    // before the windows are created. The waits at the end matter because the tests read geometry,
    // which may still change until the windows are exposed and laid out.
    void SetUp() override {
        ASSERT_TRUE(work.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        BuildLexicon(
            LUMO_TEST_DATA_DIR "/ui/shell/data/lexicon.tsv",
            work.filePath(QStringLiteral("vjesnik-ucenje.kelda-2.0-1-ea.bin.gz")).toStdString(),
            {});
        windows.emplace(CreateLumoWindows([](const ProgressFunction& progress) {
            return std::make_unique<TDocumentForm>(nullptr, progress);
        }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(windows->mainForm.get()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(windows->browser.get()));
        Settle();
    }
    void TearDown() override {
        // The windows go first, while the folder is still current. `work` deletes the folder in
        // its destructor, after TearDown, when the process has already left it.
        windows.reset();
        QDir::setCurrent(previous);
    }

    QTemporaryDir work;
    QString previous;
    // Optional so that the windows can be created in SetUp and destroyed in TearDown rather than
    // with the fixture; reset does nothing if SetUp stopped before creating them.
    std::optional<LumoWindows> windows;
};

} // namespace

// Guards the premise of the other tests: 1600/2 by 900/2 gives 800x450. If the platform ignored
// the configuration or the scale, their results would mean nothing.
TEST_F(LargeScreen, TheScreenIsLargeScale) {
    EXPECT_EQ(qApp->devicePixelRatio(), 2.0);
    EXPECT_EQ(Available().size(), QSize(800, 450));
}

TEST_F(LargeScreen, EveryWindowLiesOnTheScreen) {
    EXPECT_EQ(OffScreen(*windows->mainForm), "");
    EXPECT_EQ(OffScreen(*windows->browser), "");
    EXPECT_FALSE(windows->mainForm->frameGeometry().intersects(windows->browser->frameGeometry()));

    Part<QAction>(*windows->mainForm, "PrijedloziDeskriptora1")->trigger();
    QWidget* suggestions = nullptr;
    // The suggestions window is looked up among the top-level widgets by type, and must be
    // visible, since a hidden one would not show that the action opened it.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<TSuggestionsForm*>(w) && w->isVisible()) {
            suggestions = w;
        }
    }
    ASSERT_NE(suggestions, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(suggestions));
    EXPECT_EQ(OffScreen(*suggestions), "");

    // The form is given this variable's address, so it is declared first and outlives the form.
    int32_t id = 0;
    TEurovocWinFindForm find(windows->browser.get(), &id);
    TInsertPojavnicaForm wordSearch(windows->mainForm.get());
    QWidget* dialogs[] = {windows->about.get(), &wordSearch, &find,
                          Part<QFileDialog>(*windows->mainForm, "OpenDialog1"),
                          Part<QFileDialog>(*windows->browser, "openDatabaseDialog")};
    for (QWidget* dialog : dialogs) {
        // show rather than exec, so control stays here and no modal loop has to be ended. Each
        // dialog is hidden again before the next one is measured.
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_EQ(OffScreen(*dialog), "") << dialog->objectName().toStdString();
        dialog->hide();
    }
}

TEST_F(LargeScreen, TheTextKeepsAReadableShareBesideTheWordLists) {
    const QWidget* text = Part<QWidget>(*windows->mainForm, "RichEdit1");
    const QWidget* forms = Part<QWidget>(*windows->mainForm, "StringGrid1");
    const QWidget* lemmas = Part<QWidget>(*windows->mainForm, "StringGrid2");
    // Makes sure the window is narrow enough for the test to bite: at their own widths the lists
    // take 159 + 163 = 322, which would leave the text less than 178 of under 500.
    ASSERT_LT(windows->mainForm->width(), 500);
    EXPECT_GE(text->width(), forms->width() + lemmas->width());
    EXPECT_GE(forms->width(), 20);
    EXPECT_GE(lemmas->width(), 20);
    // Both lists keep their proportion to one another.
    EXPECT_NEAR(double(forms->width()) / lemmas->width(), 159.0 / 163.0, 0.05);
    // Where there is room again, the lists have their own widths.
    windows->mainForm->resize(790, windows->mainForm->height());
    Settle();
    EXPECT_EQ(forms->width(), 159);
    EXPECT_EQ(lemmas->width(), 163);
    // Widths the user drags the lists to are theirs from then on.
    QWidget* handle = Part<QWidget>(*windows->mainForm, "Splitter2");
    // Dragging the handle 30 to the left widens the right list and narrows the left one, to about
    // 193 and 129. The limits below, 192 and 130, allow one pixel of rounding.
    const QPoint grip(1, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip - QPoint(30, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(30, 0));
    const int draggedForms = forms->width();
    const int dragged = lemmas->width();
    ASSERT_GE(dragged, 163 + 29);
    ASSERT_LE(draggedForms, 159 - 29);
    // Ten narrower than before: the lists must neither give up any of that nor fall back to 159
    // and 163.
    windows->mainForm->resize(780, windows->mainForm->height());
    Settle();
    EXPECT_EQ(forms->width(), draggedForms);
    EXPECT_EQ(lemmas->width(), dragged);
}

int main(int argc, char** argv) {
    // A screen of 1600x900 pixels at twice the scale, for this process alone.
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() /
        ("lumo-large-screen-" + std::to_string(std::random_device()()) + ".json");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Qt reads it. The dpr stays 1 here, as the factor of 2 comes from QT_SCALE_FACTOR
    // below.
    std::ofstream(config) << R"({"screens": [{"name": "large", "x": 0, "y": 0, "width": 1600,)"
                          << R"( "height": 900, "logicalDpi": 96, "logicalBaseDpi": 96,)"
                          << R"( "dpr": 1}]})";
    // Both variables are read while QApplication is constructed, so they must be set before it.
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.string().c_str());
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    // The platform plugin has read the file by now, so it need not stay behind in the temporary
    // folder.
    std::filesystem::remove(config);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
