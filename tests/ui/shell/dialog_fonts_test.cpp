// The dialogs and the about box at the larger application fonts a user may choose: every
// text keeps the room it asks for, inside its dialog.
#include "ui/browser/EurovocWinFind.h"
#include "ui/shell/AboutLumo.h"
#include "ui/shell/InsertPojavnica.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Holds a factory and not a dialog, because the table below is built before main creates the
// QApplication, and Qt widgets may only be constructed after it.
struct Dialog {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> create;
};

// Handed over by address, so it has to outlive the form; a lambda without captures can still reach
// it at namespace scope.
int32_t findTarget = 11;

const Dialog dialogs[] = {
    {"about box", [] { return std::make_unique<TAboutBox>(); }},
    {"word search", [] { return std::make_unique<TInsertPojavnicaForm>(); }},
    {"find by Id", [] { return std::make_unique<TEurovocWinFindForm>(nullptr, &findTarget); }},
};

// What is wrong with `part`'s room in `dialog`; empty when it fits.
std::string Clipped(const QDialog& dialog, const QWidget& part) {
    const QSize hint = part.sizeHint();
    // A wrapping label's height depends on its width, so it is asked at the width it really got.
    const int needed = part.hasHeightForWidth() ? part.heightForWidth(part.width()) : hint.height();
    const bool wraps = part.hasHeightForWidth();
    std::string what;
    // Width counts only for parts that cannot wrap: a label hinting 200 wide but laid out at 150
    // passes if its height holds the text at 150.
    if ((!wraps && part.width() < hint.width()) || part.height() < needed) {
        what = "is " + std::to_string(part.width()) + "x" + std::to_string(part.height()) +
               ", asks " + std::to_string(hint.width()) + "x" + std::to_string(needed);
    }
    // A part may sit inside a group box, and its own position is relative to that parent, hence
    // the mapping to the dialog.
    const QRect inDialog(part.mapTo(&dialog, QPoint(0, 0)), part.size());
    if (!dialog.rect().contains(inDialog)) {
        what += " lies outside the dialog";
    }
    return what;
}

class DialogFonts : public ::testing::TestWithParam<int> {
protected:
    // The font is set before the test creates its dialogs and is application-wide, so TearDown
    // must put the old one back for the default-size test.
    void SetUp() override {
        previous = QApplication::font();
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(GetParam());
        QApplication::setFont(font);
    }
    void TearDown() override { QApplication::setFont(previous); }
    QFont previous;
};

} // namespace

TEST_P(DialogFonts, EveryTextFitsItsPlace) {
    for (const Dialog& d : dialogs) {
        std::unique_ptr<QDialog> dialog = d.create();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get())) << d.name;
        int texts = 0;
        for (const QWidget* part : dialog->findChildren<QWidget*>()) {
            if (qobject_cast<const QLabel*>(part) == nullptr &&
                qobject_cast<const QAbstractButton*>(part) == nullptr &&
                qobject_cast<const QGroupBox*>(part) == nullptr) {
                continue;
            }
            ++texts;
            EXPECT_EQ(Clipped(*dialog, *part), "")
                << d.name << ": " << part->objectName().toStdString() << " at " << GetParam()
                << " pt";
        }
        // Without this a dialog in which no text part was found would pass untested.
        EXPECT_GE(texts, 2) << d.name;
    }
}

// At the default font the dialogs have their designed sizes.
TEST(DefaultFont, DialogsHaveTheirDesignedSizes) {
    // In the order of `dialogs`; a dialog added there needs its size here at the same index.
    const QSize sizes[] = {{429, 474}, {315, 206}, {152, 71}};
    for (std::size_t i = 0; i < std::size(dialogs); ++i) {
        std::unique_ptr<QDialog> dialog = dialogs[i].create();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get())) << dialogs[i].name;
        EXPECT_EQ(dialog->size(), sizes[i]) << dialogs[i].name;
    }
}

// The generator turns 12 into "12pt", which becomes the end of the test's name.
INSTANTIATE_TEST_SUITE_P(LargerFonts, DialogFonts, ::testing::Values(12, 16),
                         [](const auto& size) { return std::to_string(size.param) + "pt"; });

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
