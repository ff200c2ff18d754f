// The open dialogs as a user works them: a file name typed and Enter.
#include "ui/platform/FileDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Completion lists on screen: popups that show a file system's names.
int VisibleCompletionPopups() {
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QAbstractItemView*>(w) != nullptr && w->isVisible()) {
            ++shown;
        }
    }
    return shown;
}

TEST(FileDialog, TypedNameAndEnterLeaveNoCompletionBehind) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"alpha.xml", "alphabet.xml", "beta.xml"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    QFileDialog dialog(&owner, QStringLiteral("Open"), dir.path());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);

    bool popupWhileTyping = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // The dialog reads its folder in the background; its names complete once read.
        QTest::qWait(300);
        QTest::keyClicks(edit, QStringLiteral("alph"));
        QTRY_VERIFY_WITH_TIMEOUT(VisibleCompletionPopups() > 0, 3000);
        popupWhileTyping = true;
        QTest::keyClicks(edit, QStringLiteral("a.xml"));
        QTest::qWait(50);
        QTest::keyClick(edit, Qt::Key_Return);
        if (dialog.isVisible()) {
            dialog.reject();
        }
    });
    const QString chosen = TFileDialog::chooseFile(dialog);
    EXPECT_TRUE(popupWhileTyping);
    EXPECT_EQ(QDir::cleanPath(chosen), QDir::cleanPath(dir.filePath(QStringLiteral("alpha.xml"))));
    QTest::qWait(50);
    EXPECT_EQ(VisibleCompletionPopups(), 0);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
