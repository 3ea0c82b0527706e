/*
 * Posting and taking share one static ring without locks, so both belong on the same thread. Equal
 * indexes mean an empty queue.
 */
#include "shell/InputQueue.h"

namespace tovrank {

InputQueue& inputQueue() {
    static InputQueue queue;
    return queue;
}

void postInputEvent(int32_t kind, int32_t x, int32_t y, int32_t code, int32_t charCode) {
    InputQueue& queue = inputQueue();
    const size_t next = (queue.writeIndex + 1) % InputQueue::slots;
    // With readIndex 0 and writeIndex 255, next wraps to 0: the new event is dropped and the older
    // ones stay.
    if (next == queue.readIndex) return;
    queue.events[queue.writeIndex] = InputEvent{kind, x, y, code, charCode};
    queue.writeIndex = next;
}

std::optional<InputEvent> takeInputEvent() {
    InputQueue& queue = inputQueue();
    if (queue.readIndex == queue.writeIndex) return std::nullopt;
    const InputEvent event = queue.events[queue.readIndex];
    queue.readIndex = (queue.readIndex + 1) % InputQueue::slots;
    return event;
}

}  // namespace tovrank
