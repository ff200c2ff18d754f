#include "ui/shell/Startup.h"

#include "ui/browser/EurovocWin.h"
#include "ui/platform/Application.h"
#include "ui/platform/DisplayText.h"
#include "ui/platform/MessageBox.h"
#include "ui/platform/ScreenFit.h"
#include "ui/platform/StartupProgress.h"
#include "ui/shell/AboutLumo.h"
#include "ui/shell/Document.h"
#include "ui/shell/SplashForm.h"
#include "ui/shell/SuggestionLink.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
// Places the window's outer top-left corner, frame included. move() sets the widget's own
// geometry at once, but a window manager may not have framed a window that was just shown,
// and move() alone then hands it the point as the client area's corner: on X11 the browser's
// title bar ended up above the screen. The window's frame position asks for the frame there.
void MoveFrameTo(QWidget& w, const QPoint& corner) {
    w.move(corner);
    if (QWindow* window = w.windowHandle()) {
        window->setFramePosition(corner);
    }
}
} // namespace

void PlaceSideBySide(QWidget& left, QWidget& right, const QRect& available) {
    // The frame a window manager adds is known once the window is shown.
    const QSize leftFrame = left.frameGeometry().size() - left.size();
    const QSize rightFrame = right.frameGeometry().size() - right.size();
    int leftOuter = left.width() + leftFrame.width();
    int rightOuter = right.width() + rightFrame.width();
    if (leftOuter + rightOuter > available.width()) {
        const int64_t both = int64_t(leftOuter) + rightOuter;
        leftOuter = static_cast<int>(int64_t(leftOuter) * available.width() / both);
        rightOuter = available.width() - leftOuter;
    }
    const auto fit = [&](QWidget& w, QSize frame, int outerWidth) {
        const int outerHeight = std::min(w.height() + frame.height(), available.height());
        w.resize(std::max(1, outerWidth - frame.width()),
                 std::max(1, outerHeight - frame.height()));
    };
    fit(left, leftFrame, leftOuter);
    MoveFrameTo(left, available.topLeft());
    // A window that would not shrink so far pushes the other one on.
    const int rightX = available.x() + left.width() + leftFrame.width();
    fit(right, rightFrame, std::min(rightOuter, available.x() + available.width() - rightX));
    MoveFrameTo(right, QPoint(rightX, available.y()));
}

namespace {
// Places two windows side by side again whenever their frames turn out other than those the
// last placement measured: a window manager may report a window's frame only after it has
// been shown and exposed (on X11 the frame extents arrive later), and a placement from the
// frames known at show() then overlaps the windows or pushes one past the screen. It stops
// at the first sign of the user: a key, a click, or a size other than the one placed.
class TSideBySidePlacer : public QObject {
public:
    TSideBySidePlacer(QWidget& left, QWidget& right, const QRect& available)
        : QObject(&left), leftWindow(&left), rightWindow(&right), area(available) {
        place();
        for (QWidget* w : {&left, &right}) {
            w->installEventFilter(this);
            watchWindowOf(*w);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
            stop();
            break;
        case QEvent::Show:
        case QEvent::WinIdChange:
            if (auto* w = qobject_cast<QWidget*>(watched)) {
                watchWindowOf(*w);
            }
            check();
            break;
        case QEvent::Expose:
        case QEvent::WindowStateChange:
        case QEvent::Move:
        case QEvent::Resize:
            check();
            break;
        default:
            break;
        }
        return false;
    }

private:
    static QSize Frame(const QWidget& w) { return w.frameGeometry().size() - w.size(); }

    void watchWindowOf(QWidget& w) {
        if (QWindow* window = w.windowHandle()) {
            window->installEventFilter(this);
        }
    }

    void place() {
        PlaceSideBySide(*leftWindow, *rightWindow, area);
        leftFrame = Frame(*leftWindow);
        rightFrame = Frame(*rightWindow);
        leftSize = leftWindow->size();
        rightSize = rightWindow->size();
    }

    void check() {
        if (placing || !leftWindow || !rightWindow) {
            return;
        }
        if (leftWindow->size() != leftSize || rightWindow->size() != rightSize ||
            leftWindow->windowState() != Qt::WindowNoState ||
            rightWindow->windowState() != Qt::WindowNoState) {
            stop(); // resized, maximised or minimised by someone else
            return;
        }
        if (Frame(*leftWindow) != leftFrame || Frame(*rightWindow) != rightFrame) {
            placing = true;
            place();
            placing = false;
        }
    }

    void stop() {
        for (QWidget* w : {leftWindow.data(), rightWindow.data()}) {
            if (w) {
                w->removeEventFilter(this);
                if (QWindow* window = w->windowHandle()) {
                    window->removeEventFilter(this);
                }
            }
        }
        leftWindow.clear();
        rightWindow.clear();
        deleteLater();
    }

    QPointer<QWidget> leftWindow;
    QPointer<QWidget> rightWindow;
    const QRect area;
    QSize leftFrame;
    QSize rightFrame;
    QSize leftSize;
    QSize rightSize;
    bool placing = false;
};
} // namespace

void PlaceSideBySideOnceFramed(QWidget& left, QWidget& right, const QRect& available) {
    new TSideBySidePlacer(left, right, available);
}

LumoWindows::LumoWindows() = default;
LumoWindows::LumoWindows(LumoWindows&&) noexcept = default;
LumoWindows& LumoWindows::operator=(LumoWindows&&) noexcept = default;
LumoWindows::~LumoWindows() = default;

LumoWindows
CreateLumoWindows(const MainFormFactory& createMainForm,
                  const std::function<std::unique_ptr<QWidget>(QWidget*)>& createWordSearch,
                  const AboutBoxHook& joinAbout) {
    KeepWindowsOnScreen();
    // On screen before the first long job starts.
    auto splash = std::make_unique<TSplashScreen>();
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();

    QCoreApplication::setApplicationName(QStringLiteral("Lumo"));

    LumoWindows windows;
    windows.mainForm = createMainForm(StartupProgress());
    // A lexicon loading on its own thread reports its steps only once it is complete, and
    // the splash's profile expects them first: the steps of the work below wait for them.
    StartupStepHold hold;
    windows.browser = std::make_unique<TEurovocWinForm>();
    auto* document = qobject_cast<TDocumentForm*>(windows.mainForm.get());
    if (document) {
        document->setBrowser(windows.browser.get());
    }
    if (createWordSearch) {
        windows.wordSearch = createWordSearch(windows.mainForm.get());
    }
    windows.about = std::make_unique<TAboutBox>(windows.mainForm.get());
    if (joinAbout) {
        joinAbout(windows.mainForm.get(), windows.about.get());
    }
    // A lexicon that loaded beside the work above is complete before either window shows,
    // and a damaged one ends start-up as it would have in the main form's constructor.
    hold.passOnAfter([document] {
        if (document) {
            document->finishLexicon();
        }
    });
    if (document) {
        windows.suggestions = std::make_unique<TSuggestionLink>(*document, *windows.browser);
    }
    windows.mainForm->show();
    windows.browser->show();
    if (const QScreen* screen = windows.mainForm->screen()) {
        PlaceSideBySideOnceFramed(*windows.mainForm, *windows.browser, screen->availableGeometry());
    }

    splash->close();
    splash.reset();
    return windows;
}

namespace {
// Ends the message loop when the main form closes, whatever else is still open.
class TMainFormWatch : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close && event->isAccepted()) {
            QCoreApplication::quit();
        }
        return false;
    }
};

// For timing start-up from outside: with LUMO_QUIT_WHEN_SHOWN set, the process ends as soon
// as both windows are on screen, once the events their showing queued are handled; tearing
// the windows down is no part of start-up.
void QuitOnceShown(const LumoWindows& windows) {
    const QWidget* shown[] = {windows.mainForm.get(), windows.browser.get()};
    for (const QWidget* w : shown) {
        if (!w->windowHandle() || !w->windowHandle()->isExposed()) {
            QTimer::singleShot(1, [&windows] { QuitOnceShown(windows); });
            return;
        }
    }
    QTimer::singleShot(0, [] {
        std::fflush(nullptr);
        std::_Exit(0);
    });
}
} // namespace

int RunLumo(QApplication& app, const MainFormFactory& createMainForm,
            const std::function<std::unique_ptr<QWidget>(QWidget*)>& createWordSearch,
            const AboutBoxHook& joinAbout) {
    try {
        LumoWindows windows = CreateLumoWindows(createMainForm, createWordSearch, joinAbout);
        TMainFormWatch watch;
        windows.mainForm->installEventFilter(&watch);
        QApplication::setQuitOnLastWindowClosed(false);
        if (std::getenv("LUMO_QUIT_WHEN_SHOWN")) {
            QTimer::singleShot(0, [&windows] { QuitOnceShown(windows); });
        }
        app.exec();
        windows.mainForm->removeEventFilter(&watch);
    } catch (...) {
        // Whatever was created so far goes away with the windows' owners.
        QMessageBox box(QMessageBox::NoIcon, DisplayUtf8("Greska"),
                        DisplayUtf8("Dogodila se greska pri izvodjenju programa. Ponovno "
                                    "pokrenite program."),
                        QMessageBox::Ok);
        box.setObjectName(QStringLiteral("startupFailedMessage"));
        TMessageBox::exec(box);
    }
    return 0;
}
