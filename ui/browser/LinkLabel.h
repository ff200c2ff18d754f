#pragma once

#include <QLabel>

// One line of a term's entry. A link line is blue with a hand cursor and is underlined
// while the pointer is on it; a plain line looks like any label.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    TLinkLabel(QWidget* owner, bool isLink);

    bool isLink() const { return link; }
    // What the line points to (a record Id, -1 for none).
    int tag = -1;

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setUnderline(bool on);

    const bool link;
    bool pressed = false;
};
