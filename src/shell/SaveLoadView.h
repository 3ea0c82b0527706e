// The save/load dialog drawn by the engine over the stage, for windows whose system offers no
// dialog of its own: a framed box with a title, the slot list (with a scroll bar when the lines do
// not fit), the name label and edit box when saving, and the two buttons, in the sizes of the
// system dialog. Clicks and keys in stage coordinates go to the dialog's model.
#pragma once

#include <cstdint>

#include "extensions/SaveLoadDialog.h"
#include "platform/Fonts.h"
#include "platform/Window.h"
#include "shell/DialogDrawing.h"

namespace tovrank {

// Where the parts of the dialog lie on the 640 x 480 stage.
struct SaveLoadLayout {
    Rect window;  // the whole box, frame included
    Rect caption;
    Rect closeBox;
    Rect list;  // border included
    Rect scrollBar;
    Rect nameLabel;  // saving only
    Rect editBox;    // saving only
    Rect acceptButton;
    Rect cancelButton;
    int32_t itemHeight = 16;
    int32_t visibleLines = 16;
};
SaveLoadLayout saveLoadLayout(bool loading, const platform::Font* font);

class SaveLoadView {
  public:
    static constexpr uint32_t doubleClickMilliseconds = 500;

    // `font` may be null (no text is drawn then).
    SaveLoadView(SaveLoadDialog& dialog, const platform::Font* font);

    const SaveLoadLayout& layout() const { return layout_; }
    int32_t topLine() const { return topLine_; }
    bool editHasFocus() const { return editFocus_; }

    // Stage coordinates; `time` in milliseconds tells a double click.
    void mouseDown(int32_t x, int32_t y, uint32_t time);
    void mouseUp(int32_t x, int32_t y);
    void keyDown(platform::KeyId key, int32_t character);
    // The wheel scrolls the list three lines per notch; positive notches scroll up.
    void wheel(int32_t notches);

    // Draws the dialog into a 640 x 480 stage picture (0xAARRGGBB).
    void draw(const ImageView& picture) const;

  private:
    enum class Pressed { None, Accept, Cancel, CloseBox };

    void selectLine(int32_t index);
    void scrollBy(int32_t lines);
    void keepSelectionVisible();
    void keepCaretVisible();
    void placeCaretAt(int32_t x);
    void listClick(int32_t x, int32_t y, uint32_t time);
    int32_t textWidth(std::string_view text) const;

    SaveLoadDialog& dialog_;
    const platform::Font* font_;
    SaveLoadLayout layout_;
    int32_t topLine_ = 0;
    int32_t editScroll_ = 0;  // pixels of the name scrolled out on the left
    bool editFocus_ = false;
    Pressed pressed_ = Pressed::None;
    int32_t lastClickLine_ = -1;
    uint32_t lastClickTime_ = 0;
};

}  // namespace tovrank
