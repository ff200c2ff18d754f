/*
 * Passes each start-up step to the one registered function, or counts it while a hold is on.
 */
#include "ui/platform/StartupProgress.h"

#include <utility>

namespace {
ProgressFunction& Current() {
    static ProgressFunction current;
    return current;
}

struct Hold {
    bool on = false;
    int held = 0;
};

Hold& CurrentHold() {
    static Hold hold;
    return hold;
}
} // namespace

void SetStartupProgress(ProgressFunction step) {
    Current() = std::move(step);
}

void StartupStep() {
    if (CurrentHold().on) {
        ++CurrentHold().held;
        return;
    }
    // A copy: the step may replace the registration (a splash closing itself).
    const ProgressFunction step = Current();
    if (step) {
        step();
    }
}

ProgressFunction StartupProgress() {
    return [] { StartupStep(); };
}

StartupStepHold::StartupStepHold() {
    CurrentHold() = Hold{true, 0};
}

StartupStepHold::~StartupStepHold() {
    CurrentHold() = Hold{};
}

// The hold ends before `first` runs, or its steps would be counted too. With 3 steps held, those
// of `first` go out first and then 3 more.
void StartupStepHold::passOnAfter(const std::function<void()>& first) {
    const int held = CurrentHold().held;
    CurrentHold() = Hold{};
    if (first) {
        first();
    }
    for (int i = 0; i < held; ++i) {
        StartupStep();
    }
}
