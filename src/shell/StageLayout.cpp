#include "shell/StageLayout.h"

#include "shell/WindowShell.h"

namespace tovrank {

const StageRect& currentStageRect() {
    StageRect& rect = windowShellState().stageRect;
    int32_t width = 0, height = 0;
    platform::clientSize(width, height);
    if (width > 0 && height > 0) rect = stageRectOf(fitStageRect(width, height));
    return rect;
}

platform::ClientRect currentStageClientRect() {
    const StageRect& rect = currentStageRect();
    return platform::ClientRect{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace tovrank
