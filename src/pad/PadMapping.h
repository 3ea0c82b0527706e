// Controller input as mouse and keyboard: the combined state of all controllers, the reading of an
// Xbox-type controller, and the step that turns a poll into pointer motion, clicks and key events.
// Pure: the caller supplies the time, the pointer position and the controllers' state.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pad/PadReport.h"

namespace tovrank {

// All controllers merged for one poll (PadInput of the strongest stick, largest trigger, all buttons).
using PadState = PadInput;

// An Xbox-type controller's raw reading: the button mask, triggers 0 … 255 and sticks with y
// pointing up.
struct XboxPadReading {
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0, rightTrigger = 0;
    int16_t leftX = 0, leftY = 0, rightX = 0, rightY = 0;
};
PadInput decodeXboxReading(const XboxPadReading& reading);

// The merge of several controllers: buttons or-ed, the longer stick, the larger trigger.
PadState mergePads(std::span<const PadInput> pads);

// The stick response: nothing inside the dead zone of 0.18, then a square curve to 1.
float padStickCurve(float value);

// A mouse or key event to queue (kinds as the input queue numbers them).
struct PadEvent {
    static constexpr int32_t mouseDown = 1, mouseUp = 2, keyDown = 3, keyUp = 4;
    int32_t kind = 0;
    int32_t x = 0, y = 0;
    int32_t code = 0;
    int32_t charCode = 0;

    bool operator==(const PadEvent&) const = default;
};

// Kept between polls.
struct PadPointerState {
    bool polledBefore = false;
    uint32_t previousPollMs = 0;
    float x = -1, y = -1;  // the fractional pointer; x < 0 when none yet
    uint32_t previousButtons = 0;
    bool clickDown = false;
};

// Polls closer together than this are skipped.
constexpr uint32_t padPollIntervalMs = 8;
// Whether a poll is due at `nowMs`; when it is, records the time and gives the seconds since the
// previous poll (0 on the first, at most 0.1).
bool padPollDue(PadPointerState& state, uint32_t nowMs, float& seconds);

struct PadPointerStep {
    bool moved = false;  // the pointer moved to (x, y)
    int32_t x = 0, y = 0;
    bool clickChanged = false;  // the click button changed to `clickDown`
    bool clickDown = false;
    std::vector<PadEvent> events;
};
// One poll's effect. (pointerX, pointerY) is the engine's pointer now; mouse events are queued at
// the pointer's place after the move.
PadPointerStep stepPadPointer(PadPointerState& state, const PadState& pad, bool foreground, float seconds,
                              int32_t pointerX, int32_t pointerY);

}  // namespace tovrank
