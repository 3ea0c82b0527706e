// Putting the stage on the screen (compose, pending transition, blit) and the one-step pump that
// Lingo polling loops call, which in headless runs plays the scripted input instead.
#pragma once

#include <cstdint>
#include <vector>

namespace tovrank {

// Composes the stage, settles a pending transition and shows the frame; clears the stage's dirty mark.
void presentFrame();
// One step of a script's polling loop.
void waitLoopStep();
// The frame shown last at the stage's own size (640 x 480), for drawing over it; a fresh composition
// when nothing was shown yet.
std::vector<uint32_t> lastShownStage();
// Makes presentFrame and waitLoopStep the engine's presentation service.
void installPresentation();

}  // namespace tovrank
