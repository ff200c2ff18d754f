#pragma once

#include <QList>
#include <QTextEdit>
#include <QTextLayout>

#include <utility>
#include <vector>

class LazyTextLayout;
class QMenu;

// Read-only rich-text view of an RTF file; only the paragraphs in sight are laid out. Keeps its
// selection visible while another control has the focus, always shows both scroll bars, and leaves
// every key with Ctrl, Alt or a function key to the window's shortcuts first (the document window
// gives Ctrl+C and Ctrl+V commands of its own).
class RichTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit RichTextView(QWidget* parent = nullptr);

    // Replaces the whole content by the RTF in `path`; the view scrolls to the start and
    // the selection is lost. On failure (file unreadable, not RTF) the view is left empty.
    // RTF that differs from the shown one only in its colours is laid over the document
    // shown, without a new one.
    bool loadFromFile(const QString& path);
    bool loadFromData(const QByteArray& rtf);

    // Shown on a right click in place of the editor's own menu; not owned.
    void setPopupMenu(QMenu* menu) { popupMenu = menu; }

    // Selects `length` characters from `start` (clamped to the text) and scrolls to them.
    void selectRange(int start, int length);
    int selectionStart() const;
    int selectionEnd() const;

    // Lays `format` over the characters [first, second) of each range (in order, apart), as
    // the RTF reader lays its colours over the blocks, in place of the ranges marked last.
    // Only the blocks the ranges touch change, and only those in view are drawn again; a
    // new document drops the marks.
    void markRanges(const std::vector<std::pair<int, int>>& ranges, const QTextCharFormat& format);

protected:
    bool event(QEvent* event) override;
    // Copies and drags carry the colours the reader lays over the blocks.
    QMimeData* createMimeDataFromSelection() const override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void keepSelectionColours();
    LazyTextLayout* lazyLayout() const;
    qreal prepareMargin() const;

    QMenu* popupMenu = nullptr;
    // The digest of the text and shapes shown (RtfReader::read), 0 for none.
    quint64 shownShape = 0;
    // The blocks marked last, each with the formats it had before.
    std::vector<std::pair<int, QList<QTextLayout::FormatRange>>> marked;
};
