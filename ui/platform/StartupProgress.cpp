#include "ui/platform/StartupProgress.h"

#include <utility>

namespace {
ProgressFunction& Current() {
    static ProgressFunction current;
    return current;
}
} // namespace

void SetStartupProgress(ProgressFunction step) {
    Current() = std::move(step);
}

void StartupStep() {
    // A copy: the step may replace the registration (a splash closing itself).
    const ProgressFunction step = Current();
    if (step) {
        step();
    }
}

ProgressFunction StartupProgress() {
    return [] { StartupStep(); };
}
