// The print panel drawn by the engine over the stage, in the look of the drawn save/load dialog: a
// framed box with a title, the printer list (or why there is nothing to print on), the orientation
// as two choices, the number of copies with a minus and a plus button, and Print and Cancel. Clicks
// and keys in stage coordinates go to the panel's model.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Fonts.h"
#include "platform/Window.h"
#include "shell/DialogDrawing.h"
#include "shell/PrintPanel.h"

namespace tovrank {

// Where the parts of the panel lie on the 640 x 480 stage.
struct PrintPanelLayout {
    DialogFrame frame;
    Rect printerLabel;
    Rect printerList;  // border included
    Rect orientationLabel;
    Rect portraitChoice;   // the mark and its label
    Rect landscapeChoice;  // the mark and its label
    Rect copiesLabel;
    Rect copiesBox;
    Rect fewerButton;
    Rect moreButton;
    Rect printButton;
    Rect cancelButton;
    int32_t itemHeight = 16;
    int32_t visibleLines = 6;
};
PrintPanelLayout printPanelLayout(const platform::Font* font);

class PrintPanelView {
  public:
    static constexpr uint32_t doubleClickMilliseconds = 500;

    // `font` may be null (no text is drawn then).
    PrintPanelView(PrintPanel& panel, const platform::Font* font);

    const PrintPanelLayout& layout() const { return layout_; }
    int32_t topLine() const { return topLine_; }

    // Stage coordinates; `time` in milliseconds tells a double click on a printer.
    void mouseDown(int32_t x, int32_t y, uint32_t time);
    void mouseUp(int32_t x, int32_t y);
    void keyDown(platform::KeyId key, int32_t character);
    // Positive notches scroll the printer list up.
    void wheel(int32_t notches);

    // Draws the panel into a 640 x 480 stage picture (0xAARRGGBB).
    void draw(const ImageView& picture) const;

  private:
    enum class Pressed { None, Print, Cancel, CloseBox, Fewer, More };

    void selectPrinter(int32_t index);
    void scrollBy(int32_t lines);
    void keepSelectionVisible();
    void drawPrinters(const Canvas& canvas) const;
    void drawChoice(const Canvas& canvas, const Rect& r, std::string_view label, bool chosen) const;
    int32_t printerCount() const { return int32_t(panel_.printers().size()); }

    PrintPanel& panel_;
    const platform::Font* font_;
    PrintPanelLayout layout_;
    int32_t topLine_ = 0;
    Pressed pressed_ = Pressed::None;
    int32_t lastClickLine_ = -1;
    uint32_t lastClickTime_ = 0;
};

}  // namespace tovrank
