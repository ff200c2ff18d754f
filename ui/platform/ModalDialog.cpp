#include "ui/platform/ModalDialog.h"

#include <QCoreApplication>

#include <deque>

namespace {
std::deque<TModalDialog::Action> actions;
} // namespace

int TModalDialog::exec(QDialog& dialog) {
    if (actions.empty()) {
        return dialog.exec();
    }
    const Action action = std::move(actions.front());
    actions.pop_front();
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    dialog.activateWindow();
    action(dialog);
    if (dialog.isVisible()) {
        dialog.reject();
    }
    // What closing it set off (the focus leaving it) is over when the caller goes on, as
    // after a modal loop.
    QCoreApplication::processEvents();
    return dialog.result();
}

void TModalDialog::setNextAction(Action action) {
    actions.push_back(std::move(action));
}

int TModalDialog::pendingActions() {
    return static_cast<int>(actions.size());
}
