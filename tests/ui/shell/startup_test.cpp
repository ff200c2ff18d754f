// Start-up: the windows in their order, the splash on the way, and the failure message.
#include "morphology/LexiconBuilder.h"
#include "morphology/LexiconLoad.h"
#include "ui/browser/EurovocWin.h"
#include "ui/platform/StartupProgress.h"
#include "ui/shell/AboutLumo.h"
#include "ui/shell/Document.h"
#include "ui/shell/SplashForm.h"
#include "ui/shell/Startup.h"

#include "tests/ui/UiTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Top-level widgets are listed whether visible or hidden, so a null result means that the splash
// has been destroyed, or not yet made, and not merely that it was closed.
TSplashScreen* Splash() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* s = qobject_cast<TSplashScreen*>(w)) {
            return s;
        }
    }
    return nullptr;
}

// Tells of every window shown while it exists.
class ShowWatch : public QObject {
public:
    explicit ShowWatch(std::function<void(QWidget*)> onShown) : seen(std::move(onShown)) {
        // Installed on the application, the filter sees an event before its receiver does, so the
        // callback runs while the window is still being shown.
        qApp->installEventFilter(this);
    }
    ~ShowWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Objects other than widgets pass through an application-wide filter too; isWidgetType()
        // is what makes the cast below valid.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            seen(static_cast<QWidget*>(watched));
        }
        // Returning true would swallow the event and the window would miss its own show handling.
        return false;
    }

private:
    std::function<void(QWidget*)> seen;
};

class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs outside
        // its own folder.
        ASSERT_TRUE(work.isValid());
        previous = QDir::currentPath();
        QDir::setCurrent(work.path()); // no ths.xrf here
    }
    // The current directory belongs to the whole process. It is put back before the fixture's
    // members are destroyed, so work does not delete the folder the process is standing in.
    void TearDown() override { QDir::setCurrent(previous); }
    QTemporaryDir work;
    QString previous;
};

} // namespace

TEST_F(Startup, WindowsComeUpInOrderWithTheSplashMeanwhile) {
    int splashAtMainForm = -1;
    bool splashVisible = false;
    // The factory runs while the splash is still up, so the bar has to be read inside it; by the
    // time CreateLumoWindows returns the splash is gone.
    LumoWindows windows = CreateLumoWindows([&](const ProgressFunction& progress) {
        TSplashScreen* splash = Splash();
        splashVisible = splash && splash->isVisible();
        for (int i = 0; i < 23; ++i) {
            progress(); // the lexicon's steps
        }
        // Without a splash this stays -1, which fails the comparison with 59 below instead of
        // dereferencing null.
        splashAtMainForm = splash ? Part<QProgressBar>(*splash, "progressBar")->value() : -1;
        return std::make_unique<QMainWindow>();
    });
    EXPECT_TRUE(splashVisible);
    EXPECT_EQ(splashAtMainForm, 59);
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Lumo"));
    EXPECT_EQ(Splash(), nullptr); // closed and freed
    ASSERT_TRUE(windows.mainForm && windows.browser && windows.about);
    EXPECT_TRUE(windows.mainForm->isVisible());
    EXPECT_TRUE(windows.browser->isVisible());
    EXPECT_FALSE(windows.about->isVisible());
    // No default database: the browser starts empty.
    EXPECT_EQ(Part<QTreeWidget>(*windows.browser, "treeView")->topLevelItemCount(), 0);
    StartupStep(); // nothing left to reach
}

// The lexicon loads on its own thread beside the browser, but the splash's profile expects
// its steps first: the browser's wait until they have been passed on, and none is lost.
TEST_F(Startup, LexiconStepsReachTheSplashFirst) {
    // Written before CreateLumoWindows, because the factory below starts the load without giving a
    // path; the fixture's folder is the current directory.
    BuildLexicon(
        LUMO_TEST_DATA_DIR "/ui/shell/data/lexicon.tsv",
        work.filePath(QStringLiteral("vjesnik-ucenje.kelda-2.0-1-ea.bin.gz")).toStdString(), {});
    std::vector<int> splashStepsAtLexiconStep;
    int splashStepsAtBrowserShown = -1;
    // The step count is taken at the moment the browser is shown. The check for a splash keeps a
    // later show from overwriting it.
    ShowWatch watch([&](QWidget* shown) {
        if (qobject_cast<TEurovocWinForm*>(shown) && Splash()) {
            splashStepsAtBrowserShown = Splash()->steps();
        }
    });
    LumoWindows windows = CreateLumoWindows([&](const ProgressFunction& progress) {
        // Notes the splash's count before passing the step on, so the first entry is 0, the second
        // 1 and so on. progress is captured by copy, so the wrapper does not depend on the
        // factory's parameter staying alive.
        const ProgressFunction counted = [&splashStepsAtLexiconStep, progress] {
            splashStepsAtLexiconStep.push_back(Splash() ? Splash()->steps() : -1);
            progress();
        };
        return std::make_unique<TDocumentForm>(nullptr, counted, TDocumentForm::startLexiconLoad());
    });
    // With no entries the loop below would pass without checking anything.
    ASSERT_FALSE(splashStepsAtLexiconStep.empty());
    for (std::size_t i = 0; i < splashStepsAtLexiconStep.size(); ++i) {
        // A step from elsewhere would shift the rest: one slipping in after the third lexicon step
        // would give 0, 1, 2, 4.
        EXPECT_EQ(splashStepsAtLexiconStep[i], static_cast<int>(i));
    }
    // Then the hint frame's and the browser's own (no database to open here).
    EXPECT_EQ(splashStepsAtBrowserShown, static_cast<int>(splashStepsAtLexiconStep.size()) + 2);
}

TEST_F(Startup, WindowsSideBySideWithinTheScreen) {
    LumoWindows windows =
        CreateLumoWindows([](const ProgressFunction&) { return std::make_unique<QMainWindow>(); });
    ASSERT_TRUE(windows.mainForm && windows.browser);
    const QRect available = windows.mainForm->screen()->availableGeometry();
    const QRect main = windows.mainForm->frameGeometry();
    const QRect browser = windows.browser->frameGeometry();
    EXPECT_TRUE(available.contains(main)) << main.x() << "," << main.width();
    EXPECT_TRUE(available.contains(browser)) << browser.x() << "," << browser.width();
    EXPECT_FALSE(main.intersects(browser));
    // QRect::right() is the last column inside the rectangle, left + width - 1. A window at 0 that
    // is 838 wide ends at 837, and its neighbour starts at 838.
    EXPECT_EQ(browser.left(), main.right() + 1);
}

TEST(SideBySide, DesignedSizesWhereTheyFitSharedWhereNot) {
    struct Row {
        QRect available;
        QRect left;
        QRect right;
    };
    // In the last row the widths 838 + 913 = 1751 exceed 1000: 838 * 1000 / 1751 gives 478, and
    // the right window takes the remaining 522. The second row shows that the screen's own offset
    // is added: 100 + 838 = 938.
    const Row rows[] = {
        {QRect(0, 0, 1920, 1040), QRect(0, 0, 838, 647), QRect(838, 0, 913, 630)},
        {QRect(100, 30, 1920, 1040), QRect(100, 30, 838, 647), QRect(938, 30, 913, 630)},
        // Too narrow and too low for both: widths in their proportion, heights cut.
        {QRect(0, 0, 1000, 600), QRect(0, 0, 478, 600), QRect(478, 0, 522, 600)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.available.width());
        QWidget left;
        QWidget right;
        // These windows are never shown and so have no frame, which lets geometry() be compared
        // directly.
        left.resize(838, 647);
        right.resize(913, 630);
        PlaceSideBySide(left, right, row.available);
        EXPECT_EQ(left.geometry(), row.left);
        EXPECT_EQ(right.geometry(), row.right);
    }
}

// A window manager may frame a window only after it is shown: once the frames are known the
// windows are placed again, side by side within the screen; once the user has resized one,
// they are left where they are.
TEST(SideBySide, PlacedAgainOnceTheFramesAreKnown) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget left(nullptr, Qt::FramelessWindowHint);
    QWidget right(nullptr, Qt::FramelessWindowHint);
    // Together the two widths fill the available area exactly, the right one taking the odd pixel,
    // so a frame added later cannot fit unless the windows are placed and sized again.
    left.resize(available.width() / 2, available.height());
    right.resize(available.width() - left.width(), available.height());
    left.show();
    right.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&left) && QTest::qWaitForWindowExposed(&right));
    PlaceSideBySideOnceFramed(left, right, available);
    // The frames arrive: the platform's windows made anew with a frame.
    const auto reframe = [](QWidget* w, Qt::WindowFlags flags) {
        // Destroying the native window makes show() create a new one with the new flags.
        // setWindowFlags() leaves a widget hidden, so the explicit show() is needed.
        w->hide();
        w->windowHandle()->destroy();
        w->setWindowFlags(flags);
        w->show();
    };
    for (QWidget* w : {&left, &right}) {
        reframe(w, Qt::Window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    Settle();
    // Where the platform draws no frame both sizes are equal and the checks below would prove
    // nothing, so the test stops here.
    ASSERT_NE(left.frameGeometry().size(), left.size()) << "no frame to test with";
    EXPECT_TRUE(available.contains(left.frameGeometry()));
    EXPECT_TRUE(available.contains(right.frameGeometry()));
    EXPECT_EQ(right.frameGeometry().left(), left.frameGeometry().right() + 1);
    // The user's size stays.
    left.resize(200, 150);
    Settle();
    // Changing the right window's frame gives a fresh occasion for placing; the left window must
    // keep its 200 by 150 all the same.
    reframe(&right, Qt::Window | Qt::FramelessWindowHint);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&right));
    Settle();
    EXPECT_EQ(left.size(), QSize(200, 150));
}

TEST_F(Startup, DocumentWindowBringsBackTheClosedBrowser) {
    BuildLexicon(
        LUMO_TEST_DATA_DIR "/ui/shell/data/lexicon.tsv",
        work.filePath(QStringLiteral("vjesnik-ucenje.kelda-2.0-1-ea.bin.gz")).toStdString(), {});
    LumoWindows windows = CreateLumoWindows([](const ProgressFunction& progress) {
        return std::make_unique<TDocumentForm>(nullptr, progress);
    });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows.browser.get()));
    // Closing hides the browser but leaves the object owned by windows, so the action can show the
    // same window again.
    windows.browser->close();
    EXPECT_FALSE(windows.browser->isVisible());
    Part<QAction>(*windows.mainForm, "PrikaziPreglednik1")->trigger();
    EXPECT_TRUE(windows.browser->isVisible());
}

// The factory's exception must not leave RunLumo: it ends in a message box, whose text is the
// general one and not the exception's, and in a normal return value.
TEST_F(Startup, FailureShowsTheMessageAndEndsWithZero) {
    // Starts at -1 so that the 0 expected below can come only from RunLumo.
    int result = -1;
    const QString message = MessageOf([&] {
        // The lambda only throws, so its return type has to be written out to match the factory.
        result = RunLumo(*qApp, [](const ProgressFunction&) -> std::unique_ptr<QWidget> {
            throw std::runtime_error("lexicon missing");
        });
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(message, QStringLiteral("Greska|Dogodila se greska pri izvodjenju programa. Ponovno "
                                      "pokrenite program."));
    EXPECT_EQ(Splash(), nullptr);
}

TEST_F(Startup, RunsUntilTheMainFormCloses) {
    QWidget* mainForm = nullptr;
    // Polls: the splash's own event processing may run timers before the form exists.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // The form exists before it is shown, so both conditions are needed; until then the timer
        // simply tries again 20 ms later.
        if (mainForm != nullptr && mainForm->isVisible()) {
            mainForm->close();
        }
    });
    closer.start();
    // This call blocks until the form is closed, so the timer has to be running beforehand.
    const int result = RunLumo(*qApp, [&](const ProgressFunction&) {
        auto form = std::make_unique<QMainWindow>();
        // The raw pointer is taken before ownership passes to the caller with the return.
        mainForm = form.get();
        return form;
    });
    EXPECT_EQ(result, 0);
}

int main(int argc, char** argv) {
    // Made before any test runs, since the fixtures and tests create widgets and use qApp.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
