/*
 * Chooses how unpacking reports its progress, through the window hook or as log lines, and keeps
 * the shared state that carries a cancel back to start-up.
 */
#include "shell/UnpackReport.h"

#include "base/Log.h"
#include "base/Session.h"

namespace tovrank {

namespace {

constexpr int32_t percentStep = 10;

int32_t percentDone(const UnpackStatus& status) {
    if (status.totalBytes == 0) return 100;
    return int32_t(status.doneBytes * 100 / status.totalBytes);
}

bool logPercentage(const UnpackStatus& status) {
    UnpackReportState& state = unpackReportState();
    // Rounds down to tens: 47 gives 40, logged once.
    const int32_t step = percentDone(status) / percentStep * percentStep;
    if (step > state.loggedPercent) {
        state.loggedPercent = step;
        logPrintf("[disc] uitpakken %d%%\n", int(step));
    }
    return true;
}

}  // namespace

UnpackReportState& unpackReportState() {
    static UnpackReportState state;
    return state;
}

UnpackProgress unpackProgressForThisRun() {
    // Below zero, so that 0% is logged too.
    unpackReportState().loggedPercent = -1;
    if (session().headlessMode || !unpackReportState().window) return logPercentage;
    return [](const UnpackStatus& status) {
        UnpackReportState& state = unpackReportState();
        // Once cancelled, the window is not asked again and later reports also return false.
        if (!state.cancelled && !state.window(status)) state.cancelled = true;
        return !state.cancelled;
    };
}

}  // namespace tovrank
