/*
 * Shrinks and moves top-level windows as they are shown, so that they lie, frame included, within
 * their screen's available area. One event filter on the application catches the show event and
 * hands the window to FitWindowInto, which asks WindowFrame how much room the frame takes before
 * it compares sizes.
 */
#include "ui/platform/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// Menus, tool tips and splash screens are windows of other types, so they keep the place they were
// given.
bool IsFitted(const QWidget& w) {
    const Qt::WindowType type = w.windowType();
    return w.isWindow() && (type == Qt::Window || type == Qt::Dialog);
}

QSize FrameMargins(const QWidget& w) {
    if (const QWindow* window = w.windowHandle()) {
        const QMargins m = window->frameMargins();
        return QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    return w.frameGeometry().size() - w.size();
}

class TScreenFit : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (IsFitted(*w)) {
                if (const QScreen* screen = w->screen()) {
                    FitWindowInto(*w, screen->availableGeometry());
                }
            }
        }
        // The event is only watched; the window still has to receive it.
        return false;
    }
};

} // namespace

QSize WindowFrame(const QWidget& w) {
    const QSize frame = FrameMargins(w);
    if (!frame.isEmpty() || w.windowFlags().testFlag(Qt::FramelessWindowHint)) {
        return frame;
    }
    QSize known;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &w && other->isVisible() && IsFitted(*other)) {
            // Width and height grow apart from each other: frames of 8 x 30 and 2 x 37 give 8 x
            // 37.
            known = known.expandedTo(FrameMargins(*other));
        }
    }
    return known;
}

void KeepWindowsOnScreen() {
    static bool installed = false;
    if (!installed && qApp) {
        qApp->installEventFilter(new TScreenFit(qApp));
        installed = true;
    }
}

void FitWindowInto(QWidget& window, const QRect& available) {
    const QSize frame = WindowFrame(window);
    // For an area of 1280 x 720 and a frame of 16 x 39 this is 1264 x 681.
    const QSize most = (available.size() - frame).expandedTo(QSize(1, 1));
    if (window.width() > most.width() || window.height() > most.height()) {
        window.resize(window.size().boundedTo(most));
    }
    // pos() is the frame's corner for a window.
    const QSize outer = window.size() + frame;
    // right() is left + width - 1, hence the + 1. The inner max keeps clamp's upper bound from
    // falling below its lower one: in an area 1280 wide starting at 0, an outer width of 1000
    // allows x from 0 to 280, and one of 1400 only 0.
    const int x = std::clamp(window.x(), available.left(),
                             std::max(available.left(), available.right() + 1 - outer.width()));
    const int y = std::clamp(window.y(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != window.pos()) {
        window.move(x, y);
    }
}
