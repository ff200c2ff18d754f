// The browser's way into the document window: a context menu on the tree and on the hits.
#include "ui/browser/EurovocWin.h"

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QTreeWidget>

void TEurovocWinForm::buildDocumentMenu() {
    documentMenu = new QMenu(this);
    documentMenu->setObjectName(QStringLiteral("documentMenu"));
    pronadjiUDokumentu = documentMenu->addAction(toDisplayText("Pronađi u dokumentu"));
    pronadjiUDokumentu->setObjectName(QStringLiteral("pronadjiUDokumentu"));
    connect(pronadjiUDokumentu, &QAction::triggered, this,
            [this] { emit findInDocumentRequested(pronadjiUDokumentu->data().toInt()); });

    // A menu key press arrives at the current item's place, a right click where it is.
    treeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(treeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QTreeWidgetItem* item = treeView->itemAt(pos);
        if (item == nullptr) {
            item = treeView->currentItem();
        }
        if (item != nullptr) {
            showDocumentMenu(referenceOf(item), treeView->viewport()->mapToGlobal(pos));
        }
    });
    resultsView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(resultsView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QModelIndex index = resultsView->indexAt(pos);
        if (!index.isValid()) {
            index = resultsView->currentIndex();
        }
        if (query && index.isValid() && index.row() < query->GetCount()) {
            showDocumentMenu(query->GetId(index.row()), resultsView->viewport()->mapToGlobal(pos));
        }
    });
}

void TEurovocWinForm::showDocumentMenu(int32_t ref, const QPoint& globalPos) {
    if (ref < 0) {
        return;
    }
    pronadjiUDokumentu->setData(ref);
    // Not modal: the window goes on while the menu is open, and a test can pick the item.
    documentMenu->popup(globalPos);
}
