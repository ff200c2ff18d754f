#pragma once

#include <QDialog>

#include <functional>

// Every dialog of the program's own that the windows run modally goes through here. A test
// sets what the user does in the next one; the dialog is then shown without a modal loop,
// the action runs on it (typing, clicking its buttons), and its result is what the action
// left: accepted, rejected, or rejected when the action left it open.
class TModalDialog {
public:
    using Action = std::function<void(QDialog& dialog)>;

    // Runs `dialog` modally, or with the next set action; the dialog's result.
    static int exec(QDialog& dialog);

    // Queues the action of the next dialog that has none yet.
    static void setNextAction(Action action);
    // Actions set but not yet used.
    static int pendingActions();
};
