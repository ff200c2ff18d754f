// The CP1250 boundary of the windows, checked byte by byte against iconv.
#include "text/StringUtils.h"
#include "ui/platform/DisplayText.h"

#include <QApplication>

#include <gtest/gtest.h>

TEST(DisplayText, EveryCp1250ByteDecodesAsIconvDoes) {
    CStringUtils::CStringConverter toUtf8("CP1250", "UTF-8");
    for (int b = 1; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = toUtf8.Convert(byte);
        if (utf8.empty()) {
            continue; // a byte the code page leaves unused
        }
        EXPECT_EQ(FromCp1250(byte), QString::fromUtf8(utf8)) << b;
        EXPECT_EQ(ToCp1250(QString::fromUtf8(utf8)), byte) << b;
    }
}

TEST(DisplayText, CroatianLettersSurviveBothWays) {
    const QString letters = QString::fromUtf8("čćđšž ČĆĐŠŽ – „navodnici“ €");
    EXPECT_EQ(FromCp1250(ToCp1250(letters)), letters);
    EXPECT_EQ(DisplayUtf8("Prikaži asocijate u stablu"),
              QString::fromUtf8("Prikaži asocijate u stablu"));
}

TEST(DisplayText, WhatCp1250CannotHoldIsReplaced) {
    EXPECT_EQ(ToCp1250(QString::fromUtf8("Ωx")), std::string("?x"));
    EXPECT_EQ(ToCp1250(QString::fromUtf8("a😀b")), std::string("a?b"));
    // Through the converter: never an empty result, never a byte outside the code page.
    const QString shown = DisplayUtf8("Ålandski otoci");
    EXPECT_TRUE(shown.endsWith(QString::fromUtf8("landski otoci")));
    EXPECT_FALSE(shown.contains(QChar(0xFFFD)));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
