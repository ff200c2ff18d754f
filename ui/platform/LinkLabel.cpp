/*
 * Hovering toggles the underline in the label's own font, and a click is pieced together from a
 * press remembered in `pressed` and the release that follows; each handler also passes its event
 * on to QLabel.
 */
#include "ui/platform/LinkLabel.h"

#include <QMouseEvent>

TLinkLabel::TLinkLabel(QWidget* owner, bool isLink) : QLabel(owner), link(isLink) {
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    if (link) {
        setCursor(Qt::PointingHandCursor);
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
        setPalette(pal);
    }
}

void TLinkLabel::setUnderline(bool on) {
    QFont f = font();
    // Setting a font makes the label lay itself out again, so an unchanged state is left alone.
    if (f.underline() != on) {
        f.setUnderline(on);
        setFont(f);
    }
}

void TLinkLabel::enterEvent(QEnterEvent* event) {
    if (link) {
        setUnderline(true);
    }
    QLabel::enterEvent(event);
}

void TLinkLabel::leaveEvent(QEvent* event) {
    if (link) {
        setUnderline(false);
    }
    QLabel::leaveEvent(event);
}

void TLinkLabel::mousePressEvent(QMouseEvent* event) {
    pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // Pressing, dragging off the label and letting go there is no click.
    const bool click = pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click) {
        emit clicked();
    }
}
