// The splash window's bar follows the start-up profile.
#include "ui/platform/StartupProgress.h"
#include "ui/shell/SplashForm.h"

#include "tests/ui/UiTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>

#include <gtest/gtest.h>

TEST(Splash, BarFollowsTheCumulativeProfile) {
    TSplashScreen splash;
    EXPECT_EQ(splash.size(), QSize(448, 306));
    EXPECT_EQ(Part<QProgressBar>(splash, "progressBar")->height(), 17);
    EXPECT_EQ(Part<QProgressBar>(splash, "progressBar")->value(), 0);
    struct Row {
        int afterSteps;
        int position;
    };
    // 60*100/6509 = 0; the 11th weight 471 gives 7; the 23rd (end of the lexicon) 59.
    const Row rows[] = {{1, 0}, {11, 7}, {23, 59}, {46, 100}, {47, 100}, {60, 100}};
    int done = 0;
    for (const Row& r : rows) {
        for (; done < r.afterSteps; ++done) {
            StartupStep(); // through the start-up progress, as the slow work calls it
        }
        EXPECT_EQ(Part<QProgressBar>(splash, "progressBar")->value(), r.position) << r.afterSteps;
    }
    EXPECT_EQ(splash.steps(), 60);
}

TEST(Splash, StepsAfterTheSplashIsGoneDoNothing) {
    {
        TSplashScreen splash;
        StartupStep();
        EXPECT_EQ(splash.steps(), 1);
    }
    StartupStep(); // must not reach the freed window (the sanitizer run would tell)
    // Nor is it kept for the next splash, which starts from nothing and counts its own.
    TSplashScreen next;
    EXPECT_EQ(next.steps(), 0);
    EXPECT_EQ(Part<QProgressBar>(next, "progressBar")->value(), 0);
    StartupStep();
    EXPECT_EQ(next.steps(), 1);
}

TEST(Splash, PictureShowsTheWordMark) {
    TSplashScreen splash;
    const QImage picture = Part<QLabel>(splash, "aboutPicture")->pixmap().toImage();
    ASSERT_EQ(picture.width(), 448);
    // The word mark is drawn in yellow on blue.
    int yellow = 0;
    for (int y = 30; y < 120; ++y) {
        for (int x = 0; x < 448; ++x) {
            const QColor c = picture.pixelColor(x, y);
            yellow += c.red() > 200 && c.green() > 160 && c.blue() < 80;
        }
    }
    EXPECT_GT(yellow, 1000);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
