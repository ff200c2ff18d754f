// The about box: its texts and the web addresses it opens.
#include "ui/platform/Application.h"
#include "ui/platform/LinkLabel.h"
#include "ui/shell/AboutLumo.h"

#include "tests/ui/UiTestSupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Catches what the desktop is asked to open: a text browser's setSource slot records the
// address (it cannot load it, which does not matter here).
struct UrlCatcher {
    QTextBrowser browser;
    QUrl last() const { return browser.source(); }
};

QLabel* Text(const TAboutBox& box, const char* name) {
    return Part<QLabel>(box, name);
}
TLinkLabel* Link(const TAboutBox& box, const char* name) {
    return Part<TLinkLabel>(box, name);
}
QPushButton* Button(const TAboutBox& box, const char* name) {
    return Part<QPushButton>(box, name);
}

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(About, CaptionTitleAndCredits) {
    TAboutBox box;
    EXPECT_EQ(box.windowTitle(), U("O programu"));
    EXPECT_EQ(box.size(), QSize(429, 474));
    EXPECT_EQ(Text(box, "Label21")->text(), U("Telar - Lumo " LUMO_VERSION));
    EXPECT_TRUE(Text(box, "Label21")->font().bold());
    EXPECT_EQ(Text(box, "Label6")->text(), U("Prosinac 2004."));
    // The program's icon, the one its windows carry.
    const QPixmap icon = Text(box, "Image1")->pixmap();
    EXPECT_EQ(icon.deviceIndependentSize(), QSizeF(45, 45));
    EXPECT_EQ(icon.toImage(), ApplicationIcon().pixmap(QSize(45, 45)).toImage());
    EXPECT_EQ(Button(box, "Button1")->text(), U("OK"));
    EXPECT_EQ(Link(box, "link1")->text(), U("https://op.europa.eu/en/web/eu-vocabularies"));
    EXPECT_EQ(Link(box, "Label1")->text(), U("https://github.com/apertium/apertium-hbs"));
    EXPECT_EQ(Link(box, "Label2")->text(), U("https://www.apertium.org"));
    // Every bundled piece of data is named with its origin and licence.
    EXPECT_TRUE(
        Text(box, "LexiconCredit")->text().contains(U("Debianova paketa apertium-hbs-eng")));
    EXPECT_TRUE(Text(box, "LexiconCredit")->text().contains(U("GNU GPL, verzija 3")));
    EXPECT_TRUE(Text(box, "LicenceLabel")->text().contains(U("napisani su za Lumo")));
    for (const char* name : {"link1", "Label1", "Label2", "Label3"}) {
        TLinkLabel* link = Link(box, name);
        EXPECT_TRUE(link->isLink());
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        EXPECT_EQ(link->textFormat(), Qt::PlainText); // no accelerators, no markup
        EXPECT_EQ(link->font().pixelSize(), 9) << name;
    }
    EXPECT_EQ(Text(box, "Label21")->font().pixelSize(), 13);
}

TEST(About, ClickOpensTheAddressThroughTheDesktop) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher.browser, "setSource");
    TAboutBox box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QTest::mouseClick(Link(box, "Label1"), Qt::LeftButton, {},
                      QPoint(4, Link(box, "Label1")->height() / 2));
    EXPECT_EQ(catcher.last(), QUrl(QStringLiteral("https://github.com/apertium/apertium-hbs")));
    // An empty caption asks for an empty address: nothing opens, nothing breaks.
    TLinkLabel* empty = Link(box, "Label2");
    empty->setText(QString());
    QTest::mouseClick(empty, Qt::LeftButton, {}, QPoint(4, empty->height() / 2));
    EXPECT_EQ(catcher.last(), QUrl(QStringLiteral("https://github.com/apertium/apertium-hbs")));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

TEST(About, OkAndEscOnlyHideIt) {
    TAboutBox box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QTest::mouseClick(Button(box, "Button1"), Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_FALSE(box.isVisible());
    // The keyboard is on OK: Enter closes it too.
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    EXPECT_EQ(box.focusWidget(), Button(box, "Button1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(box.isVisible());
    box.show(); // still there to be shown again
    EXPECT_TRUE(box.isVisible());
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
