#pragma once

// What the window tests share: typing, answering modal windows, opening a database through
// the browser's menu and its file dialog.
#include "ui/browser/EurovocWin.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace uitest {

// Answers every message box that comes up while it lives: keeps "caption|text" of the
// last one and closes it with its default button.
class MessageBoxWatcher {
public:
    MessageBoxWatcher() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                message = box->windowTitle() + QStringLiteral("|") + box->text();
                box->accept();
            }
        });
        timer.start(10);
    }
    QString message;

private:
    QTimer timer;
};

// Types `text` into `widget` key by key; QTest's own typing knows only ASCII.
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Runs `trigger`, which opens a modal window, and hands that window to `onModal` once it
// is on screen; `onModal` must close it.
inline void WithModal(const std::function<void()>& trigger,
                      const std::function<void(QWidget*)>& onModal) {
    auto* poll = new QTimer;
    bool handled = false;
    int tries = 0;
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && !handled) {
            handled = true;
            poll->stop();
            onModal(modal);
        } else if (++tries > 500) {
            poll->stop();
        }
    });
    poll->start(10);
    trigger();
    delete poll;
    ASSERT_TRUE(handled) << "no modal window appeared";
}

// Opens `file` through the menu and its file dialog; returns the text of a message box
// that the opening showed, empty when none.
inline QString OpenFromMenu(TEurovocWinForm& form, const QString& file) {
    // The widget dialog, which a test can fill in.
    form.openDatabaseDialog->setOption(QFileDialog::DontUseNativeDialog);
    // The error report comes up from inside the dialog's accept.
    std::optional<MessageBoxWatcher> watch;
    WithModal([&] { form.otvoriBazu->trigger(); },
              [&](QWidget* modal) {
                  auto* dialog = qobject_cast<QFileDialog*>(modal);
                  ASSERT_NE(dialog, nullptr);
                  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                  ASSERT_NE(name, nullptr);
                  name->setText(QFileInfo(file).absoluteFilePath());
                  watch.emplace();
                  static_cast<QDialog*>(dialog)->accept();
                  QTest::qWait(50);
                  if (dialog->isVisible()) {
                      ADD_FAILURE()
                          << "file dialog refused "
                          << dialog->selectedFiles().join(QStringLiteral(",")).toStdString()
                          << " msg " << (watch ? watch->message.toStdString() : "");
                      dialog->reject();
                  }
              });
    for (int i = 0; i < 100 && QApplication::activeModalWidget(); ++i) {
        QTest::qWait(10);
    }
    const QString message = watch ? watch->message : QString();
    watch.reset();
    // Back to the browser, as after any dialog.
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    return message;
}

// The text and caption of the message box that `trigger` shows.
inline QString MessageOf(const std::function<void()>& trigger) {
    QString text;
    WithModal(trigger, [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        text = box->windowTitle() + QStringLiteral("|") + box->text();
        box->accept();
    });
    return text;
}

} // namespace uitest

using uitest::MessageBoxWatcher;
using uitest::MessageOf;
using uitest::OpenFromMenu;
using uitest::TypeText;
using uitest::WithModal;
