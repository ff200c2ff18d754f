#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

class QTimer;

// Every timer the windows start goes through here, so that a test drives time instead of
// waiting for it. Driven (a test's choice), a timer runs no clock: it is only marked as
// running, and fires when the test says so; a single shot waits until the test runs it.
class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* parent = nullptr);

    void setInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds interval() const { return period; }
    void start();
    void stop();
    bool isActive() const;

    // Runs `action` once after `delay`, unless `context` is gone by then.
    static void singleShot(std::chrono::milliseconds delay, QObject* context,
                           std::function<void()> action);

    // For tests: timers made from now on, and single shots asked from now on, are driven.
    static void setDriven(bool driven);
    static bool isDriven();
    // Fires as if the interval had passed; false when the timer was not running.
    bool fire();
    // Runs the single shots waiting now, oldest first; how many ran.
    static int runSingleShots();
    static int pendingSingleShots();

signals:
    void timeout();

private:
    std::chrono::milliseconds period{0};
    QTimer* clock = nullptr; // null when driven
    bool running = false;    // when driven
};
