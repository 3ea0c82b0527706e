// The window procedure's side of the game controllers.
#pragma once

namespace tovrank::platform {

// A WM_DEVICECHANGE arrived: the controllers are looked for again.
void countDeviceChange();

}  // namespace tovrank::platform
