#include "ui/platform/FileDialog.h"

#include "ui/platform/EventHook.h"
#include "ui/platform/ScreenFit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVariant>

#include <optional>

namespace {
std::optional<QString> nextFileName;
// Each dialog's own: a thesaurus and the documents are kept in different folders.
const char* const lastFolderProperty = "lumoLastFolder";

// Sizes and dates as the program's locale writes them: Qt's file model writes them in the
// system's, which on a desktop without a language is C ("21 Dec 2026", "3.16 KiB").
class TLocalFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role == Qt::DisplayRole && files && (index.column() == 1 || index.column() == 3)) {
            const QModelIndex source = mapToSource(index);
            const QLocale locale;
            if (index.column() == 3) {
                return locale.toString(files->lastModified(source), QLocale::ShortFormat);
            }
            if (!files->isDir(source)) {
                return locale.formattedDataSize(files->size(source));
            }
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Every column as wide as its texts; the dialog grows (within the screen) where the list
// has no room for them all.
void FitColumns(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view || !view->model()) {
        return;
    }
    QHeaderView* header = view->header();
    header->resizeSections(QHeaderView::ResizeToContents);
    const int gap = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    int needed = gap;
    for (int column = 0; column < header->count(); ++column) {
        needed += header->sectionSize(column);
    }
    const int room = view->viewport()->width();
    if (needed > room && view->isVisible()) {
        dialog.resize(dialog.width() + needed - room, dialog.height());
        if (const QScreen* screen = dialog.screen()) {
            FitWindowInto(dialog, screen->availableGeometry());
        }
    }
    // What is left over goes to the names.
    const int spare = view->viewport()->width() - needed;
    if (spare > 0) {
        header->resizeSection(0, header->sectionSize(0) + spare);
    }
}

void Prepare(QFileDialog& dialog) {
    const char* const prepared = "lumoColumnsPrepared";
    if (dialog.property(prepared).toBool()) {
        return;
    }
    dialog.setProperty(prepared, true);
    auto* files = dialog.findChild<QFileSystemModel*>();
    if (!files) {
        return; // the platform's own dialog
    }
    dialog.setProxyModel(new TLocalFileColumns(&dialog));
    QObject::connect(files, &QFileSystemModel::directoryLoaded, &dialog,
                     [&dialog] { FitColumns(dialog); });
    HookEvents(&dialog, &dialog, [&dialog](QEvent* event) {
        if (event->type() == QEvent::Show) {
            QTimer::singleShot(0, &dialog, [&dialog] { FitColumns(dialog); });
        }
        return false;
    });
}

QString Choose(QFileDialog& dialog) {
    if (nextFileName) {
        const QString answer = *nextFileName;
        nextFileName.reset();
        return answer;
    }
    const int result = dialog.exec();
    // Qt's own dialog leaves its name completion up when Enter accepts a typed name.
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
        if (QAbstractItemView* popup = completer->popup()) {
            popup->hide();
        }
    }
    if (result != QDialog::Accepted) {
        return QString();
    }
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}
} // namespace

QString TFileDialog::chooseFile(QFileDialog& dialog) {
    Prepare(dialog);
    const QString lastFolder = dialog.property(lastFolderProperty).toString();
    if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir()) {
        dialog.setDirectory(lastFolder);
    }
    const QString chosen = Choose(dialog);
    if (!chosen.isEmpty()) {
        dialog.setProperty(lastFolderProperty, QFileInfo(chosen).absolutePath());
    }
    return chosen;
}

void TFileDialog::setNextFileName(const QString& fileName) {
    nextFileName = fileName;
}

bool TFileDialog::hasNextFileName() {
    return nextFileName.has_value();
}
