/*
 * One menu serves both the tree and the hit list. A context-menu request finds the row, turns it
 * into a reference and calls popup, which keeps it in shownRef; the chosen action then emits that
 * reference in its signal.
 */
#include "ui/browser/DocumentMenu.h"

#include "ui/browser/EurovocWin.h"

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QTreeWidget>

TDocumentMenu::TDocumentMenu(QWidget& window, QTreeWidget& tree, QListView& hits,
                             Reference hitReference,
                             const std::function<QString(const char*)>& caption)
    : QObject(&window) {
    menu = new QMenu(&window);
    menu->setObjectName(QStringLiteral("documentMenu"));
    find = menu->addAction(caption("Pronađi u dokumentu"));
    find->setObjectName(QStringLiteral("pronadjiUDokumentu"));
    assign = menu->addAction(caption("Dodijeli dokumentu"));
    assign->setObjectName(QStringLiteral("dodijeliDokumentu"));
    // shownRef is read when the action is chosen, so one connection serves whatever record the
    // menu was last opened for.
    connect(find, &QAction::triggered, this, [this] { emit findInDocumentRequested(shownRef); });
    connect(assign, &QAction::triggered, this,
            [this] { emit assignToDocumentRequested(shownRef); });

    // A menu key press arrives at the current item's place, a right click where it is.
    tree.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&tree, &QWidget::customContextMenuRequested, this, [this, &tree](const QPoint& pos) {
        QTreeWidgetItem* item = tree.itemAt(pos);
        if (item == nullptr) {
            item = tree.currentItem();
        }
        if (item != nullptr) {
            // The position is in the viewport's coordinates, without the frame, so it is the
            // viewport that maps it to the screen.
            popup(TEurovocWinForm::referenceOf(item), tree.viewport()->mapToGlobal(pos));
        }
    });
    hits.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&hits, &QWidget::customContextMenuRequested, this,
            [this, &hits, hitReference](const QPoint& pos) {
                QModelIndex index = hits.indexAt(pos);
                if (!index.isValid()) {
                    index = hits.currentIndex();
                }
                if (index.isValid()) {
                    popup(hitReference(index), hits.viewport()->mapToGlobal(pos));
                }
            });
}

void TDocumentMenu::popup(int32_t ref, const QPoint& globalPos) {
    // Covers hits without a record; shownRef keeps its former value.
    if (ref < 0) {
        return;
    }
    // Set before the menu opens, because popup returns at once and the actions read it later.
    shownRef = ref;
    // Not modal: the window goes on while the menu is open, and a test can pick the item.
    menu->popup(globalPos);
}
