#include "ui/platform/FileDialog.h"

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
    if (dialog.exec() != QDialog::Accepted) {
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
