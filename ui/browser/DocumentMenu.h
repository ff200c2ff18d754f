#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QAction;
class QListView;
class QMenu;
class QModelIndex;
class QPoint;
class QTreeWidget;
class QWidget;

// The browser's way to the open document: the context menu of the thesaurus tree and of the
// search hits, for the record under the mouse (or the current one, from the menu key).
// It only announces what was chosen; the shell decides what happens in the other windows.
class TDocumentMenu : public QObject {
    Q_OBJECT
public:
    // The record (or UF reference) a hit shows, -1 for none.
    using Reference = std::function<int32_t(const QModelIndex& hit)>;

    // The menu belongs to `window`; `caption` turns a Croatian caption into the window's text.
    TDocumentMenu(QWidget& window, QTreeWidget& tree, QListView& hits, Reference hitReference,
                  const std::function<QString(const char*)>& caption);

    // Opens the menu for `ref` at `globalPos`; nothing for -1.
    void popup(int32_t ref, const QPoint& globalPos);

signals:
    // "Pronađi u dokumentu": a record Id or UF reference.
    void findInDocumentRequested(int32_t ref);
    // "Dodijeli dokumentu": the record is to be chosen for the document.
    void assignToDocumentRequested(int32_t ref);

private:
    QMenu* menu = nullptr;
    QAction* find = nullptr;
    QAction* assign = nullptr;
    int32_t shownRef = -1;
};
