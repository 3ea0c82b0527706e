/*
 * Runs a modal dialog in its own event loop until the dialog says it is finished. Each pass hands
 * the waiting window events to the dialog, with pointer positions turned into stage coordinates,
 * then sounds its beeps, draws it over a fresh copy of the last stage frame and shows the result.
 * Afterwards the shell's cursor record and the stage's dirty and button flags are reset, so that
 * the main loop takes over cleanly.
 */
#include "shell/DrawnDialog.h"

#include <cmath>
#include <vector>

#include "audio/Mixer.h"
#include "audio/SoundChannels.h"
#include "engine/EngineState.h"
#include "platform/Platform.h"
#include "shell/Presentation.h"
#include "shell/StageLayout.h"
#include "shell/WindowShell.h"

namespace tovrank {

using platform::WindowEventKind;

namespace {

// Milliseconds slept between passes, so that waiting does not keep the processor busy.
constexpr int32_t pollInterval = 10;

// Made on the first call and kept for the whole run, so the pointer given to the sound slot stays
// valid. At 22050 samples a second an eighth of a second is 2756 frames of a 660 Hz sine.
const SoundSample& warningTone() {
    static const SoundSample tone = [] {
        SoundSample sample;
        sample.sampleRate = 22050;
        sample.frameCount = sample.sampleRate / 8;
        for (int32_t i = 0; i < sample.frameCount; ++i) {
            const double wave = std::sin(2 * 3.14159265358979 * 660 * i / sample.sampleRate);
            sample.samples.push_back(int16_t(wave * 6000));
        }
        return sample;
    }();
    return tone;
}

// Waits at most a second for the left button to come up. Other events met on the way still go to
// the shell's normal handler, so they are not lost.
void swallowButtonRelease() {
    constexpr uint32_t patience = 1000;
    const uint32_t start = platform::tickCount();
    while (platform::tickCount() - start < patience) {
        platform::WindowEvent event;
        while (platform::pollWindowEvent(event)) {
            if (event.kind == WindowEventKind::MouseUp && event.button == platform::MouseButton::Left) return;
            handleWindowEvent(event);
        }
        platform::sleepMilliseconds(pollInterval);
    }
}

}  // namespace

void warningBeep() {
    // A beep asked for while the slot is still sounding is dropped, not queued.
    if (!mixerState().channels[videoSoundSlot].active) startVideoSound(&warningTone(), 0);
}

void handleDrawnDialogEvent(DrawnDialog& dialog, const platform::WindowEvent& event, uint32_t time) {
    const Point point = clientToStage(currentStageRect(), event.x, event.y);
    switch (event.kind) {
        case WindowEventKind::MouseDown:
            if (event.button == platform::MouseButton::Left) dialog.mouseDown(point.x, point.y, time);
            break;
        case WindowEventKind::MouseUp:
            if (event.button == platform::MouseButton::Left) dialog.mouseUp(point.x, point.y);
            break;
        case WindowEventKind::KeyDown:
            // With Alt held no key reaches the dialog; Alt+Enter alone has an effect here.
            if (event.altHeld) {
                if (event.key == platform::KeyId::Enter) toggleFullscreen();
            } else {
                dialog.keyDown(event.key, event.character);
            }
            break;
        // Only the dialog can be closed while it is open; closing it cancels it.
        case WindowEventKind::CloseRequested:
            dialog.cancel();
            break;
        case WindowEventKind::MouseWheel:
            dialog.wheel(event.wheel);
            break;
        // The next drawing measures the client again.
        case WindowEventKind::Resized:
        case WindowEventKind::MouseMove:
        case WindowEventKind::KeyUp:
        case WindowEventKind::Exposed:
            break;
    }
}

void runDrawnDialog(DrawnDialog& dialog) {
    const std::vector<uint32_t> background = lastShownStage();
    std::vector<uint32_t> canvas;
    platform::captureMouse(false);
    platform::showSystemCursor(platform::SystemCursor::Arrow);
    bool buttonHeld = false;
    while (!dialog.finished()) {
        platform::WindowEvent event;
        // The end is tested before each event, so events behind the one that finished the dialog
        // stay in the queue.
        while (!dialog.finished() && platform::pollWindowEvent(event)) {
            if (event.button == platform::MouseButton::Left) {
                if (event.kind == WindowEventKind::MouseDown) buttonHeld = true;
                if (event.kind == WindowEventKind::MouseUp) buttonHeld = false;
            }
            handleDrawnDialogEvent(dialog, event, platform::tickCount());
        }
        dialog.sound();
        // The dialog draws into a new copy each pass; otherwise the traces of its previous state
        // would remain in the picture.
        canvas = background;
        const ImageView picture(canvas.data(), stageWidth, stageHeight);
        dialog.draw(picture);
        platform::showStageImage(picture, currentStageRect());
        platform::sleepMilliseconds(pollInterval);
    }
    // A double click ends the dialog with the button still down: its release belongs to the dialog,
    // not to a sprite of the game under it.
    if (buttonHeld) swallowButtonRelease();
    // The frame and the cursor are shown again by the next pass of the main loop.
    windowShellState().shownKind = CursorKind::Arrow;
    windowShellState().shownCustom = 0;
    stage().stageContext.dirty = true;
    // A button pressed before the dialog opened may have been released inside it, where the stage
    // does not notice, so the flag is cleared here.
    stage().mouseDown = false;
}

}  // namespace tovrank
