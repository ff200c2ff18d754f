#pragma once

#include <QLabel>

// A label that may be a link: a link is blue with a hand cursor and is underlined while the
// pointer is on it, and tells when it is clicked; a plain one looks like any label. The
// browser's hint shows an entry's lines with it, the about box its web addresses.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    TLinkLabel(QWidget* owner, bool isLink);

    bool isLink() const { return link; }
    // What the label points to, for its owner (the hint: a record Id, -1 for none).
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
