/*
 * Turns a left-button drag into a series of horizontal steps, which the owner applies to the
 * border.
 */
#include "ui/platform/Splitter.h"

#include <QMouseEvent>
#include <QPainter>

TSplitter::TSplitter(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::SplitHCursor);
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging = true;
        lastX = event->globalPosition().toPoint().x();
    }
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging) {
        return;
    }
    // Global coordinates, because the bar itself moves with the border during the drag and
    // positions relative to it would shift.
    const int x = event->globalPosition().toPoint().x();
    if (x != lastX) {
        const int dx = x - lastX;
        lastX = x;
        emit dragged(dx);
    }
}

void TSplitter::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging = false;
    }
}

void TSplitter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
}
