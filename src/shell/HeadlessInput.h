// Scripted input of headless runs: the state the main loop shares with the polling-loop pump
// (current iteration, calls made in it, a drag in progress, a pending release) and the delivery of
// the scripted clicks, globals, keys and drags that fall due in an iteration.
#pragma once

#include <cstdint>
#include <vector>

#include "shell/LaunchOptions.h"

namespace tovrank {

struct HeadlessInput {
    static constexpr int32_t dragSteps = 12;
    static constexpr int32_t callsPerEarlyClick = 1001;

    int32_t iteration = 0;
    int32_t waitCalls = 0;  // polling-loop calls made during the current iteration

    // The run's scripted clicks; one taken early by a polling loop gets iteration -1.
    std::vector<ScriptedClick> clicks;

    struct Drag {
        bool active = false;
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        int32_t steps = 0;  // polling-loop calls made during the drag
    } drag;
    bool releasePending = false;
};

HeadlessInput& headlessInput();

// The polling-loop step of a headless run.
void headlessWaitLoopStep();

// Returns true when the click was taken to skip the start movie instead of being delivered.
using StartMovieSkip = bool (*)();
// Delivers the scripted input due in `iteration`, in the order clicks, globals, keys, drags.
void deliverScriptedInput(const LaunchOptions& options, int32_t iteration, StartMovieSkip trySkip);

}  // namespace tovrank
