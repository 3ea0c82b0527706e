// Where the stage is shown in the window as the window is now. Drawing and the pointer mapping both
// ask here, so that they always agree.
#pragma once

#include "platform/Window.h"
#include "shell/WindowLayout.h"

namespace tovrank {

// The stage fitted into the client size the window really has (drawable pixels), measured afresh on
// every call: full screen, a window manager that grants another size than asked, or a change of
// display density can change it before or without a resize event. Kept in the window shell's state;
// without a window (or with an empty client) the last rectangle stays.
const Rect& currentStageRect();

}  // namespace tovrank
