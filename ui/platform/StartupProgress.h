#pragma once

#include "util/Progress.h"

#include <functional>

// The progress of start-up: the splash window registers its step here while it exists,
// and the slow work of start-up (lexicon, hint frame, default thesaurus) reports to it.
// Once the splash is gone a step does nothing.
void SetStartupProgress(ProgressFunction step);
void StartupStep();
// A progress function that forwards to whatever StartupStep reaches at the time of the call.
ProgressFunction StartupProgress();

// Counts the steps reported while it exists instead of passing them on, for work that runs
// before a job whose steps the splash expects first. One at a time.
class StartupStepHold {
public:
    StartupStepHold();
    // Steps still held are dropped (start-up failed).
    ~StartupStepHold();
    StartupStepHold(const StartupStepHold&) = delete;
    StartupStepHold& operator=(const StartupStepHold&) = delete;

    // Ends the hold: runs `first`, whose steps go straight on, then passes on the held ones.
    void passOnAfter(const std::function<void()>& first);
};
