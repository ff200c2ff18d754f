#include "ui/platform/RichTextView.h"

#include "ui/platform/LazyTextLayout.h"
#include "ui/platform/RtfReader.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <algorithm>

RichTextView::RichTextView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setAcceptRichText(true);
    setUndoRedoEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    keepSelectionColours();
}

void RichTextView::keepSelectionColours() {
    QPalette p = palette();
    p.setBrush(QPalette::Inactive, QPalette::Highlight,
               p.brush(QPalette::Active, QPalette::Highlight));
    p.setBrush(QPalette::Inactive, QPalette::HighlightedText,
               p.brush(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
}

void RichTextView::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::StyleChange) {
        keepSelectionColours();
    }
}

bool RichTextView::loadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        loadFromData({});
        return false;
    }
    return loadFromData(file.readAll());
}

bool RichTextView::loadFromData(const QByteArray& rtf) {
    // The same text coloured otherwise (another display mode) keeps the document and the
    // lines laid out; only the colours change.
    if (shownShape != 0 && RtfReader::recolour(rtf, *document(), shownShape)) {
        marked.clear();
        moveCursor(QTextCursor::Start);
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
        viewport()->update();
        return true;
    }
    // A fresh document, filled while no layout watches it, is far quicker than editing the
    // shown one.
    auto* fresh = new QTextDocument(this);
    fresh->setUndoRedoEnabled(false);
    fresh->setDefaultFont(font());
    quint64 shape = 0;
    const bool ok = RtfReader::read(rtf, *fresh, &shape);
    shownShape = ok ? shape : 0;
    // The editor frees a document it made itself; the ones made here are freed here.
    const QPointer<QTextDocument> old = document();
    // Taking a document measures it twice (for the new layout, then for the page width);
    // with layout off until the view is set up, it is measured once.
    fresh->setLayoutEnabled(false);
    fresh->setPageSize(document()->pageSize()); // measured once, for the width it is shown in
    fresh->setDocumentLayout(new LazyTextLayout(fresh));
    setDocument(fresh);
    fresh->setLayoutEnabled(true);
    marked.clear();
    if (old != nullptr && old->parent() == this) {
        delete old.data();
    }
    moveCursor(QTextCursor::Start);
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    return ok;
}

QMimeData* RichTextView::createMimeDataFromSelection() const {
    const QTextCursor selection = textCursor();
    if (!selection.hasSelection()) {
        return QTextEdit::createMimeDataFromSelection();
    }
    // The colours lie over the blocks, outside the document: the copy takes them in as
    // character formats.
    QTextDocument copy;
    copy.setUndoRedoEnabled(false);
    copy.setDefaultFont(document()->defaultFont());
    QTextCursor into(&copy);
    into.insertFragment(selection.selection());
    const int from = selection.selectionStart();
    const int to = selection.selectionEnd();
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            const int start = std::max(from, block.position() + range.start);
            const int end = std::min(to, block.position() + range.start + range.length);
            if (start < end) {
                into.setPosition(start - from);
                into.setPosition(end - from, QTextCursor::KeepAnchor);
                into.mergeCharFormat(range.format);
            }
        }
    }
    const QTextDocumentFragment fragment(&copy);
    auto* mime = new QMimeData;
    mime->setHtml(fragment.toHtml());
    mime->setText(fragment.toPlainText());
    return mime;
}

void RichTextView::selectRange(int start, int length) {
    const int last = std::max(0, document()->characterCount() - 1);
    const int from = std::clamp(start, 0, last);
    const int to = std::clamp(start + std::max(0, length), from, last);
    QTextCursor c(document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    setTextCursor(c);
    ensureCursorVisible();
    // The scroll went by estimated heights of the paragraphs between the old place and the
    // selection; measured now, they may have moved it: once more, exactly.
    if (LazyTextLayout* layout = lazyLayout()) {
        QScrollBar* bar = verticalScrollBar();
        {
            const QSignalBlocker quiet(bar);
            bar->setValue(
                qRound(layout->prepare(bar->value(), viewport()->height(), prepareMargin())));
        }
        viewport()->update();
        ensureCursorVisible();
    }
}

int RichTextView::selectionStart() const {
    return textCursor().selectionStart();
}

int RichTextView::selectionEnd() const {
    return textCursor().selectionEnd();
}

void RichTextView::markRanges(const std::vector<std::pair<int, int>>& ranges,
                              const QTextCharFormat& format) {
    QTextDocument* doc = document();
    // A block drawn is repainted where it lies; one not laid out is not in view.
    const auto repaint = [this, doc](const QTextBlock& block) {
        const QTextLayout* layout = block.layout();
        if (layout->lineCount() > 0) {
            const QRectF rect = doc->documentLayout()->blockBoundingRect(block);
            viewport()->update(
                rect.translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value())
                    .toAlignedRect());
        }
    };
    for (const auto& [number, formats] : marked) {
        const QTextBlock block = doc->findBlockByNumber(number);
        if (block.isValid()) {
            repaint(block);
            block.layout()->setFormats(formats);
        }
    }
    marked.clear();
    const int last = std::max(0, doc->characterCount() - 1);
    QTextBlock block;
    QList<QTextLayout::FormatRange> formats;
    const auto finish = [&] {
        if (block.isValid()) {
            repaint(block); // while its lines, which new formats drop, still say where it is
            block.layout()->setFormats(formats);
        }
    };
    for (const auto& [start, end] : ranges) {
        int from = std::clamp(start, 0, last);
        const int to = std::clamp(end, from, last);
        while (from < to) {
            if (!block.isValid() || !block.contains(from)) {
                finish();
                block = doc->findBlock(from);
                marked.emplace_back(block.blockNumber(), block.layout()->formats());
                formats = marked.back().second;
            }
            const int stop = std::min(to, block.position() + block.length() - 1);
            if (stop > from) {
                formats.append({from - block.position(), stop - from, format});
            }
            from = std::max(stop, block.position() + block.length());
        }
    }
    finish();
}

LazyTextLayout* RichTextView::lazyLayout() const {
    return qobject_cast<LazyTextLayout*>(document()->documentLayout());
}

// A screen of text above and below what is shown is laid out before it comes into view, so
// that scrolling by a line or a page shows paragraphs already measured.
qreal RichTextView::prepareMargin() const {
    return viewport()->height();
}

void RichTextView::scrollContentsBy(int dx, int dy) {
    if (LazyTextLayout* layout = lazyLayout(); layout != nullptr && dy != 0) {
        QScrollBar* bar = verticalScrollBar();
        const int wanted = bar->value();
        int kept = wanted;
        {
            // Paragraphs above the new top that were measured only now move it; the bar
            // follows them silently, and the text in view scrolls by what the user asked.
            const QSignalBlocker quiet(bar);
            kept = qRound(layout->prepare(wanted, viewport()->height(), prepareMargin()));
            bar->setValue(kept);
        }
        if (bar->value() != kept) {
            viewport()->update(); // the end of the document came closer than estimated
        }
    }
    QTextEdit::scrollContentsBy(dx, dy);
}

void RichTextView::resizeEvent(QResizeEvent* event) {
    // Another width lays the paragraphs out anew and estimates those not in view again: the
    // line shown at the top stays there.
    int top = -1;
    if (lazyLayout() != nullptr && event->size().width() != event->oldSize().width() &&
        verticalScrollBar()->value() > 0) {
        top = cursorForPosition(QPoint(0, 0)).position();
    }
    QTextEdit::resizeEvent(event);
    if (top < 0) {
        return;
    }
    const QTextBlock block = document()->findBlock(top);
    const QRectF rect = document()->documentLayout()->blockBoundingRect(block);
    const QTextLine line = block.layout()->lineForTextPosition(top - block.position());
    verticalScrollBar()->setValue(qRound(rect.top() + (line.isValid() ? line.y() : 0)));
}

void RichTextView::paintEvent(QPaintEvent* event) {
    if (LazyTextLayout* layout = lazyLayout()) {
        // Only what lies at and below the top: measuring above it would move the text shown.
        QScrollBar* bar = verticalScrollBar();
        const int at = bar->value();
        {
            const QSignalBlocker quiet(bar); // no scrolling in the middle of a paint
            layout->prepare(at, viewport()->height() + prepareMargin(), 0);
        }
        if (bar->value() != at) {
            viewport()->update();
        }
    }
    QTextEdit::paintEvent(event);
}

bool RichTextView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool command = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0 ||
                             (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F35);
        if (command) {
            // Not claimed: a window shortcut for the key runs first; a key no shortcut
            // wants still reaches keyPressEvent (Ctrl+A, Ctrl+Home, ...).
            event->ignore();
            return true;
        }
    }
    return QTextEdit::event(event);
}

void RichTextView::contextMenuEvent(QContextMenuEvent* event) {
    if (popupMenu != nullptr) {
        popupMenu->exec(event->globalPos());
        event->accept();
        return;
    }
    QTextEdit::contextMenuEvent(event);
}
