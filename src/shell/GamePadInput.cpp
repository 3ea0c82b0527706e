/*
 * Turns one controller poll into engine input: a rate check, device setup on the first due poll,
 * reading the pads, mapping them to a pointer step and applying it. One static state carries the
 * devices and the pointer mapping between polls. Motion and the button state reach the engine at
 * once, while events wait in the input queue.
 */
#include "shell/GamePadInput.h"

#include <cstdlib>

#include "engine/EngineState.h"
#include "engine/Input.h"
#include "platform/GamePads.h"
#include "platform/Platform.h"
#include "shell/InputQueue.h"

namespace tovrank {

GamePadInputState& gamePadInputState() {
    static GamePadInputState state;
    return state;
}

namespace {

void releasePadsAtExit() {
    releasePads(gamePadInputState().devices);
}

// The system's controllers, found on the first poll; their release is due at process exit.
void prepareDevices(GamePadInputState& state) {
    // The flag keeps setup, and with it the exit handler, to one time per process.
    if (state.devicesReady) return;
    state.devicesReady = true;
    state.devices.hid = platform::systemHidDevices();
    state.devices.xbox = platform::systemXboxPads();
    const std::optional<std::string> noLights = platform::environmentVariable("TOVRANK_PADNOLIGHT");
    // An empty value counts as unset; "0" is not empty and so sets noLights.
    state.devices.noLights = noLights && !noLights->empty();
    std::atexit(releasePadsAtExit);
}

}  // namespace

void applyPadStep(const PadPointerStep& step) {
    StageState& engine = stage();
    // The same path as a mouse move: a dragged sprite follows.
    if (step.moved) handleMouseButton(step.x, step.y, false, false, false);
    // The held state changes before the matching events are queued.
    if (step.clickChanged) engine.mouseDown = step.clickDown;
    for (const PadEvent& event : step.events)
        postInputEvent(event.kind, event.x, event.y, event.code, event.charCode);
}

bool applyPadToPointer(bool foreground, uint32_t deviceChangeCount) {
    GamePadInputState& state = gamePadInputState();
    float seconds = 0;
    const uint32_t now = platform::tickCount();
    // A poll that is not due ends here, so false means no motion, not that no controller exists.
    if (!padPollDue(state.pointer, now, seconds)) return false;
    prepareDevices(state);
    const PadState pad = pollPads(state.devices, foreground, deviceChangeCount, now);
    const StageState& engine = stage();
    const PadPointerStep step =
        stepPadPointer(state.pointer, pad, foreground, seconds, engine.mouseH, engine.mouseV);
    applyPadStep(step);
    return step.moved;
}

}  // namespace tovrank
