// The queue of input events between the window (and the game controllers) and the main loop: a
// ring of 256 slots that holds at most 255 events; an event that finds it full is dropped.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace tovrank {

struct InputEvent {
    static constexpr int32_t mouseDown = 1, mouseUp = 2, keyDown = 3, keyUp = 4;

    int32_t kind = 0;
    int32_t x = 0, y = 0;  // stage coordinates of mouse events
    int32_t code = 0;      // mouse: 1 for the right button; keys: the key code
    int32_t charCode = 0;  // keys: the character, 0 when none
};

struct InputQueue {
    static constexpr size_t slots = 256;
    std::array<InputEvent, slots> events{};
    size_t writeIndex = 0;
    size_t readIndex = 0;
};

InputQueue& inputQueue();

void postInputEvent(int32_t kind, int32_t x, int32_t y, int32_t code, int32_t charCode);
std::optional<InputEvent> takeInputEvent();

}  // namespace tovrank
