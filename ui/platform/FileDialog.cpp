#include "ui/platform/FileDialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>

#include <optional>

namespace {
std::optional<QString> nextFileName;
} // namespace

QString TFileDialog::chooseFile(QFileDialog& dialog) {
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

void TFileDialog::setNextFileName(const QString& fileName) {
    nextFileName = fileName;
}

bool TFileDialog::hasNextFileName() {
    return nextFileName.has_value();
}
