#pragma once

// What the window tests share: finding a window's parts by name, typing, and answering the
// file dialog, the message boxes and the program's own dialogs through their seams, so that
// no test waits for a modal window.
#include "ui/platform/FileDialog.h"
#include "ui/platform/MessageBox.h"
#include "ui/platform/ModalDialog.h"
#include "ui/platform/Timer.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace uitest {

// The part of `window` named `name`; a test failure when there is none.
template <class T> T* Part(const QObject& window, const char* name) {
    T* part = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(part, nullptr) << name;
    return part;
}

// Types `text` into `widget` key by key; QTest's own typing knows only ASCII.
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Lets the widgets handle what was posted to them (layouts, moves, focus), without waiting
// on the clock.
inline void Settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// "caption|text" of each message box answered since the last call, oldest first.
inline QStringList ShownMessages() {
    QStringList texts;
    for (const TMessageBox::Shown& box : TMessageBox::takeShown()) {
        texts << box.caption + QStringLiteral("|") + box.text;
    }
    return texts;
}

// Runs `action` with every message box it shows answered by OK; "caption|text" of the last
// one, empty when none came up.
inline QString MessageOf(const std::function<void()>& action, int answers = 8) {
    ShownMessages();
    for (int i = 0; i < answers; ++i) {
        TMessageBox::setNextAnswer(QMessageBox::Ok);
    }
    action();
    TMessageBox::discardAnswers();
    const QStringList shown = ShownMessages();
    return shown.isEmpty() ? QString() : shown.back();
}

// Triggers `item` with `file` as the answer of the file dialog it opens; the message box
// that the opening showed, empty when none.
inline QString OpenThroughDialog(QAction* item, const QString& file) {
    TFileDialog::setNextFileName(QFileInfo(file).absoluteFilePath());
    const QString message = MessageOf([&] { item->trigger(); });
    EXPECT_FALSE(TFileDialog::hasNextFileName()) << "no file dialog was opened";
    return message;
}

// What the user does in the next dialog of the program's own; `act` gets it shown and
// active.
template <class T> void NextDialog(std::function<void(T& dialog)> act) {
    TModalDialog::setNextAction([act](QDialog& shown) {
        auto* dialog = qobject_cast<T*>(&shown);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        act(*dialog);
    });
}

} // namespace uitest

using uitest::MessageOf;
using uitest::NextDialog;
using uitest::OpenThroughDialog;
using uitest::Part;
using uitest::Settle;
using uitest::ShownMessages;
using uitest::TypeText;
