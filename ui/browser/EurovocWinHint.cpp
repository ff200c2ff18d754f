/*
 * Builds a tooltip-coloured frame with a narrow strip on the left and a vertically scrolling area
 * beside it, and answers size questions for whoever fills it. The frame starts hidden. Its lines
 * go into the widget that lines() returns, which the scroll area does not resize, so the caller
 * has to size it. The width and height helpers subtract the same border and strip that the
 * constructor lays out, so the two must change together.
 */
#include "ui/browser/EurovocWinHint.h"

#include "ui/platform/StartupProgress.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
constexpr int stripWidth = 3;

// Puts the tooltip colours into the window roles. The automatic fill is needed too, because a
// plain child widget paints no background of its own.
void UseTooltipBackground(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}
} // namespace

TEurovocWinHintFrame::TEurovocWinHintFrame(QWidget* owner) : QFrame(owner) {
    setObjectName(QStringLiteral("hintFrame"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    UseTooltipBackground(this);
    // A plain box border is drawn in WindowText, so the grey goes in after the tooltip colours;
    // the panels made below set that role back for themselves.
    QPalette framePal = palette();
    framePal.setColor(QPalette::WindowText, QColor(118, 118, 118));
    setPalette(framePal);

    // A strip on the left, the lines beside it.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedWidth(stripWidth);
    UseTooltipBackground(Panel1);
    hintPanel = new QWidget(this);
    hintPanel->setObjectName(QStringLiteral("hintPanel"));
    UseTooltipBackground(hintPanel);
    hintScroll = new QScrollArea(hintPanel);
    hintScroll->setObjectName(QStringLiteral("hintScroll"));
    hintScroll->setFrameShape(QFrame::NoFrame);
    hintScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hintScroll->setWidgetResizable(false);
    // A click on a line must leave the keyboard where the user was typing; a scroll area
    // takes the focus on a click, and closing the hint would hand it on to the tree.
    hintScroll->setFocusPolicy(Qt::NoFocus);
    UseTooltipBackground(hintScroll);
    UseTooltipBackground(hintScroll->viewport());
    hintLines = new QWidget;
    hintLines->setObjectName(QStringLiteral("hintLines"));
    UseTooltipBackground(hintLines);
    hintScroll->setWidget(hintLines);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(hintPanel, 1);
    auto* scroll = new QVBoxLayout(hintPanel);
    scroll->setContentsMargins(0, 0, 0, 0);
    scroll->addWidget(hintScroll);
    hide();

    StartupStep();
}

int TEurovocWinHintFrame::lineWidth() const {
    // A frame 300 wide with a border of 1 leaves 300 - 2 - 3 = 295; a frame narrower than its
    // border and strip gives 0.
    return std::max(0, width() - 2 * frameWidth() - stripWidth);
}

int TEurovocWinHintFrame::lineWidthBesideScrollBar() const {
    // Taken from the size hint, so the answer holds before the bar has been shown.
    const int bar = hintScroll->verticalScrollBar()->sizeHint().width();
    return std::max(0, lineWidth() - bar);
}

int TEurovocWinHintFrame::visibleLinesHeight(int frameHeight) const {
    return std::max(0, frameHeight - 2 * frameWidth());
}

void TEurovocWinHintFrame::enterEvent(QEnterEvent*) {
    emit pointerCrossed(true);
}

void TEurovocWinHintFrame::leaveEvent(QEvent*) {
    emit pointerCrossed(false);
}
