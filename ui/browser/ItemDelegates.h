#pragma once

#include <QListView>
#include <QRect>
#include <QStyledItemDelegate>
#include <QTreeWidget>

class TResultsModel;

// A tree widget that tells where the text of an item lies.
class TTreeView : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    QModelIndex indexOf(QTreeWidgetItem* item) const { return indexFromItem(item); }
};

// Measures where an item's text lies; the drawing itself is the standard one.
class TTreeItemDelegate : public QStyledItemDelegate {
public:
    explicit TTreeItemDelegate(QTreeWidget* view) : QStyledItemDelegate(view), tree(view) {}

    // The rectangle that the item's text takes, in viewport coordinates.
    QRect textRect(const QModelIndex& index) const;

private:
    QTreeWidget* tree;
};

// Where the parts of a hit lie inside its row: its kind image, then its text.
QRect HitIconRect(const QRect& row);
QRect HitLabelRect(const QRect& row);

// Draws a hit: its kind image, then its text in up to three runs with the matched part
// in pure red.
class TResultsDelegate : public QStyledItemDelegate {
public:
    TResultsDelegate(QListView* view, const TResultsModel& results)
        : QStyledItemDelegate(view), list(view), model(results) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override;
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    QListView* list;
    const TResultsModel& model;
};
