#pragma once

#include <QFrame>

class QScrollArea;

// The floating panel that shows a term's entry, one TLinkLabel per line. It lives on the
// browser window and tells its owner when the pointer comes onto it or leaves it.
class TEurovocWinHintFrame : public QFrame {
    Q_OBJECT
public:
    explicit TEurovocWinHintFrame(QWidget* owner);

    // Width available to one line.
    int lineWidth() const;
    // Width available to one line while the scroll bar shows beside the lines.
    int lineWidthBesideScrollBar() const;
    // Height of the visible part of the lines in a frame `frameHeight` high.
    int visibleLinesHeight(int frameHeight) const;
    // The widget that holds the lines; it is resized to their total height.
    QWidget* lines() const { return hintLines; }

signals:
    // The pointer came onto the frame (true) or left it (false).
    void pointerCrossed(bool entered);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QWidget* Panel1;
    QWidget* hintPanel;
    QScrollArea* hintScroll;
    QWidget* hintLines;
};
