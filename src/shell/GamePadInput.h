// Game controllers playing the mouse and keyboard: each pass of the window's pump polls the
// controllers (no more than every 8 ms) and turns their input into pointer motion, clicks and keys
// that enter the engine like the real ones.
#pragma once

#include <cstdint>

#include "pad/PadDevices.h"
#include "pad/PadMapping.h"

namespace tovrank {

struct GamePadInputState {
    PadDevices devices;
    PadPointerState pointer;
    bool devicesReady = false;
};

GamePadInputState& gamePadInputState();

// Polls the controllers and applies their input; true when it moved the pointer (the window layer
// then puts the system pointer on it). `foreground`: the window receives input.
bool applyPadToPointer(bool foreground, uint32_t deviceChangeCount);

// One poll's effect on the engine: the pointer, the button state and the queued events.
void applyPadStep(const PadPointerStep& step);

}  // namespace tovrank
