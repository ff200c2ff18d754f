#pragma once

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>

#include <vector>

class QTextBlock;

// A document layout that shapes only the paragraphs that are asked for: those drawn, hit or
// measured (a cursor rectangle), and those a view prepares around what it shows. Every other
// paragraph has a height estimated from its length and its font, so opening a long document
// costs about as much as a plain-text view. Paragraphs are laid out as Qt's own layout lays
// out a frame of plain paragraphs: left and right margins, first-line indent, alignment, the
// larger of one paragraph's bottom and the next one's top margin between them; no tables,
// frames, lists or images (the RTF reader makes none).
//
// Heights change as paragraphs are measured; a view keeps what it shows in place with
// prepare(), which lays out the paragraphs around a visible band and says where the band's
// first paragraph has moved.
class LazyTextLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT
public:
    explicit LazyTextLayout(QTextDocument* document);

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;

    // Lays out the paragraphs from `margin` above `top` to `margin` below `top + height`.
    // Returns the offset at which the view shows what it showed at `top` before: `top` plus
    // how much the paragraphs above it grew or shrank.
    qreal prepare(qreal top, qreal height, qreal margin);

    // How many paragraphs are laid out now (for tests and benchmarks).
    int laidOutCount() const;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    struct Metrics {
        qreal lineSpacing = 0;
        qreal charWidth = 0;
    };

    void rebuild();
    qreal textWidth() const;
    qreal gapBefore(int index, const QTextBlock& block) const;
    qreal estimate(const QTextBlock& block) const;
    // Shapes the block when it is not laid out; true when its height changed.
    bool ensure(const QTextBlock& block) const;
    void setHeight(int index, qreal height) const;
    qreal top(int index) const; // where block `index`'s gap before it begins
    int indexAt(qreal y) const; // the block that spans document offset `y`
    qreal total() const;
    void sizeMayHaveChanged() const;

    // One height per block (its gap before it and its lines, rounded up to whole pixels, so
    // that keeping the view in place moves it by whole pixels), summed in a Fenwick tree so
    // that a block's offset and the block at an offset take logarithmic time.
    mutable std::vector<qreal> heights;
    mutable std::vector<qreal> sums;
    mutable std::vector<qreal> gaps;
    mutable std::vector<bool> measured;
    mutable int measuredCount = 0;
    qreal lastBottomMargin = 0;
    mutable QHash<int, Metrics> metrics; // by character format index
    mutable qreal widest = 0;
    mutable bool sizePending = false;
    mutable QSizeF lastSize;
    qreal width = 0;
};
