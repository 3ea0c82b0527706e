// Until the XObject and printing subsystems exist, the commands that reach them say so in the log
// instead of doing nothing in silence.
#pragma once

namespace tovrank {

void installStandInServices();

}  // namespace tovrank
