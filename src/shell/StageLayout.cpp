/*
 * Hands out a reference into the shell's state, so a kept reference changes with each later refit.
 */
#include "shell/StageLayout.h"

#include "shell/WindowShell.h"

namespace tovrank {

const Rect& currentStageRect() {
    Rect& rect = windowShellState().stageRect;
    int32_t width = 0, height = 0;
    platform::clientSize(width, height);
    if (width > 0 && height > 0) rect = fitStageRect(width, height);
    return rect;
}

}  // namespace tovrank
