// The main loop: pacing of the frames, real and scripted input, the intro skip, periodic
// screenshots, and the end of the run (summary line, dump, final screenshot).
#pragma once

#include <cstdint>

#include "shell/LaunchOptions.h"

namespace tovrank {

struct RunState {
    int32_t introPreference = -1;  // -1 default, 0 --intro, 1 --nointro
    int32_t introState = 0;        // 0 undecided, 1 the skip was issued, 2 settled
    uint32_t dueTime = 0;          // engine clock when the next frame is due
    bool windowless = false;       // a run without --shot and without a window
};

RunState& runState();

// When the start movie waits with its SkipIntro mouse-down script: stop its sound and go to the
// intro movie. True when it did so (the input that asked is then used up).
bool trySkipStartMovie();
// Decides after a tick whether the frame is shown; skips the intro when asked or when a game is saved.
bool introAllowsPresenting();

// Runs until the run ends; returns the number of iterations.
int32_t runMainLoop(const LaunchOptions& options);
// The end-of-run lines, the --dump listing and the --shot screenshot.
void finishRun(const LaunchOptions& options, int32_t iterations);

}  // namespace tovrank
