#include "ui/platform/FileDialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QVariant>

#include <optional>

namespace {
std::optional<QString> nextFileName;
// Each dialog's own: a thesaurus and the documents are kept in different folders.
const char* const lastFolderProperty = "lumoLastFolder";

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
