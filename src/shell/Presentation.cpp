/*
 * Carries a composed frame to the screen and keeps a copy of it, from which the next transition
 * starts and lastShownStage samples. presentFrame composes, sizes the buffers, plays a pending
 * transition, blits and then stores the copy; the order matters, because the animation needs the
 * old picture still in place. Headless runs take the same path at scale 1, but without buffers or
 * animation. installPresentation hands these functions to the engine and must run before the
 * engine calls them through its service.
 */
#include "shell/Presentation.h"

#include <algorithm>
#include <vector>

#include "base/Session.h"
#include "engine/EngineServices.h"
#include "engine/EngineState.h"
#include "engine/FrameLoop.h"
#include "engine/Renderer.h"
#include "engine/Transitions.h"
#include "platform/Platform.h"
#include "shell/HeadlessInput.h"
#include "shell/Messages.h"
#include "shell/StartupServices.h"
#include "shell/WindowShell.h"

namespace tovrank {

namespace {

// The frame shown last (a transition starts from it) and the work buffer of the animation, both at
// the scale of the last presentation.
struct PresentationBuffers {
    // Zero until the first presentation outside a headless run; lastShownStage relies on that to
    // know there is no copy yet.
    int32_t scale = 0;
    std::vector<uint32_t> previous;
    std::vector<uint32_t> work;
};

PresentationBuffers& buffers() {
    static PresentationBuffers state;
    return state;
}

void prepareBuffers(int32_t scale) {
    PresentationBuffers& b = buffers();
    // The same scale keeps the previous picture. A new scale makes its pixels unusable, so both
    // buffers restart as zeros and a transition then starts from those.
    if (b.scale == scale) return;
    const size_t pixels = size_t(stageWidth) * stageHeight * size_t(scale) * size_t(scale);
    b.scale = scale;
    b.previous.assign(pixels, 0);
    b.work.assign(pixels, 0);
}

// Animates the pending transition from the previous frame to `frame`, showing each step.
void runTransition(const TransitionRequest& request, const uint32_t* frame, int32_t scale) {
    PresentationBuffers& b = buffers();
    auto area = transitionArea(request.changeArea, b.previous.data(), frame, scale);
    // With no area to animate, the caller's final blit alone shows the new frame.
    if (!area) return;
    StartupServices& services = startupServices();
    const int32_t width = stageWidth * scale, height = stageHeight * scale;
    const uint32_t start = engineClock();
    for (;;) {
        const double t = transitionProgress(engineClock() - start, request.duration);
        if (t >= 1) break;
        renderTransitionStep(
            ImageView(b.work.data(), width, height), ConstImageView(b.previous.data(), width, height),
            ConstImageView(frame, width, height), request.code, request.chunkSize, t, scale, *area);
        services.blitStage(ConstImageView(b.work.data(), width, height));
        // Messages are pumped at each step, so the window keeps responding during the animation.
        services.pumpMessages();
        platform::sleepMilliseconds(transitionStepInterval);
    }
}

}  // namespace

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
    const bool shown = !session().headlessMode;
    if (shown) prepareBuffers(scale);
    if (state.transition.pending) {
        const TransitionRequest request = state.transition;
        // Cleared before the animation, which pumps messages, so a nested call would not start the
        // same transition again; it is also cleared when nothing is animated.
        state.transition.pending = false;
        if (request.duration > 0 && shown) runTransition(request, frame, scale);
    }
    startupServices().blitStage(ConstImageView(frame, stageWidth * scale, stageHeight * scale));
    // The count comes from the buffer, which fits the frame only because prepareBuffers ran with
    // this same scale.
    if (shown) std::copy_n(frame, buffers().previous.size(), buffers().previous.begin());
    state.stageContext.dirty = false;
}

std::vector<uint32_t> lastShownStage() {
    const PresentationBuffers& b = buffers();
    std::vector<uint32_t> frame(size_t(stageWidth) * stageHeight);
    if (b.scale <= 0) {
        const uint32_t* composed = composeStage();
        std::copy_n(composed, frame.size(), frame.begin());
        return frame;
    }
    const size_t scaledWidth = size_t(stageWidth) * size_t(b.scale);
    // Takes the top left pixel of each scaled block: at scale 2, stage pixel (3, 1) is read from
    // index 1 * 2 * 1280 + 3 * 2 = 2566.
    for (size_t y = 0; y < size_t(stageHeight); ++y)
        for (size_t x = 0; x < size_t(stageWidth); ++x)
            frame[y * stageWidth + x] = b.previous[y * size_t(b.scale) * scaledWidth + x * size_t(b.scale)];
    return frame;
}

void waitLoopStep() {
    if (session().headlessMode) {
        headlessWaitLoopStep();
        return;
    }
    startupServices().pumpMessages();
    // followDrag stands first so that it runs at every step, even when the stage is already dirty.
    if (followDrag() || stage().stageContext.dirty) presentFrame();
}

void installPresentation() {
    PresentationService& presentation = engineServices().presentation;
    presentation.presentFrame = presentFrame;
    presentation.waitLoopStep = waitLoopStep;
    presentation.showMessage = [](const std::string& text) { showMessage(text, false); };
    presentation.forgetMovie = forgetCursorsOfMovie;
}

}  // namespace tovrank
