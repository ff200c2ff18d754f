// The timers' seam: driven timers and single shots run only when a test says so.
#include "ui/platform/Timer.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using std::chrono::milliseconds;

class DrivenTimers : public ::testing::Test {
protected:
    // The switch is static and so applies to every TTimer. TearDown must turn it off again, or
    // later tests would start with driven timers.
    void SetUp() override { TTimer::setDriven(true); }
    void TearDown() override { TTimer::setDriven(false); }
};

// fire() reports whether the timer was running and emits timeout only then. The 1500 ms interval
// is never waited for.
TEST_F(DrivenTimers, FireOnlyWhileRunningAndKeepRunningLikeARepeatingTimer) {
    TTimer timer;
    timer.setInterval(milliseconds(1500));
    int fired = 0;
    QObject::connect(&timer, &TTimer::timeout, [&] { ++fired; });
    EXPECT_EQ(timer.interval(), milliseconds(1500));
    EXPECT_FALSE(timer.fire());
    timer.start();
    EXPECT_TRUE(timer.isActive());
    EXPECT_TRUE(timer.fire());
    EXPECT_TRUE(timer.fire());
    EXPECT_EQ(fired, 2);
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    EXPECT_FALSE(timer.fire());
    EXPECT_EQ(fired, 2);
}

// Shots run in the order they were asked for, not by delay: "first" has 50 ms and still runs
// before "second" with 0.
TEST_F(DrivenTimers, SingleShotsRunInOrderOnceAndNotForAContextThatIsGone) {
    QObject kept;
    auto gone = std::make_unique<QObject>();
    QStringList ran;
    TTimer::singleShot(milliseconds(50), &kept, [&] {
        ran << QStringLiteral("first");
        // Asked for while the shots run: waits for the next call.
        TTimer::singleShot(milliseconds(0), &kept, [&] { ran << QStringLiteral("later"); });
    });
    TTimer::singleShot(milliseconds(0), gone.get(), [&] { ran << QStringLiteral("gone"); });
    TTimer::singleShot(milliseconds(0), &kept, [&] { ran << QStringLiteral("second"); });
    gone.reset();
    EXPECT_EQ(ran, QStringList());
    // The shot whose context is destroyed still counts as pending; the next run drops it and
    // returns 2, the number that really ran.
    EXPECT_EQ(TTimer::pendingSingleShots(), 3);
    EXPECT_EQ(TTimer::runSingleShots(), 2);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(TTimer::runSingleShots(), 1);
    EXPECT_EQ(ran.back(), QStringLiteral("later"));
    EXPECT_EQ(TTimer::pendingSingleShots(), 0);
}

TEST(Timers, RunOnTheClockUnlessDriven) {
    ASSERT_FALSE(TTimer::isDriven());
    TTimer timer;
    // A minute is far longer than the test takes, so the timer cannot time out in between.
    timer.setInterval(milliseconds(60000));
    timer.start();
    EXPECT_TRUE(timer.isActive());
    timer.stop();
    EXPECT_FALSE(timer.isActive());
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
