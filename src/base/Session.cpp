/*
 * Holds the process's one settings object and derives the engine's time from it.
 */
#include "base/Session.h"

#include "platform/Platform.h"

namespace tovrank {

SessionState& session() {
    static SessionState state;
    return state;
}

uint32_t engineClock() {
    SessionState& s = session();
    if (s.headlessMode) return s.simulatedClock++;
    return platform::tickCount();
}

void advanceEngineClock(uint32_t milliseconds) {
    session().simulatedClock += milliseconds;
}

uint32_t engineTicks() {
    // The product needs 64 bits: in 32 it would wrap after 71,582,788 ms, about 20 hours.
    return uint32_t(uint64_t(engineClock()) * 60 / 1000);
}

}  // namespace tovrank
