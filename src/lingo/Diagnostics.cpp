/*
 * Formats a printf-style message, counts in the runtime's logRepeats table how often that text has
 * come by, and writes it to the log with a prefix. Messages are told apart by their 32-bit hash
 * alone, so two texts with the same hash share one count.
 */
#include "lingo/Diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/Log.h"
#include "lingo/Runtime.h"

namespace tovrank {

namespace {

constexpr uint32_t repeatLimit = 20;

uint32_t messageHash(std::string_view text) {
    uint32_t hash = 0x811C9DC5u;
    for (char c : text) {
        hash ^= uint8_t(c);
        hash *= 16777619u;
    }
    // Zero marks a free slot in the table, so no message may hash to it.
    return hash == 0 ? 1 : hash;
}

// The slot that counts this hash: probed in pairs from the hash; nullptr when the table is crowded.
LogRepeatSlot* repeatSlot(uint32_t hash) {
    auto& slots = lingoRuntime().logRepeats;
    for (uint32_t step = 0; step < slots.size() / 2; ++step) {
        for (uint32_t extra = 0; extra < 2; ++extra) {
            LogRepeatSlot& slot = slots[(hash + 2 * step + extra) % slots.size()];
            if (slot.hash == 0 || slot.hash == hash) return &slot;
        }
    }
    return nullptr;
}

}  // namespace

void lingoLog(const char* format, ...) {
    char message[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);

    const bool tracing = lingoRuntime().traceCalls;
    const char* suffix = "";
    const uint32_t hash = messageHash(message);
    // With no slot left the message is written uncounted, however often it comes.
    if (LogRepeatSlot* slot = repeatSlot(hash)) {
        slot->hash = hash;
        const uint32_t before = slot->count++;
        if (before >= repeatLimit && !tracing) return;
        // The count is already raised here: the 20th message carries the note, the 21st has before
        // = 20 and returns above.
        if (slot->count == repeatLimit && !tracing) suffix = " (20 keer, verder niet meer gemeld)";
    }
    std::string line = "[lingo] ";
    line += message;
    line += suffix;
    line += '\n';
    logText(line);
}

}  // namespace tovrank
