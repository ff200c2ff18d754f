/*
 * Wraps a QTimer, or replaces it with a flag and a queue that the caller works by hand. Whether
 * `clock` is null decides which of the two a timer uses, while single shots look at `driven` when
 * they are asked for.
 */
#include "ui/platform/Timer.h"

#include <QTimer>

#include <deque>
#include <utility>

namespace {

bool driven = false;

struct TPendingShot {
    QPointer<QObject> context;
    std::function<void()> action;
};
std::deque<TPendingShot>& PendingShots() {
    static std::deque<TPendingShot> shots;
    return shots;
}

} // namespace

TTimer::TTimer(QObject* parent) : QObject(parent) {
    // The choice is made once, here: a later setDriven leaves this timer as it is.
    if (!driven) {
        clock = new QTimer(this);
        connect(clock, &QTimer::timeout, this, &TTimer::timeout);
    }
}

void TTimer::setInterval(std::chrono::milliseconds interval) {
    period = interval;
    if (clock != nullptr) {
        clock->setInterval(interval);
    }
}

void TTimer::start() {
    if (clock != nullptr) {
        clock->start();
    } else {
        running = true;
    }
}

void TTimer::stop() {
    if (clock != nullptr) {
        clock->stop();
    } else {
        running = false;
    }
}

bool TTimer::isActive() const {
    return clock != nullptr ? clock->isActive() : running;
}

bool TTimer::fire() {
    if (!isActive()) {
        return false;
    }
    // A driven timer stays marked as running afterwards, so it can fire again until stop().
    emit timeout();
    return true;
}

void TTimer::singleShot(std::chrono::milliseconds delay, QObject* context,
                        std::function<void()> action) {
    if (driven) {
        // The delay is not kept: a shot of 500 ms asked for before one of 10 ms also runs before
        // it.
        PendingShots().push_back({QPointer<QObject>(context), std::move(action)});
        return;
    }
    QTimer::singleShot(delay, context, std::move(action));
}

void TTimer::setDriven(bool on) {
    driven = on;
    if (!on) {
        PendingShots().clear();
    }
}

bool TTimer::isDriven() {
    return driven;
}

int TTimer::runSingleShots() {
    // Those asked for while these run wait for the next call, as they would for the clock.
    std::deque<TPendingShot> due;
    due.swap(PendingShots());
    int ran = 0;
    for (TPendingShot& shot : due) {
        // The pointer is null once the context is destroyed; such a shot is dropped and not
        // counted.
        if (shot.context) {
            shot.action();
            ++ran;
        }
    }
    return ran;
}

int TTimer::pendingSingleShots() {
    return static_cast<int>(PendingShots().size());
}
