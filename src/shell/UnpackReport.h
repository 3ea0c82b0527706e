// What the user sees of a CD-image unpack during start-up: percentage lines in the log in a run
// without a window, the progress window otherwise. A cancel is remembered, so that the search for
// the game data stops and the start-up ends the run.
#pragma once

#include <cstdint>
#include <functional>

#include "disc/UnpackProgress.h"

namespace tovrank {

struct UnpackReportState {
    bool cancelled = false;
    int32_t loggedPercent = -1;  // the last percentage line written
    // The progress window of a run with a window; false when the user closed it. Unset: log lines.
    UnpackProgress window;
};

UnpackReportState& unpackReportState();

// The receiver for the next unpack: the window when one is set and the run is not headless, else
// log lines "[disc] uitpakken 40%" at every tenth of the data.
UnpackProgress unpackProgressForThisRun();

}  // namespace tovrank
