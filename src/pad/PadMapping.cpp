/*
 * Turns controller state into pointer motion, clicks and key events. Raw Xbox-type readings become
 * PadInput values, which mergePads combines with those of other controllers into one state. Each
 * poll then needs two calls on the same PadPointerState: padPollDue decides whether to run and
 * gives the elapsed seconds, and stepPadPointer uses them to scale the motion. That state also
 * keeps the fractional pointer and the previous buttons, so events come from changes between polls
 * and not from buttons merely being held.
 */
#include "pad/PadMapping.h"

#include <algorithm>
#include <cmath>

namespace tovrank {

namespace {

struct XboxButton {
    uint16_t mask;
    uint32_t bit;
};

constexpr XboxButton xboxButtons[] = {
    {0x1000, PadSouth},        {0x2000, PadEast},          {0x4000, PadWest},  {0x8000, PadNorth},
    {0x0100, PadLeftShoulder}, {0x0200, PadRightShoulder}, {0x0020, PadBack},  {0x0010, PadStart},
    {0x0040, PadLeftStick},    {0x0080, PadRightStick},    {0x0001, PadUp},    {0x0002, PadDown},
    {0x0004, PadLeft},         {0x0008, PadRight},         {0x0400, PadGuide},
};

struct KeyMapping {
    uint32_t bit;
    int32_t keyCode;
    int32_t character;
};

// The keys the game understands: F5, F6, Escape (twice), F1, F2, F3, down and up arrow.
constexpr KeyMapping mappedKeys[] = {
    {PadWest, 96, 0},          {PadNorth, 97, 0},        {PadEast, 53, 27},
    {PadStart, 53, 27},        {PadBack, 122, 0},        {PadLeftShoulder, 120, 0},
    {PadRightShoulder, 99, 0}, {PadLeftTrigger, 125, 0}, {PadRightTrigger, 126, 0},
};

constexpr float deadZone = 0.18f;
// A fraction of full stick speed: 0.18 × 560 is about 101 pixels per second.
constexpr float dpadSpeed = 0.18f;
constexpr float pixelsPerSecond = 560.0f;
// Limits the jump after a long gap between polls: one stick at full tilt moves at most 56 pixels
// in a step.
constexpr float maximumStepSeconds = 0.1f;
constexpr float pointerSlack = 1.5f;  // farther than this from the pointer, the mouse has moved it
constexpr int32_t stageRight = 639, stageBottom = 479;

// The negative range is one larger, so each side has its own divisor and both extremes land
// exactly on −1 and 1.
float xboxStick(int16_t value) {
    return value >= 0 ? float(value) / 32767.0f : float(value) / 32768.0f;
}

float squaredLength(float x, float y) {
    return x * x + y * y;
}

// Opposite directions held together cancel to 0.
float dpadVelocity(uint32_t buttons, uint32_t negative, uint32_t positive) {
    float velocity = 0;
    if (buttons & negative) velocity -= dpadSpeed;
    if (buttons & positive) velocity += dpadSpeed;
    return velocity;
}

// Where the pointer moves this poll; false when it does not move.
bool movePointer(PadPointerState& state, const PadState& pad, float seconds, int32_t pointerX,
                 int32_t pointerY, PadPointerStep& step) {
    const float velocityX =
        padStickCurve(pad.leftX) + padStickCurve(pad.rightX) + dpadVelocity(pad.buttons, PadLeft, PadRight);
    const float velocityY =
        padStickCurve(pad.leftY) + padStickCurve(pad.rightY) + dpadVelocity(pad.buttons, PadUp, PadDown);
    // Returning here leaves the stored fraction as it was.
    if (velocityX == 0 && velocityY == 0) return false;
    float startX = float(pointerX), startY = float(pointerY);
    // The engine's pointer is in whole pixels, so the stored fraction is carried on while the two
    // still agree. Without it slow motion would stall: the d-pad at 8 ms a poll adds about 0.8
    // pixels, and 100.8 would be cut back to 100 every time. With it the next poll reaches 101.6
    // and the pointer moves to 101.
    if (state.x >= 0 && std::fabs(state.x - float(pointerX)) <= pointerSlack &&
        std::fabs(state.y - float(pointerY)) <= pointerSlack) {
        startX = state.x;
        startY = state.y;
    }
    state.x = std::clamp(startX + velocityX * pixelsPerSecond * seconds, 0.0f, float(stageRight));
    state.y = std::clamp(startY + velocityY * pixelsPerSecond * seconds, 0.0f, float(stageBottom));
    const int32_t newX = int32_t(state.x), newY = int32_t(state.y);
    // No move is reported, but the fraction gained is already stored for the next poll.
    if (newX == pointerX && newY == pointerY) return false;
    step.moved = true;
    step.x = newX;
    step.y = newY;
    return true;
}

}  // namespace

PadInput decodeXboxReading(const XboxPadReading& reading) {
    PadInput input;
    for (const XboxButton& button : xboxButtons)
        if (reading.buttons & button.mask) input.buttons |= button.bit;
    input.leftTrigger = float(reading.leftTrigger) / 255.0f;
    input.rightTrigger = float(reading.rightTrigger) / 255.0f;
    if (input.leftTrigger >= 0.25f) input.buttons |= PadLeftTrigger;
    if (input.rightTrigger >= 0.25f) input.buttons |= PadRightTrigger;
    input.leftX = xboxStick(reading.leftX);
    // The raw y points up while PadInput has y downward, hence the sign change on both sticks.
    input.leftY = -xboxStick(reading.leftY);
    input.rightX = xboxStick(reading.rightX);
    input.rightY = -xboxStick(reading.rightY);
    return input;
}

PadState mergePads(std::span<const PadInput> pads) {
    PadState merged;
    for (const PadInput& pad : pads) {
        merged.buttons |= pad.buttons;
        // Both axes come from the same controller, so the direction is one a player really holds.
        // With (0.6, 0) and (0, 0.8) the squares are 0.36 and 0.64, and the result is (0, 0.8). On
        // a tie the earlier controller stays.
        if (squaredLength(pad.leftX, pad.leftY) > squaredLength(merged.leftX, merged.leftY)) {
            merged.leftX = pad.leftX;
            merged.leftY = pad.leftY;
        }
        if (squaredLength(pad.rightX, pad.rightY) > squaredLength(merged.rightX, merged.rightY)) {
            merged.rightX = pad.rightX;
            merged.rightY = pad.rightY;
        }
        merged.leftTrigger = std::max(merged.leftTrigger, pad.leftTrigger);
        merged.rightTrigger = std::max(merged.rightTrigger, pad.rightTrigger);
    }
    return merged;
}

float padStickCurve(float value) {
    const float magnitude = std::fabs(value);
    if (magnitude < deadZone) return 0;
    // Rescaled so that the response starts from 0 at the edge of the dead zone instead of jumping:
    // 0.59 gives 0.5, squared 0.25.
    const float scaled = (magnitude - deadZone) / (1.0f - deadZone);
    return std::copysign(scaled * scaled, value);
}

bool padPollDue(PadPointerState& state, uint32_t nowMs, float& seconds) {
    seconds = 0;
    if (state.polledBefore) {
        // Unsigned subtraction stays right when the millisecond counter wraps. A poll that is not
        // due leaves the stored time alone, so the elapsed time keeps adding up.
        const uint32_t elapsed = nowMs - state.previousPollMs;
        if (elapsed < padPollIntervalMs) return false;
        seconds = std::min(float(elapsed) / 1000.0f, maximumStepSeconds);
    }
    state.polledBefore = true;
    state.previousPollMs = nowMs;
    return true;
}

PadPointerStep stepPadPointer(PadPointerState& state, const PadState& pad, bool foreground, float seconds,
                              int32_t pointerX, int32_t pointerY) {
    PadPointerStep step;
    // In the background all buttons count as up, so a click or key still held gets its release
    // event.
    const uint32_t buttons = foreground ? pad.buttons : 0;
    if (foreground && movePointer(state, pad, seconds, pointerX, pointerY, step)) {
        pointerX = step.x;
        pointerY = step.y;
    }
    const bool clickDown = (buttons & (PadSouth | PadTouchpad)) != 0;
    // South and the touchpad share one click: pressing the second while the first is held queues
    // nothing, and the release comes when both are up.
    if (clickDown != state.clickDown) {
        state.clickDown = clickDown;
        step.clickChanged = true;
        step.clickDown = clickDown;
        step.events.push_back(
            PadEvent{clickDown ? PadEvent::mouseDown : PadEvent::mouseUp, pointerX, pointerY, 0, 0});
    }
    for (const KeyMapping& key : mappedKeys) {
        const bool now = (buttons & key.bit) != 0, before = (state.previousButtons & key.bit) != 0;
        if (now != before)
            step.events.push_back(
                PadEvent{now ? PadEvent::keyDown : PadEvent::keyUp, 0, 0, key.keyCode, key.character});
    }
    state.previousButtons = buttons;
    return step;
}

}  // namespace tovrank
