#pragma once

#include <QMessageBox>
#include <QString>

#include <vector>

// Every message box the windows show goes through here. A test sets the answers of the
// next boxes beforehand; those boxes are then not shown, and what they would have shown
// is kept for the test to read.
class TMessageBox {
public:
    // What one box said.
    struct Shown {
        QString caption;
        QString text;
        QString informativeText;
    };

    // Runs `box` modally, or answers it with the next set answer; the button pressed.
    static QMessageBox::StandardButton exec(QMessageBox& box);
    // A box with one OK button.
    static void show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                     const QString& text, const QString& informativeText = QString());

    // Queues the answer of the next box that is not yet answered.
    static void setNextAnswer(QMessageBox::StandardButton answer);
    // Answers set but not yet used.
    static int pendingAnswers();
    // Drops the answers not yet used, so that none answers a box it was not meant for.
    static void discardAnswers();
    // The boxes answered from the queue since the last call, oldest first; clears them.
    static std::vector<Shown> takeShown();
};
