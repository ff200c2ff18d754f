/*
 * Measures where the text of a tree item lies and paints the rows of the hit list. The two free
 * functions split a hit's row into image and label, and paint() takes its geometry from them, so
 * other code that calls them gets the same places. The hit delegate reads the caption, match
 * position and icon from the index but the match length from the results model, because one length
 * holds for the whole search.
 */
#include "ui/browser/ItemDelegates.h"

#include "ui/browser/ResultsModel.h"
#include "ui/platform/RecordImages.h"

#include <QPainter>

#include <algorithm>

namespace {

// Each hit reports this width whatever its text, so laying out the list needs no caption to be
// measured.
constexpr int kResultColumnWidth = 1200;

} // namespace

// Rebuilds the style option for the item from the tree's own font, icon size and rectangle, then
// asks the style for the text cell. The cell can be much wider than the text, so it is narrowed
// afterwards.
QRect TTreeItemDelegate::textRect(const QModelIndex& index) const {
    QStyleOptionViewItem opt;
    opt.initFrom(tree);
    opt.rect = tree->visualRect(index);
    opt.decorationSize = tree->iconSize();
    opt.widget = tree;
    opt.font = tree->font();
    opt.fontMetrics = QFontMetrics(tree->font());
    initStyleOption(&opt, index);
    const QStyle* style = tree->style();
    QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, tree);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
    // Text 80 wide with a margin of 3 uses 86: a cell of 200 shrinks to 86, while a cell of 50
    // stays at 50.
    const int used = opt.fontMetrics.horizontalAdvance(opt.text) + 2 * margin;
    r.setWidth(std::min(r.width(), used));
    return r;
}

// Where the parts of a hit lie inside its row.
QRect HitIconRect(const QRect& row) {
    // Centred by whole pixels: with 5 to spare, 2 go above the image and 3 below.
    return QRect(row.left() + 2, row.top() + (row.height() - recordImageSize) / 2, recordImageSize,
                 recordImageSize);
}
QRect HitLabelRect(const QRect& row) {
    const QRect icon = HitIconRect(row);
    // QRect::right() is the last pixel inside, hence the extra 1. For a row from 0 to 1199 and an
    // image of, say, 16, the icon covers 2 to 17 and the label runs from 21 to 1199.
    return QRect(icon.right() + 1 + 3, row.top(), row.right() - icon.right() - 3, row.height());
}

QSize TResultsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int h = std::max(recordImageSize + 2, option.fontMetrics.height() + 3);
    return QSize(kResultColumnWidth, h);
}

void TResultsDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    p->save();
    const QRect row = option.rect;
    const QRect label = HitLabelRect(row);
    // The coloured area starts at the label, leaving the icon's side unfilled, and ends 3 pixels
    // past the row's right edge.
    const QRect bounds(label.left(), row.top(), row.right() + 3 - label.left() + 1, row.height());
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    // The Active group is named outright, so a selected hit keeps its colours when the window is
    // inactive.
    const QColor text = selected ? pal.color(QPalette::Active, QPalette::HighlightedText)
                                 : pal.color(QPalette::Active, QPalette::Text);
    p->fillRect(bounds, selected ? pal.color(QPalette::Active, QPalette::Highlight)
                                 : pal.color(QPalette::Active, QPalette::Base));
    if ((option.state & QStyle::State_HasFocus) && list->hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(list);
        focus.rect = bounds;
        focus.backgroundColor =
            selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
        list->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, list);
    }

    const QString caption = index.data(Qt::DisplayRole).toString();
    const int position =
        std::clamp(index.data(Qt::UserRole).toInt(), 0, static_cast<int>(caption.size()));
    // A match is cut at the caption's end: 10 characters, position 8 and length 5 leave 2 in red.
    // With position 4 and length 3 the runs are 0-3, 4-6 and 7-9.
    const int red = std::min(model.matchLength(), static_cast<int>(caption.size()) - position);
    p->setFont(option.font);
    p->setBackgroundMode(Qt::TransparentMode);
    const int textTop = label.top() + 1;
    int x = label.left() + 2;
    // Each run is shaped once: the drawing reports its width, trailing spaces included,
    // and the next run starts there. Text is never wrapped nor clipped to its run.
    auto run = [&](const QString& part, const QColor& colour) {
        const QRect r(x, textTop, std::max(1, label.right() - x + 1), label.height() - 1);
        QRectF drawn;
        p->setPen(colour);
        p->drawText(r,
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine |
                        Qt::TextIncludeTrailingSpaces | Qt::TextDontClip,
                    part, &drawn);
        x += qRound(drawn.width());
    };
    if (position > 0) {
        run(caption.left(position), text);
    }
    if (model.matchLength() > 0 && red > 0) {
        run(caption.mid(position, red), QColor(255, 0, 0));
    }
    if (position + std::max(red, 0) < caption.size()) {
        run(caption.mid(position + std::max(red, 0)), text);
    }
    // Drawn at the screen's pixel ratio, so that it stays sharp on a dense screen.
    const QPixmap image =
        index.data(Qt::DecorationRole)
            .value<QIcon>()
            .pixmap(QSize(recordImageSize, recordImageSize), p->device()->devicePixelRatioF());
    if (!image.isNull()) {
        p->drawPixmap(HitIconRect(row).topLeft(), image);
    }
    p->restore();
}
