// The one reset of the whole program's process-wide state, from the shell down to the base layer.
#pragma once

namespace tovrank {

// Back to the state of a fresh process: the shell's own state (run state, input, services, game-data
// environment, window and panels), then each library below it through its layer's reset. Must not
// be called while a handler runs or the mixer plays.
void resetProcessState();

}  // namespace tovrank
