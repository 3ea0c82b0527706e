#include "shell/Presentation.h"

#include "base/Session.h"
#include "engine/EngineServices.h"
#include "engine/EngineState.h"
#include "engine/FrameLoop.h"
#include "engine/Renderer.h"
#include "shell/HeadlessInput.h"
#include "shell/StartupServices.h"

namespace tovrank {

void presentFrame() {
    StageState& state = stage();
    const uint32_t* frame = composeStage();
    int32_t scale = 1;
    if (!session().headlessMode) {
        if (const uint32_t* hiRes = composeHiRes()) {
            frame = hiRes;
            scale = renderer().hooks.stageScale();
        }
    }
    // The transition animation needs a window; without one the request is only settled.
    state.transition.pending = false;
    startupServices().blitStage(frame, stageWidth * scale, stageHeight * scale);
    state.stageContext.dirty = false;
}

void waitLoopStep() {
    if (session().headlessMode) {
        headlessWaitLoopStep();
        return;
    }
    startupServices().pumpMessages();
    if (followDrag() || stage().stageContext.dirty) presentFrame();
}

void installPresentation() {
    PresentationService& presentation = engineServices().presentation;
    presentation.presentFrame = presentFrame;
    presentation.waitLoopStep = waitLoopStep;
}

}  // namespace tovrank
