#pragma once

#include <QString>

class QFileDialog;

// Every file the user picks goes through here. A test names the next file beforehand;
// the dialog is then not shown, and the window goes on as if the user had chosen that file.
// Each dialog starts in the folder its own last file was chosen from, for the rest of the
// run; nothing of it is kept on disk.
class TFileDialog {
public:
    // Runs `dialog` modally; the chosen file, or an empty name when the user cancels.
    static QString chooseFile(QFileDialog& dialog);

    // The answer of the next chooseFile; an empty name answers as a cancel.
    static void setNextFileName(const QString& fileName);
    // Whether a set answer is still waiting for its dialog.
    static bool hasNextFileName();
};
