#include "ui/browser/EurovocWinHint.h"

#include "ui/platform/StartupProgress.h"

#include <QScrollArea>
#include <QScrollBar>

namespace {
constexpr int stripWidth = 3;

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
    QPalette framePal = palette();
    framePal.setColor(QPalette::WindowText, QColor(118, 118, 118));
    setPalette(framePal);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    UseTooltipBackground(Panel1);
    hintPanel = new QWidget(this);
    hintPanel->setObjectName(QStringLiteral("hintPanel"));
    UseTooltipBackground(hintPanel);
    hintScroll = new QScrollArea(hintPanel);
    hintScroll->setObjectName(QStringLiteral("hintScroll"));
    hintScroll->setFrameShape(QFrame::NoFrame);
    hintScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hintScroll->setWidgetResizable(false);
    UseTooltipBackground(hintScroll);
    UseTooltipBackground(hintScroll->viewport());
    hintLines = new QWidget;
    hintLines->setObjectName(QStringLiteral("hintLines"));
    UseTooltipBackground(hintLines);
    hintScroll->setWidget(hintLines);
    hide();

    StartupStep();
}

int TEurovocWinHintFrame::lineWidth() const {
    return std::max(0, width() - 2 * frameWidth() - stripWidth);
}

void TEurovocWinHintFrame::setBounds(const QRect& bounds) {
    setGeometry(bounds);
    layoutParts();
}

void TEurovocWinHintFrame::layoutParts() {
    const int fw = frameWidth();
    const int h = std::max(0, height() - 2 * fw);
    Panel1->setGeometry(fw, fw, stripWidth, h);
    hintPanel->setGeometry(fw + stripWidth, fw, lineWidth(), h);
    hintScroll->setGeometry(0, 0, lineWidth(), h);
}

void TEurovocWinHintFrame::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    layoutParts();
}

void TEurovocWinHintFrame::enterEvent(QEnterEvent*) {
    if (pointerHandler) {
        pointerHandler(pointerHandlerData, true);
    }
}

void TEurovocWinHintFrame::leaveEvent(QEvent*) {
    if (pointerHandler) {
        pointerHandler(pointerHandlerData, false);
    }
}
