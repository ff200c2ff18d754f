#pragma once

#include "util/Progress.h"

// The progress of start-up: the splash window registers its step here while it exists,
// and the slow work of start-up (lexicon, hint frame, default thesaurus) reports to it.
// Once the splash is gone a step does nothing.
void SetStartupProgress(ProgressFunction step);
void StartupStep();
// A progress function that forwards to whatever StartupStep reaches at the time of the call.
ProgressFunction StartupProgress();
