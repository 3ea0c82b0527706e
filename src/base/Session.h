// Process-wide run settings that every subsystem reads: headless mode, the data and save folders,
// and the engine's millisecond clock. Set up once at start-up; resetBaseLayer (BaseLayer.h) resets them.
#pragma once

#include <cstdint>
#include <string>

namespace tovrank {

struct SessionState {
    // Set by --shot: no window, no dialogs, no audio device, simulated clock.
    bool headlessMode = false;
    std::string saveFolder;
    std::string dataFolder;
    // The simulated clock of headless runs.
    uint32_t simulatedClock = 1000000;
};

SessionState& session();

// The millisecond clock of the whole engine: the system tick count, or in a headless run a counter
// that grows by one on every read (and by each frame's delay, see advanceEngineClock).
uint32_t engineClock();
void advanceEngineClock(uint32_t milliseconds);
// Differences of clock values are signed 32-bit.
inline int32_t clockDifference(uint32_t later, uint32_t earlier) {
    return int32_t(later - earlier);
}
// Ticks (1/60 s) of the engine clock.
uint32_t engineTicks();

}  // namespace tovrank
