#include "ui/shell/InsertPojavnica.h"

#include "ui/platform/DisplayText.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Shows the dialog modally, lets `user` act on it, and returns the dialog's result.
int runDialog(TInsertPojavnicaForm& dialog, const std::function<void()>& user) {
    QTimer::singleShot(20, [&] {
        EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
        user();
        if (dialog.isVisible()) {
            dialog.reject();
        }
    });
    return dialog.exec();
}

void click(QRadioButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

TEST(InsertPojavnica, Layout) {
    TInsertPojavnicaForm dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("EUROVOC Sarna :: pretraga"));
    EXPECT_EQ(dialog.size(), QSize(315, 206));
    EXPECT_EQ(dialog.Label1->text(), QStringLiteral("Unesite objekt pretrage :"));
    EXPECT_EQ(dialog.GroupBox1->title(), QStringLiteral(" Pretraga "));
    EXPECT_EQ(dialog.RadioButton1->text(), QStringLiteral("Pojavnica"));
    EXPECT_EQ(dialog.RadioButton2->text(), QStringLiteral("Lema"));
    EXPECT_EQ(dialog.CheckBox1->text(), QStringLiteral("Razlikuj velika i mala slova"));
    EXPECT_EQ(dialog.Button1->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.Button2->text(), QStringLiteral("Odustani"));
    EXPECT_TRUE(dialog.Button1->isDefault());
    for (const char* name :
         {"Edit1", "RadioButton1", "RadioButton2", "CheckBox1", "Button1", "Button2"}) {
        EXPECT_NE(dialog.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    }
}

TEST(InsertPojavnica, OkGivesTextKindAndCase) {
    TInsertPojavnicaForm dialog;
    const int result = runDialog(dialog, [&] {
        EXPECT_TRUE(dialog.Edit1->hasFocus());
        dialog.Edit1->insert(QStringLiteral("Kuća"));
        QTest::mouseClick(dialog.CheckBox1, Qt::LeftButton, {},
                          QPoint(6, dialog.CheckBox1->height() / 2));
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog.text, ToCp1250(QStringLiteral("Kuća")));
    EXPECT_EQ(dialog.kind, 1);
    EXPECT_TRUE(dialog.caseSensitive);
}

TEST(InsertPojavnica, LemmaDisablesTheCheckBoxButItsMarkStillCounts) {
    TInsertPojavnicaForm dialog;
    dialog.CheckBox1->setChecked(true);
    const int result = runDialog(dialog, [&] {
        dialog.Edit1->insert(QStringLiteral("kuća"));
        click(dialog.RadioButton2);
        EXPECT_FALSE(dialog.CheckBox1->isEnabled());
        EXPECT_TRUE(dialog.CheckBox1->isChecked());
        click(dialog.RadioButton1);
        EXPECT_TRUE(dialog.CheckBox1->isEnabled());
        click(dialog.RadioButton2);
        // Enter presses OK.
        QTest::keyClick(dialog.Edit1, Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog.kind, 2);
    EXPECT_TRUE(dialog.caseSensitive);
}

TEST(InsertPojavnica, ShowingAgainKeepsTextAndCheckButResetsKind) {
    TInsertPojavnicaForm dialog;
    runDialog(dialog, [&] {
        dialog.Edit1->insert(QStringLiteral("knjiga"));
        dialog.CheckBox1->setChecked(true);
        click(dialog.RadioButton2);
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    });
    runDialog(dialog, [&] {
        EXPECT_EQ(dialog.Edit1->text(), QStringLiteral("knjiga"));
        EXPECT_EQ(dialog.Edit1->selectedText(), QStringLiteral("knjiga"));
        EXPECT_TRUE(dialog.RadioButton1->isChecked());
        EXPECT_TRUE(dialog.CheckBox1->isEnabled());
        EXPECT_TRUE(dialog.CheckBox1->isChecked());
        dialog.reject();
    });
}

TEST(InsertPojavnica, CancelAndCloseLeaveTheResult) {
    TInsertPojavnicaForm dialog;
    runDialog(dialog, [&] {
        dialog.Edit1->insert(QStringLiteral("knjiga"));
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    });
    const auto cancel = [&] {
        dialog.Edit1->setText(QStringLiteral("drugo"));
        click(dialog.RadioButton2);
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    };
    EXPECT_EQ(runDialog(dialog, cancel), QDialog::Rejected);
    EXPECT_EQ(runDialog(dialog, [&] { dialog.close(); }), QDialog::Rejected);
    EXPECT_EQ(dialog.text, std::string("knjiga"));
    EXPECT_EQ(dialog.kind, 1);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
