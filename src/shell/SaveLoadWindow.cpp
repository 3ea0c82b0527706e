/*
 * Runs the save/load dialog to its end, in the system's own form when there is one and otherwise
 * drawn over the last shown stage. Both forms work on the same model: the system dialog through a
 * thin adapter, the drawn one through a view that is fed window events. The drawn form has its own
 * loop that takes events, plays warnings and shows a frame, so the main loop stands still until
 * the model is finished. Afterwards the shared window and stage state is put right, so that the
 * game does not react to input meant for the dialog.
 */
#include "shell/SaveLoadWindow.h"

#include <cmath>
#include <memory>
#include <vector>

#include "audio/Mixer.h"
#include "audio/SoundChannels.h"
#include "engine/EngineState.h"
#include "extensions/ExtensionHooks.h"
#include "extensions/SaveLoadDialog.h"
#include "platform/Fonts.h"
#include "platform/Platform.h"
#include "platform/SaveDialog.h"
#include "platform/Window.h"
#include "shell/GameData.h"
#include "shell/Messages.h"
#include "shell/Presentation.h"
#include "shell/SaveLoadView.h"
#include "shell/StageLayout.h"
#include "shell/WindowShell.h"

namespace tovrank {

using platform::WindowEventKind;

namespace {

constexpr int32_t dialogFontSize = 11;  // the system's dialog font at its usual size
// Milliseconds slept between passes, so waiting for input does not keep the processor busy.
constexpr int32_t pollInterval = 10;

// A short warning tone, played on the video's sound slot, which is idle while the dialog is open.
const SoundSample& warningTone() {
    // Made on first use and kept for the whole process, so the pointer given to the sound slot
    // stays valid after the caller returns.
    static const SoundSample tone = [] {
        SoundSample sample;
        sample.sampleRate = 22050;
        // An eighth of a second: 22050 / 8 gives 2756 frames after rounding down.
        sample.frameCount = sample.sampleRate / 8;
        for (int32_t i = 0; i < sample.frameCount; ++i) {
            // The product starts with a floating-point number, so the division by the sample rate
            // is not an integer one. The peak of 6000 fits well within 16 bits.
            const double wave = std::sin(2 * 3.14159265358979 * 660 * i / sample.sampleRate);
            sample.samples.push_back(int16_t(wave * 6000));
        }
        return sample;
    }();
    return tone;
}

void warningBeep() {
    // A warning asked for while the slot is still active is dropped instead of restarting the
    // tone.
    if (!mixerState().channels[videoSoundSlot].active) startVideoSound(&warningTone(), 0);
}

// The dialog's model as the system dialog sees it.
class ModelDriver final : public platform::SaveDialogDriver {
  public:
    // Keeps only a reference, so the dialog must outlive the driver. Nothing is stored here; every
    // question and change goes straight to the model.
    explicit ModelDriver(SaveLoadDialog& dialog) : dialog_(dialog) {}

    bool loading() const override { return dialog_.loading(); }
    std::string title() const override { return dialog_.texts().title; }
    std::string nameLabel() const override { return dialog_.texts().nameLabel; }
    std::string acceptButton() const override { return dialog_.texts().acceptButton; }
    std::string cancelButton() const override { return dialog_.texts().cancelButton; }
    std::string slotLine(int index) const override { return dialog_.slotLine(index); }
    int selectedIndex() const override { return dialog_.selectedIndex(); }
    void select(int index) override { dialog_.select(index); }
    std::string editText() const override { return dialog_.editText(); }
    void setEditText(const std::string& text) override { dialog_.setEditText(text); }
    void refuseName() override { dialog_.refuseName(); }
    void accept() override { dialog_.accept(); }
    void cancel() override { dialog_.cancel(); }
    bool finished() const override { return dialog_.finished(); }
    bool takeBeep() override { return dialog_.takeBeep(); }

  private:
    SaveLoadDialog& dialog_;
};

// Waits at most about a second for the left button to come up and takes that event out of the
// queue. Other events met on the way are still handled as usual, so a resize or a close request is
// not lost.
void swallowButtonRelease() {
    constexpr uint32_t patience = 1000;
    const uint32_t start = platform::tickCount();
    // The unsigned difference holds even if the tick counter wraps during the wait.
    while (platform::tickCount() - start < patience) {
        platform::WindowEvent event;
        while (platform::pollWindowEvent(event)) {
            if (event.kind == WindowEventKind::mouseUp && event.button == platform::MouseButton::left) return;
            handleWindowEvent(event);
        }
        platform::sleepMilliseconds(pollInterval);
    }
}

}  // namespace

void handleSaveLoadEvent(SaveLoadView& view, SaveLoadDialog& dialog, const platform::WindowEvent& event,
                         uint32_t time) {
    // Worked out for every event, though only the mouse cases use it. It reads the current stage
    // rectangle each time, so clicks still land right after a resize or a switch to fullscreen.
    const StagePoint point = clientToStage(currentStageRect(), event.x, event.y);
    switch (event.kind) {
        case WindowEventKind::mouseDown:
            if (event.button == platform::MouseButton::left) view.mouseDown(point.x, point.y, time);
            break;
        case WindowEventKind::mouseUp:
            if (event.button == platform::MouseButton::left) view.mouseUp(point.x, point.y);
            break;
        case WindowEventKind::keyDown:
            // With Alt held only Enter does something, switching fullscreen; it must not reach the
            // view, where Enter accepts the dialog.
            if (event.altHeld) {
                if (event.key == platform::KeyId::enter) toggleFullscreen();
            } else {
                view.keyDown(event.key, event.character);
            }
            break;
        // Only the dialog can be closed while it is open; closing it cancels it.
        case WindowEventKind::closeRequested:
            dialog.cancel();
            break;
        case WindowEventKind::mouseWheel:
            view.wheel(event.wheel);
            break;
        // The next drawing measures the client again.
        case WindowEventKind::resized:
        case WindowEventKind::mouseMove:
        case WindowEventKind::keyUp:
        case WindowEventKind::exposed:
            break;
    }
}

// On return the dialog is finished on every path, because a missing window or an unanswered system
// dialog counts as cancelling.
void runSaveLoadWindow(SaveLoadDialog& dialog) {
    if (!platform::windowExists()) {
        dialog.cancel();
        return;
    }
    ModelDriver driver(dialog);
    // A true result means the system showed its dialog; false falls through to the drawn one.
    if (platform::runSystemSaveDialog(driver)) {
        if (!dialog.finished()) dialog.cancel();
        stage().stageContext.dirty = true;
        return;
    }
    const std::unique_ptr<platform::Font> font =
        platform::openFont(platform::FontRequest{"MS Sans Serif", dialogFontSize});
    SaveLoadView view(dialog, font.get());
    // A copy of the picture under the dialog. Each pass starts from it again, so an earlier
    // selection or caret leaves no traces.
    const std::vector<uint32_t> background = lastShownStage();
    std::vector<uint32_t> canvas;
    platform::captureMouse(false);
    platform::showSystemCursor(platform::SystemCursor::arrow);
    bool buttonHeld = false;
    while (!dialog.finished()) {
        platform::WindowEvent event;
        // The finished test comes before polling, so events after the one that ends the dialog
        // stay in the queue for the game.
        while (!dialog.finished() && platform::pollWindowEvent(event)) {
            // Noted before the event is handled, since the handling may end the dialog and the
            // loop with it.
            if (event.button == platform::MouseButton::left) {
                if (event.kind == WindowEventKind::mouseDown) buttonHeld = true;
                if (event.kind == WindowEventKind::mouseUp) buttonHeld = false;
            }
            handleSaveLoadEvent(view, dialog, event, platform::tickCount());
        }
        // Takes all waiting warnings at once, so they do not pile up over later passes.
        while (dialog.takeBeep())
            warningBeep();
        canvas = background;
        view.draw(canvas.data(), stageWidth, stageHeight);
        platform::showStageImage(canvas.data(), stageWidth, stageHeight, currentStageClientRect());
        platform::sleepMilliseconds(pollInterval);
    }
    // A double click ends the dialog with the button still down: its release belongs to the dialog,
    // not to a sprite of the game under it.
    if (buttonHeld) swallowButtonRelease();
    // The frame and the cursor are shown again by the next pass of the main loop.
    windowShellState().shownKind = CursorKind::arrow;
    // Set after the wait for the release, because the events handled there may touch the same
    // state.
    windowShellState().shownCustom = 0;
    stage().stageContext.dirty = true;
    // The events in the loop above went to the dialog alone, so a button held when it opened would
    // otherwise still count as down.
    stage().mouseDown = false;
}

// The extensions call these through the hooks, so this must run before a save or load is asked
// for. Installing again only sets the same functions.
void installSaveLoadHooks() {
    ExtensionHooks& hooks = extensionHooks();
    hooks.runSaveLoadWindow = runSaveLoadWindow;
    hooks.isDutchUi = isDutchUi;
    hooks.warnUser = [](const std::string& text) { showMessage(text, true); };
}

}  // namespace tovrank
