#pragma once

#include <QFrame>

#include <functional>

class QScrollArea;

// The floating panel that shows a term's entry, one TLinkLabel per line. It lives on the
// browser window and tells its owner when the pointer comes onto it or leaves it.
class TEurovocWinHintFrame : public QFrame {
    Q_OBJECT
public:
    explicit TEurovocWinHintFrame(QWidget* owner);

    // Sets the bounds (in the parent's coordinates) and lays out the parts at once, also
    // while the frame is hidden, so that the lines can be measured before it is shown.
    void setBounds(const QRect& bounds);
    // Width available to one line.
    int lineWidth() const;
    // The widget that holds the lines; it is resized to their total height.
    QWidget* lines() const { return hintLines; }

    QWidget* Panel1;
    QWidget* hintPanel;
    QScrollArea* hintScroll;

    std::function<void(void* data, bool entered)> pointerHandler;
    void* pointerHandlerData = nullptr;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts();

    QWidget* hintLines;
};
