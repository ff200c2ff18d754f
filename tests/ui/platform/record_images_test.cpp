// The record images the browser draws its items with.
#include "ui/platform/RecordImages.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace {
QColor Pixel(int index, int x, int y) {
    return RecordImage(index).toImage().pixelColor(x, y);
}
} // namespace

TEST(RecordImages, TwoHundredTenSquaresOfSixteenPixels) {
    ASSERT_EQ(RecordImages().size(), 210u);
    for (const QPixmap& p : RecordImages()) {
        EXPECT_EQ(p.size(), QSize(16, 16));
    }
    EXPECT_TRUE(RecordImage(-1).isNull());
    EXPECT_TRUE(RecordImage(210).isNull());
}

TEST(RecordImages, GroupsHaveTheirColoursDigitsAndFrames) {
    EXPECT_EQ(Pixel(0, 8, 8), QColor(255, 255, 255));
    EXPECT_EQ(Pixel(209, 8, 8), QColor(0, 0, 255));
    // The blank square of each group is its colour inside; groups 7..12 repeat 1..6.
    for (int g = 1; g <= 6; ++g) {
        EXPECT_EQ(Pixel(16 * g + 1, 8, 8), Pixel(16 * (g + 6) + 1, 8, 8)) << g;
    }
    EXPECT_EQ(Pixel(16 * 6 + 1, 8, 8), QColor(0, 0, 0));
    // A framed group has a second frame inside, a plain one has colour there.
    EXPECT_NE(Pixel(16 * 10 + 1, 2, 8), Pixel(16 * 10 + 1, 5, 8));
    EXPECT_EQ(Pixel(16 * 4 + 1, 2, 8), Pixel(16 * 4 + 1, 5, 8));
    // Digits: each differs from the blank square and from the others of its group.
    for (int g : {1, 6, 10}) {
        const QImage blank = RecordImage(16 * g + 1).toImage();
        for (int d = 0; d <= 14; ++d) {
            EXPECT_NE(RecordImage(16 * g + 2 + d).toImage(), blank) << g << " " << d;
            if (d > 0) {
                EXPECT_NE(RecordImage(16 * g + 2 + d).toImage(),
                          RecordImage(16 * g + 1 + d).toImage());
            }
        }
    }
    // The black group writes its digits in white.
    const QImage one = RecordImage(16 * 6 + 3).toImage();
    bool white = false;
    for (int y = 3; y < 13; ++y) {
        for (int x = 3; x < 13; ++x) {
            white = white || one.pixelColor(x, y).lightness() > 200;
        }
    }
    EXPECT_TRUE(white);
}

TEST(RecordImages, DrawnAnewForTwiceThePixels) {
    ASSERT_EQ(RecordImagesAt2x().size(), RecordImages().size());
    for (std::size_t i = 0; i < RecordImages().size(); ++i) {
        const QPixmap& sharp = RecordImagesAt2x()[i];
        EXPECT_EQ(sharp.size(), QSize(32, 32)) << i;
        EXPECT_EQ(sharp.devicePixelRatio(), 2.0) << i;
        EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(16, 16)) << i;
        // The same colours where the small image has them: the frame and the middle.
        const QImage small = RecordImages()[i].toImage();
        const QImage large = sharp.toImage();
        for (const QPoint at : {QPoint(0, 0), QPoint(15, 8), QPoint(8, 15)}) {
            EXPECT_EQ(large.pixelColor(at * 2), small.pixelColor(at)) << i;
            EXPECT_EQ(large.pixelColor(at * 2 + QPoint(1, 1)), small.pixelColor(at)) << i;
        }
    }
    // Digits are drawn at the finer size, not blown up from the small image.
    for (const int index : {16 * 1 + 2 + 8, 16 * 6 + 2 + 12}) {
        const QImage blownUp = RecordImage(index).toImage().scaled(32, 32);
        EXPECT_NE(RecordImagesAt2x()[static_cast<std::size_t>(index)].toImage().convertToFormat(
                      blownUp.format()),
                  blownUp)
            << index;
    }
}

TEST(RecordImages, IconsOfferBothSizes) {
    const QIcon icon = RecordIcon(16 * 2 + 5);
    EXPECT_EQ(icon.pixmap(QSize(16, 16), 1.0).size(), QSize(16, 16));
    const QPixmap sharp = icon.pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(sharp.size(), QSize(32, 32));
    EXPECT_EQ(sharp.toImage(), RecordImagesAt2x()[16 * 2 + 5].toImage());
    // Selected items keep their image untinted.
    EXPECT_EQ(icon.pixmap(QSize(16, 16), 1.0, QIcon::Selected).toImage(),
              RecordImage(16 * 2 + 5).toImage());
    EXPECT_TRUE(RecordIcon(-1).isNull());
    EXPECT_TRUE(RecordIcon(recordImageCount).isNull());
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
