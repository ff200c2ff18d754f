/*
 * Lays out a text document block by block, only when a block is painted, hit, measured or about to
 * be scrolled into view. Until then a block counts with a height estimated from its length and
 * font. The heights feed a tree of partial sums, so finding a block's top, or the block at a given
 * y, takes logarithmic time. Whenever a real height replaces an estimate, the blocks below shift,
 * so painting and queries ask for a repaint and announce the new size later, while prepare
 * corrects the scroll position. Changes to the document either rebuild everything or put the
 * touched blocks back to estimates.
 */
#include "ui/platform/LazyTextLayout.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr qreal unbounded = 1e9; // an update reaching to the end of whatever is shown

// Mirrors left and right for right-to-left text, as an alignment without AlignAbsolute means the
// leading or trailing side there: AlignLeft becomes AlignRight. Centred and justified text passes
// unchanged.
Qt::Alignment visualAlignment(Qt::LayoutDirection direction, Qt::Alignment alignment) {
    if (direction == Qt::RightToLeft && !(alignment & Qt::AlignAbsolute)) {
        if (alignment & Qt::AlignLeft) {
            return (alignment & ~Qt::AlignLeft) | Qt::AlignRight;
        }
        if (alignment & Qt::AlignRight) {
            return (alignment & ~Qt::AlignRight) | Qt::AlignLeft;
        }
    }
    return alignment;
}

} // namespace

LazyTextLayout::LazyTextLayout(QTextDocument* document) : QAbstractTextDocumentLayout(document) {}

int LazyTextLayout::laidOutCount() const {
    return measuredCount;
}

// Zero or less means lines are not wrapped. The member width holds the value of the last rebuild,
// so that documentChanged can tell when this one has moved on.
qreal LazyTextLayout::textWidth() const {
    return document()->pageSize().width();
}

// --- the heights and their sums -------------------------------------------------------------

void LazyTextLayout::setHeight(int index, qreal height) const {
    const auto i = static_cast<std::size_t>(index);
    const qreal delta = height - heights[i];
    if (delta == 0) {
        return;
    }
    heights[i] = height;
    // The sums form a Fenwick tree counted from 1; k & (~k + 1) is the lowest set bit of k. Adding
    // it climbs to the next node that covers this block: with 8 blocks, index 2 updates nodes 3, 4
    // and 8.
    for (std::size_t k = i + 1; k < sums.size(); k += k & (~k + 1)) {
        sums[k] += delta;
    }
}

// Adds the heights of the blocks before index, dropping the lowest set bit each time: for index 6,
// sums[6] covers blocks 4 and 5, and sums[4] covers blocks 0 to 3. An index equal to the block
// count gives the end of the last block.
qreal LazyTextLayout::top(int index) const {
    qreal sum = 0;
    for (auto k = static_cast<std::size_t>(index); k > 0; k -= k & (~k + 1)) {
        sum += sums[k];
    }
    return document()->documentMargin() + sum;
}

// Walks down the tree, taking each step whose blocks all end at or above y. With heights 20, 30
// and 10 and y 50 below the margin, step 2 fits exactly (50) and step 1 does not, giving block 2,
// which begins there. A y above the text gives the first block, one below it the last, and no
// blocks give -1.
int LazyTextLayout::indexAt(qreal y) const {
    const std::size_t n = heights.size();
    if (n == 0) {
        return -1;
    }
    qreal rest = y - document()->documentMargin();
    std::size_t at = 0;
    std::size_t step = 1;
    while (step * 2 <= n) {
        step *= 2;
    }
    for (; step > 0; step /= 2) {
        if (at + step <= n && sums[at + step] <= rest) {
            at += step;
            rest -= sums[at];
        }
    }
    return static_cast<int>(std::min(at, n - 1));
}

qreal LazyTextLayout::total() const {
    if (heights.empty()) {
        return 2 * document()->documentMargin();
    }
    // A bottom margin is otherwise counted in the gap of the block that follows; the last block
    // has none after it, so its margin is added here.
    return top(static_cast<int>(heights.size())) + lastBottomMargin + document()->documentMargin();
}

qreal LazyTextLayout::gapBefore(int index, const QTextBlock& block) const {
    const qreal before = block.blockFormat().topMargin();
    if (index == 0) {
        return before;
    }
    // Neighbouring margins overlap instead of adding up: 8 below one block and 12 above the next
    // make a gap of 12.
    return std::max(before, block.previous().blockFormat().bottomMargin());
}

qreal LazyTextLayout::estimate(const QTextBlock& block) const {
    const QTextBlock::iterator first = block.begin();
    const bool empty = first.atEnd();
    const int formatIndex = empty ? block.charFormatIndex() : first.fragment().charFormatIndex();
    // Font metrics are looked up once per character format and kept until the next rebuild. The
    // first fragment's format stands for the whole block.
    auto known = metrics.find(formatIndex);
    if (known == metrics.end()) {
        const QTextCharFormat format = empty ? block.charFormat() : first.fragment().charFormat();
        const QFontMetricsF fm(format.font().resolve(document()->defaultFont()));
        known = metrics.insert(formatIndex, {fm.lineSpacing(), fm.averageCharWidth()});
    }
    const QTextBlockFormat format = block.blockFormat();
    const qreal room =
        width - 2 * document()->documentMargin() - format.leftMargin() - format.rightMargin();
    // The block's length includes its paragraph separator, which takes no room.
    const qreal length = std::max(0, block.length() - 1);
    qreal lines = 1;
    if (width > 0 && room > 0) {
        // For example, 200 characters of average width 7 in a room of 600 give 1400 / 600, rounded
        // up to 3 lines.
        lines = std::max<qreal>(1, std::ceil(length * known->charWidth / room));
    }
    return lines * known->lineSpacing;
}

// Sizes the arrays to the current block count and fills them with estimates, forgetting which
// blocks were measured. It runs when block numbers or the width no longer match the arrays.
void LazyTextLayout::rebuild() {
    width = textWidth();
    const auto n = static_cast<std::size_t>(document()->blockCount());
    heights.assign(n, 0);
    gaps.assign(n, 0);
    measured.assign(n, false);
    measuredCount = 0;
    widest = 0;
    metrics.clear();
    sums.assign(n + 1, 0);
    qreal previousBottom = 0;
    std::size_t i = 0;
    for (QTextBlock block = document()->begin(); block.isValid() && i < n; block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        gaps[i] = i == 0 ? format.topMargin() : std::max(format.topMargin(), previousBottom);
        previousBottom = format.bottomMargin();
        heights[i] = std::ceil(gaps[i] + estimate(block));
        ++i;
    }
    lastBottomMargin = previousBottom;
    // The tree built in one pass: each node adds itself to its parent.
    for (std::size_t k = 1; k <= n; ++k) {
        sums[k] += heights[k - 1];
        // Nodes 1 and 3 go into 2 and 4, and node 2 into 4. A parent has a higher number than its
        // children, so sums[k] is complete when it is passed on.
        const std::size_t parent = k + (k & (~k + 1));
        if (parent <= n) {
            sums[parent] += sums[k];
        }
    }
}

// --- laying out one block -------------------------------------------------------------------

bool LazyTextLayout::ensure(const QTextBlock& block) const {
    const int index = block.blockNumber();
    if (index < 0 || static_cast<std::size_t>(index) >= heights.size()) {
        return false;
    }
    const auto i = static_cast<std::size_t>(index);
    QTextLayout* layout = block.layout();
    // Lines go when the block's formats are replaced (a highlight laid over it).
    if (measured[i] && layout->lineCount() > 0) {
        return false;
    }
    const QTextBlockFormat format = block.blockFormat();
    QTextOption option = document()->defaultTextOption();
    const Qt::LayoutDirection direction = block.textDirection();
    option.setTextDirection(direction);
    option.setTabs(format.tabPositions());
    const Qt::Alignment alignment =
        format.hasProperty(QTextFormat::BlockAlignment) ? format.alignment() : option.alignment();
    option.setAlignment(visualAlignment(direction, alignment));
    if (width <= 0 || format.nonBreakableLines()) {
        // Lines then break only where the text itself has a line separator.
        option.setWrapMode(QTextOption::ManualWrap);
    }
    layout->setTextOption(option);

    const qreal left = format.leftMargin();
    const qreal room = width - 2 * document()->documentMargin() - left - format.rightMargin();
    qreal y = 0;
    bool firstLine = true;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        // Counts the leading in the line height, as the line spacing used by the estimate does.
        line.setLeadingIncluded(true);
        const qreal indent = firstLine ? format.textIndent() : 0;
        firstLine = false;
        if (width > 0) {
            line.setLineWidth(std::max<qreal>(0, room - indent));
        }
        line.setPosition(QPointF(left + indent, y));
        y += line.height();
        // Used as the document's width when lines are not wrapped; it only grows until the next
        // rebuild.
        widest = std::max(widest, left + indent + line.naturalTextWidth() + format.rightMargin());
    }
    layout->endLayout();
    // A block laid out again because its lines were dropped is already in the count.
    if (!measured[i]) {
        measured[i] = true;
        ++measuredCount;
    }
    const qreal old = heights[i];
    // Heights are rounded up to whole numbers, which add and subtract exactly, so repeated
    // corrections leave no drift in the sums.
    setHeight(index, std::ceil(gaps[i] + y));
    return heights[i] != old;
}

// --- what the text control asks -------------------------------------------------------------

void LazyTextLayout::sizeMayHaveChanged() const {
    if (sizePending) {
        return;
    }
    sizePending = true;
    auto* self = const_cast<LazyTextLayout*>(this);
    QMetaObject::invokeMethod(
        self,
        [self] {
            self->sizePending = false;
            const QSizeF size = self->documentSize();
            if (size != self->lastSize) {
                self->lastSize = size;
                emit self->documentSizeChanged(size);
            }
        },
        Qt::QueuedConnection);
}

QSizeF LazyTextLayout::documentSize() const {
    const qreal margin = document()->documentMargin();
    return {width > 0 ? width : widest + 2 * margin, total()};
}

QRectF LazyTextLayout::frameBoundingRect(QTextFrame* frame) const {
    // Frames other than the root have no place in this layout and get an empty rectangle.
    if (frame != document()->rootFrame()) {
        return {};
    }
    return {QPointF(0, 0), documentSize()};
}

// Asking for a block's rectangle lays the block out, so the answer is its real height and not the
// estimate. The gap above the block is left out of the rectangle.
QRectF LazyTextLayout::blockBoundingRect(const QTextBlock& block) const {
    if (!block.isValid() || block.document() != document()) {
        return {};
    }
    if (ensure(block)) {
        sizeMayHaveChanged();
        auto* self = const_cast<LazyTextLayout*>(this);
        emit self->update(QRectF(0, top(block.blockNumber()), unbounded, unbounded));
    }
    const auto i = static_cast<std::size_t>(block.blockNumber());
    QTextLayout* layout = block.layout();
    layout->setPosition(QPointF(document()->documentMargin(), top(block.blockNumber()) + gaps[i]));
    QRectF rect = layout->boundingRect();
    rect.moveTopLeft(layout->position());
    return rect;
}

int LazyTextLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const {
    const int index = indexAt(point.y());
    if (index < 0) {
        return -1;
    }
    const QTextBlock block = document()->findBlockByNumber(index);
    const QRectF rect = blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    const QPointF at = point - rect.topLeft();
    const int lines = layout->lineCount();
    // A fuzzy hit still has to yield a position, so it gets the start of the block.
    if (lines == 0) {
        return accuracy == Qt::ExactHit ? -1 : block.position();
    }
    int chosen = lines - 1;
    for (int k = 0; k < lines; ++k) {
        const QTextLine line = layout->lineAt(k);
        if (at.y() < line.y() + line.height()) {
            chosen = k;
            break;
        }
    }
    const QTextLine line = layout->lineAt(chosen);
    if (accuracy == Qt::ExactHit && !line.naturalTextRect().contains(at)) {
        return -1;
    }
    return block.position() + line.xToCursor(at.x());
}

// Lays out the blocks in the clip as it reaches them. Each top is read afresh inside the loop,
// because a block that has just grown pushes down those after it.
void LazyTextLayout::draw(QPainter* painter, const PaintContext& context) {
    if (heights.empty()) {
        return;
    }
    const QRectF clip =
        context.clip.isValid() ? context.clip : QRectF(QPointF(0, 0), documentSize());
    const int cursorWidth = property("cursorWidth").isValid() ? property("cursorWidth").toInt() : 1;
    int index = indexAt(clip.top());
    bool grew = false;
    for (QTextBlock block = document()->findBlockByNumber(index); block.isValid();
         block = block.next(), ++index) {
        if (top(index) > clip.bottom()) {
            break;
        }
        // ensure stands first so that it runs for each block; the repaint is asked for once, from
        // the topmost change, and covers all that follows.
        if (ensure(block) && !grew) {
            // What lies below moved; the part of it outside this paint is stale.
            grew = true;
            emit update(QRectF(0, top(index), unbounded, unbounded));
        }
        QTextLayout* layout = block.layout();
        layout->setPosition(QPointF(document()->documentMargin(),
                                    top(index) + gaps[static_cast<std::size_t>(index)]));
        const int from = block.position();
        const int length = block.length();
        QList<QTextLayout::FormatRange> selections;
        for (const Selection& selection : context.selections) {
            // Selections are in document positions and the layout wants block ones. For a block at
            // 100 with length 20, a selection from 110 to 130 becomes start 10, length 10.
            const int start = selection.cursor.selectionStart() - from;
            const int end = selection.cursor.selectionEnd() - from;
            if (start < length && end > 0 && end > start) {
                selections.append({std::max(0, start), std::min(length, end) - std::max(0, start),
                                   selection.format});
            }
        }
        layout->draw(painter, QPointF(0, 0), selections, clip);
        const int cursor = context.cursorPosition;
        if (cursor >= from && cursor < from + length) {
            layout->drawCursor(painter, QPointF(0, 0), cursor - from, cursorWidth);
        }
    }
    if (grew) {
        sizeMayHaveChanged();
    }
}

// Lays out the blocks in view, and margin beyond it on both sides, before they are painted. The
// result is the scroll position that keeps the same text at the top: with viewTop 1000 lying 10
// into a block, and 40 of growth above that block, it is 1040. The size is announced at once,
// before the caller has that position.
qreal LazyTextLayout::prepare(qreal viewTop, qreal height, qreal margin) {
    if (heights.empty()) {
        return viewTop;
    }
    const int anchor = indexAt(viewTop);
    const qreal within = viewTop - top(anchor);
    int index = indexAt(std::max<qreal>(0, viewTop - margin));
    bool changed = false;
    for (QTextBlock block = document()->findBlockByNumber(index); block.isValid();
         block = block.next(), ++index) {
        // The band's lower edge moves with what grows above it.
        if (top(index) > top(anchor) + within + height + margin) {
            break;
        }
        // ensure comes first here too; the other way round, the first change would stop the
        // remaining blocks from being laid out.
        changed = ensure(block) || changed;
    }
    if (changed) {
        lastSize = documentSize();
        emit documentSizeChanged(lastSize);
    }
    return top(anchor) + within;
}

void LazyTextLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
    const int length = document()->characterCount();
    // The character count includes the final paragraph separator, hence the 1 taken off.
    const bool whole = from == 0 && charsAdded >= length - 1;
    const bool sameBlocks = static_cast<std::size_t>(document()->blockCount()) == heights.size();
    if (whole && sameBlocks && textWidth() == width && measuredCount == 0) {
        // Taking the document into a view announces it whole again: nothing is laid out that
        // could be stale, and an estimate is corrected when its block is laid out.
    } else if (whole || !sameBlocks || textWidth() != width) {
        // The arrays go by block number, so a different block count makes them useless as they
        // stand, and a new width outdates both lines and estimates.
        rebuild();
        emit update(QRectF(0, 0, unbounded, unbounded));
    } else {
        QTextBlock block = document()->findBlock(from);
        // A range reaching past the end gives an invalid block, and the loop then runs to the
        // document's last block.
        const QTextBlock last = document()->findBlock(from + std::max(charsRemoved, charsAdded));
        const int first = block.blockNumber();
        for (; block.isValid(); block = block.next()) {
            const int index = block.blockNumber();
            const auto i = static_cast<std::size_t>(index);
            if (measured[i]) {
                // Clearing the mark makes ensure lay the block out again at its next use; until
                // then the new estimate stands in the sums.
                measured[i] = false;
                --measuredCount;
            }
            gaps[i] = gapBefore(index, block);
            setHeight(index, std::ceil(gaps[i] + estimate(block)));
            if (block == last) {
                break;
            }
        }
        emit update(QRectF(0, top(std::max(0, first)), unbounded, unbounded));
    }
    lastSize = documentSize();
    emit documentSizeChanged(lastSize);
}
