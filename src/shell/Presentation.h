// Putting the stage on the screen (compose, pending transition, blit) and the one-step pump that
// Lingo polling loops call, which in headless runs plays the scripted input instead.
#pragma once

namespace tovrank {

// Composes the stage, settles a pending transition and shows the frame; clears the stage's dirty mark.
void presentFrame();
// One step of a script's polling loop.
void waitLoopStep();
// Makes presentFrame and waitLoopStep the engine's presentation service.
void installPresentation();

}  // namespace tovrank
