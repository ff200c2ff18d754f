// The clock of the window benchmarks: from an action until the program is idle again, that is
// until no event (a layout step, a repaint, a timer, a posted call) has been handled for a
// quiet spell. The time reported ends with the last event handled, not with the spell.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace bench {

class CEventCount : public QObject {
public:
    long long count = 0;
    const QObject* ignored = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent*) override {
        if (watched != ignored) {
            ++count;
        }
        return false;
    }
};

// Runs `action` and then the event loop until nothing happens for `quietMs`; the ms from the
// start of `action` to the end of the last event it led to.
inline double MsToIdle(const std::function<void()>& action, int quietMs = 60) {
    CEventCount events;
    QCoreApplication::instance()->installEventFilter(&events);
    QElapsedTimer clock;
    clock.start();
    action();
    double last = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    for (;;) {
        QTimer quiet;
        quiet.setSingleShot(true);
        events.ignored = &quiet;
        const long long before = events.count;
        quiet.start(quietMs);
        while (quiet.isActive()) {
            const long long seen = events.count;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (events.count != seen) {
                last = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            }
        }
        if (events.count == before) {
            break;
        }
    }
    QCoreApplication::instance()->removeEventFilter(&events);
    return last;
}

// The median of `runs` such timings.
inline double MedianMsToIdle(int runs, const std::function<void()>& action) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        times.push_back(MsToIdle(action));
    }
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    return n == 0 ? 0.0 : n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

} // namespace bench
