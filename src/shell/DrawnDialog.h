// A modal dialog the engine draws over the last frame shown in the player's window (the frame loop
// waits inside runDrawnDialog), with the pointer mapped through the window's layout so it works at
// every window scale and in full screen. The dialog itself only sees stage coordinates and keys.
#pragma once

#include <cstdint>

#include "base/Image.h"
#include "platform/Window.h"

namespace tovrank {

// A short warning tone, played on the video's sound slot, which is idle while a dialog is open.
void warningBeep();

class DrawnDialog {
  public:
    virtual ~DrawnDialog() = default;

    virtual bool finished() const = 0;
    // Closing the window while the dialog is open cancels the dialog.
    virtual void cancel() = 0;
    // Stage coordinates; `time` in milliseconds tells a double click.
    virtual void mouseDown(int32_t x, int32_t y, uint32_t time) = 0;
    virtual void mouseUp(int32_t x, int32_t y) = 0;
    virtual void keyDown(platform::KeyId key, int32_t character) = 0;
    virtual void wheel(int32_t notches) = 0;
    // Sounds the beeps the dialog asked for since the last frame.
    virtual void sound() = 0;
    // Draws the dialog into a 640 x 480 stage picture (0xAARRGGBB, rows back to back).
    virtual void draw(const ImageView& picture) const = 0;
};

// A drawn dialog made of a view (clicks, keys, drawing) and its model (its end and its beeps).
template <class View, class Model>
class DrawnView final : public DrawnDialog {
  public:
    DrawnView(View& view, Model& model) : view_(view), model_(model) {}

    bool finished() const override { return model_.finished(); }
    void cancel() override { model_.cancel(); }
    void mouseDown(int32_t x, int32_t y, uint32_t time) override { view_.mouseDown(x, y, time); }
    void mouseUp(int32_t x, int32_t y) override { view_.mouseUp(x, y); }
    void keyDown(platform::KeyId key, int32_t character) override { view_.keyDown(key, character); }
    void wheel(int32_t notches) override { view_.wheel(notches); }
    void sound() override {
        while (model_.takeBeep())
            warningBeep();
    }
    void draw(const ImageView& picture) const override { view_.draw(picture); }

  private:
    View& view_;
    Model& model_;
};

// One window event for the open dialog (client coordinates as the window reports them).
void handleDrawnDialogEvent(DrawnDialog& dialog, const platform::WindowEvent& event, uint32_t time);
// Runs the dialog until it is finished, then leaves the stage to be drawn again.
void runDrawnDialog(DrawnDialog& dialog);
// The size of the system's dialog font.
inline constexpr int32_t dialogFontSize = 11;

}  // namespace tovrank
