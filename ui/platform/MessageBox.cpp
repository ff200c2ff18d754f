/*
 * Two lists shared by the whole program stand between the callers and the screen: a box takes the
 * oldest waiting answer and leaves its texts in `shown`, and it runs modally only when no answer
 * waits.
 */
#include "ui/platform/MessageBox.h"

#include <deque>
#include <utility>
#include <vector>

namespace {
std::deque<QMessageBox::StandardButton> answers;
std::vector<TMessageBox::Shown> shown;
} // namespace

QMessageBox::StandardButton TMessageBox::exec(QMessageBox& box) {
    if (answers.empty()) {
        box.exec();
        // A button that is not a standard one comes back as NoButton.
        return box.standardButton(box.clickedButton());
    }
    const QMessageBox::StandardButton answer = answers.front();
    answers.pop_front();
    shown.push_back({box.windowTitle(), box.text(), box.informativeText()});
    return answer;
}

void TMessageBox::show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                       const QString& text, const QString& informativeText) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.setInformativeText(informativeText);
    exec(box);
}

void TMessageBox::setNextAnswer(QMessageBox::StandardButton answer) {
    answers.push_back(answer);
}

int TMessageBox::pendingAnswers() {
    return static_cast<int>(answers.size());
}

void TMessageBox::discardAnswers() {
    answers.clear();
}

std::vector<TMessageBox::Shown> TMessageBox::takeShown() {
    // The exchange leaves an empty list behind, so the next call returns only later boxes.
    return std::exchange(shown, {});
}
