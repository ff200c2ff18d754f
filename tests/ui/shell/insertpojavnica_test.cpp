/*
 * Drives the search dialog with simulated mouse and key input and checks what it leaves in its
 * text, kind and caseSensitive members. A test that shows the dialog hands runDialog a callback,
 * which acts on the widgets while the modal call is still running, so the callback must end by
 * closing the dialog. The result members are read after that call returns. Widgets are found by
 * object name, so renaming one in the form breaks these tests.
 */
#include "ui/shell/InsertPojavnica.h"

#include "ui/platform/DisplayText.h"

#include "tests/ui/UiTestSupport.h"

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

// Runs the dialog as the document window does, lets `user` act on it, and returns the
// dialog's result.
int runDialog(TInsertPojavnicaForm& dialog, const std::function<void()>& user) {
    // Registered before exec, because exec does not return until the dialog is closed. The lambda
    // holds `user` by reference, which stays valid as exec returns within this same call.
    NextDialog<TInsertPojavnicaForm>([&](TInsertPojavnicaForm&) { user(); });
    return TModalDialog::exec(dialog);
}

template <class T> T* part(const TInsertPojavnicaForm& dialog, const char* name) {
    return Part<T>(dialog, name);
}
QLineEdit* edit(const TInsertPojavnicaForm& dialog) {
    return part<QLineEdit>(dialog, "Edit1");
}
QCheckBox* checkBox(const TInsertPojavnicaForm& dialog) {
    return part<QCheckBox>(dialog, "CheckBox1");
}
QRadioButton* radio(const TInsertPojavnicaForm& dialog, const char* name) {
    return part<QRadioButton>(dialog, name);
}
QPushButton* button(const TInsertPojavnicaForm& dialog, const char* name) {
    return part<QPushButton>(dialog, name);
}

// Clicks near the left edge, on the round mark. A radio button reacts to its mark and label, not
// to its whole rectangle, so a click in the centre could miss when the widget is wider than its
// text.
void click(QRadioButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

TEST(InsertPojavnica, Layout) {
    TInsertPojavnicaForm dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("EUROVOC Sarna :: pretraga"));
    EXPECT_EQ(dialog.size(), QSize(315, 206));
    EXPECT_EQ(part<QLabel>(dialog, "Label1")->text(), QStringLiteral("Unesite objekt pretrage :"));
    EXPECT_EQ(part<QGroupBox>(dialog, "GroupBox1")->title(), QStringLiteral(" Pretraga "));
    EXPECT_EQ(radio(dialog, "RadioButton1")->text(), QStringLiteral("Pojavnica"));
    EXPECT_EQ(radio(dialog, "RadioButton2")->text(), QStringLiteral("Lema"));
    EXPECT_EQ(checkBox(dialog)->text(), QStringLiteral("Razlikuj velika i mala slova"));
    EXPECT_EQ(button(dialog, "Button1")->text(), QStringLiteral("OK"));
    EXPECT_EQ(button(dialog, "Button2")->text(), QStringLiteral("Odustani"));
    EXPECT_TRUE(button(dialog, "Button1")->isDefault());
    // Of these six names Edit1 is the one the checks above do not touch. Streaming the name shows
    // which lookup failed.
    for (const char* name :
         {"Edit1", "RadioButton1", "RadioButton2", "CheckBox1", "Button1", "Button2"}) {
        EXPECT_NE(dialog.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    }
}

TEST(InsertPojavnica, OkGivesTextKindAndCase) {
    TInsertPojavnicaForm dialog;
    const int result = runDialog(dialog, [&] {
        EXPECT_TRUE(edit(dialog)->hasFocus());
        edit(dialog)->insert(QStringLiteral("Kuća"));
        // A single click has to end in caseSensitive being true, so this also checks that the box
        // starts unmarked.
        QTest::mouseClick(checkBox(dialog), Qt::LeftButton, {},
                          QPoint(6, checkBox(dialog)->height() / 2));
        QTest::mouseClick(button(dialog, "Button1"), Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // The text is held as code page 1250 bytes, not UTF-8: "Kuća" is 4 bytes here, while in UTF-8
    // the ć alone would take 2.
    EXPECT_EQ(dialog.text, ToCp1250(QStringLiteral("Kuća")));
    // No radio button was clicked, so 1 is the kind for the default choice, RadioButton1.
    EXPECT_EQ(dialog.kind, 1);
    EXPECT_TRUE(dialog.caseSensitive);
}

TEST(InsertPojavnica, LemmaDisablesTheCheckBoxButItsMarkStillCounts) {
    TInsertPojavnicaForm dialog;
    checkBox(dialog)->setChecked(true);
    const int result = runDialog(dialog, [&] {
        edit(dialog)->insert(QStringLiteral("kuća"));
        click(radio(dialog, "RadioButton2"));
        EXPECT_FALSE(checkBox(dialog)->isEnabled());
        EXPECT_TRUE(checkBox(dialog)->isChecked());
        // Going back and forth checks that the box follows the radio buttons both ways. The last
        // click leaves RadioButton2 chosen, so the dialog is accepted with kind 2 and the box
        // disabled but still marked.
        click(radio(dialog, "RadioButton1"));
        EXPECT_TRUE(checkBox(dialog)->isEnabled());
        click(radio(dialog, "RadioButton2"));
        // Enter presses OK.
        QTest::keyClick(edit(dialog), Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog.kind, 2);
    EXPECT_TRUE(dialog.caseSensitive);
}

TEST(InsertPojavnica, ShowingAgainKeepsTextAndCheckButResetsKind) {
    TInsertPojavnicaForm dialog;
    runDialog(dialog, [&] {
        edit(dialog)->insert(QStringLiteral("knjiga"));
        checkBox(dialog)->setChecked(true);
        click(radio(dialog, "RadioButton2"));
        QTest::mouseClick(button(dialog, "Button1"), Qt::LeftButton);
    });
    // The same form object is shown a second time. The old text comes up fully selected, so typing
    // replaces it, while the choice of RadioButton2 from the first run is gone.
    runDialog(dialog, [&] {
        EXPECT_EQ(edit(dialog)->text(), QStringLiteral("knjiga"));
        EXPECT_EQ(edit(dialog)->selectedText(), QStringLiteral("knjiga"));
        EXPECT_TRUE(radio(dialog, "RadioButton1")->isChecked());
        EXPECT_TRUE(checkBox(dialog)->isEnabled());
        EXPECT_TRUE(checkBox(dialog)->isChecked());
        dialog.reject();
    });
}

TEST(InsertPojavnica, CancelAndCloseLeaveTheResult) {
    TInsertPojavnicaForm dialog;
    // An accepted run first, so that the two dismissed runs below have a stored result they could
    // wrongly overwrite.
    runDialog(dialog, [&] {
        edit(dialog)->insert(QStringLiteral("knjiga"));
        QTest::mouseClick(button(dialog, "Button1"), Qt::LeftButton);
    });
    const auto cancel = [&] {
        edit(dialog)->setText(QStringLiteral("drugo"));
        click(radio(dialog, "RadioButton2"));
        QTest::mouseClick(button(dialog, "Button2"), Qt::LeftButton);
    };
    EXPECT_EQ(runDialog(dialog, cancel), QDialog::Rejected);
    // Closing the window goes through QDialog's reject, so it gives the same result as the cancel
    // button.
    EXPECT_EQ(runDialog(dialog, [&] { dialog.close(); }), QDialog::Rejected);
    // Plain ASCII is the same in code page 1250, so no conversion is needed. Neither "drugo" nor
    // kind 2 from the cancelled run got through.
    EXPECT_EQ(dialog.text, std::string("knjiga"));
    EXPECT_EQ(dialog.kind, 1);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
