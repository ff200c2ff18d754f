// The open dialogs as a user works them: a file name typed and Enter.
#include "ui/platform/FileDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Completion lists on screen: popups that show a file system's names.
int VisibleCompletionPopups() {
    // A completer's popup is a window of its own, while the dialog's file lists are child widgets
    // and so are not among the top-level ones.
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
    // Two names start with "alph" and one does not, so the typed prefix has something to complete
    // and stays ambiguous until "a.xml" follows.
    for (const char* name : {"alpha.xml", "alphabet.xml", "beta.xml"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    QFileDialog dialog(&owner, QStringLiteral("Open"), dir.path());
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The lookups by object name below need Qt's own widgets, which a native dialog would not
    // have.
    dialog.setOption(QFileDialog::DontUseNativeDialog);

    // A failed check inside the lambda returns from the lambda alone; this flag tells the test
    // body that the typing got as far as an open popup.
    bool popupWhileTyping = false;
    // Queued before chooseFile() because that call returns once the dialog is done; the typing
    // runs from the event loop meanwhile.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // The dialog reads its folder on a thread of Qt's own; its names complete once read.
        auto* names = dialog.findChild<QFileSystemModel*>();
        ASSERT_NE(names, nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(names->rowCount(names->index(dir.path())), 3, 3000);
        QTest::keyClicks(edit, QStringLiteral("alph"));
        QTRY_VERIFY_WITH_TIMEOUT(VisibleCompletionPopups() > 0, 3000);
        popupWhileTyping = true;
        QTest::keyClicks(edit, QStringLiteral("a.xml"));
        // Lets events still pending from the typing be handled before Return arrives.
        QCoreApplication::processEvents();
        QTest::keyClick(edit, Qt::Key_Return);
        // If Return did not accept the dialog, closing it here lets chooseFile() return and the
        // path check fail, rather than wait on.
        if (dialog.isVisible()) {
            dialog.reject();
        }
    });
    const QString chosen = TFileDialog::chooseFile(dialog);
    EXPECT_TRUE(popupWhileTyping);
    EXPECT_EQ(QDir::cleanPath(chosen), QDir::cleanPath(dir.filePath(QStringLiteral("alpha.xml"))));
    // A popup whose showing or hiding is still queued gets its turn before the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(VisibleCompletionPopups(), 0);
}

// The list of the dialog reads whole at its size, sizes and dates in the program's language.
TEST(FileDialog, ColumnsReadWholeAndInTheProgramsLanguage) {
    // A default-built QLocale is a copy of the current default, which is process-wide and is put
    // back on the last line.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Croatian, QLocale::Croatia));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"obrazovanje-za-odrzivi-razvoj-u-europskoj-uniji.xml", "kratko.xml"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The size is deliberately uneven: 73290 / 1024 is about 71.57, so its text needs a
        // decimal separator, and a Croatian one is a comma.
        file.write(QByteArray(73290, 'x'));
    }
    QWidget owner;
    owner.show();
    QFileDialog dialog(&owner, QStringLiteral("Open"), dir.path());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList cut;
    QStringList dates;
    QStringList sizes;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(view->model()->rowCount(view->rootIndex()) == 2, 3000);
        QCoreApplication::processEvents(); // the view lays the rows out
        // Forces the layout now, so that visualRect() below measures the current rows and columns.
        view->doItemsLayout();
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < view->model()->columnCount(view->rootIndex()); ++column) {
                const QModelIndex index = view->model()->index(row, column, view->rootIndex());
                const QString text = index.data().toString();
                // A text wider than its cell less the margin would be shown shortened; such texts
                // are gathered in `cut`.
                const int wanted = view->fontMetrics().horizontalAdvance(text);
                // The name column has the icon beside its text.
                const int room = view->visualRect(index).width() - (column == 0 ? 24 : 4);
                if (wanted > room) {
                    cut << text;
                }
                // In Qt's file system model column 1 holds the size and column 3 the date of
                // change.
                if (column == 1) {
                    sizes << text;
                }
                if (column == 3) {
                    dates << text;
                }
            }
        }
        // frameGeometry() counts the title bar and borders too, so the whole window has to fit on
        // the usable part of the screen.
        EXPECT_TRUE(
            QGuiApplication::primaryScreen()->availableGeometry().contains(dialog.frameGeometry()));
        dialog.reject();
    });
    TFileDialog::chooseFile(dialog);
    // Joined into one string, so that a failure prints the very texts that were cut.
    EXPECT_EQ(cut.join(QStringLiteral(" | ")).toStdString(), "");
    const QLocale croatian;
    // Both files have the same size, so the text is expected twice; an empty list, left by a
    // lambda that ended early, fails here.
    EXPECT_EQ(sizes.join(QStringLiteral(" | ")).toStdString(),
              QStringList(2, croatian.formattedDataSize(73290))
                  .join(QStringLiteral(" | "))
                  .toStdString());
    EXPECT_TRUE(sizes.front().contains(QLatin1Char(','))) << sizes.front().toStdString();
    // The folder was last changed when the files were made in it, so its date stands for theirs;
    // the column goes on with the time, hence startsWith().
    const QString today =
        croatian.toString(QFileInfo(dir.path()).lastModified().date(), QLocale::ShortFormat);
    ASSERT_EQ(dates.size(), 2);
    EXPECT_TRUE(dates.front().startsWith(today)) << dates.front().toStdString();
    QLocale::setDefault(previous);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
