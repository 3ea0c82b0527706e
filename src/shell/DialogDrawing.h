// The drawing shared by the dialogs the engine draws over the stage: rectangles, the system's grey
// face with its raised and sunken edges, the framed box with its title bar and close box, and the
// push buttons, in the colours of the system's dialogs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/Geometry.h"
#include "base/Image.h"
#include "platform/Fonts.h"

namespace tovrank {

namespace dialogColors {
inline constexpr uint32_t face = 0xFFC0C0C0;
inline constexpr uint32_t light = 0xFFFFFFFF;
inline constexpr uint32_t shadow = 0xFF808080;
inline constexpr uint32_t dark = 0xFF000000;
inline constexpr uint32_t caption = 0xFF000080;
inline constexpr uint32_t selection = 0xFF000080;
inline constexpr uint32_t text = 0xFF000000;
inline constexpr uint32_t window = 0xFFFFFFFF;
inline constexpr uint32_t scrollTrack = 0xFFE0E0E0;
}  // namespace dialogColors

// The parts of a dialog box's frame.
struct DialogFrame {
    Rect window;  // the whole box, frame included
    Rect caption;
    Rect closeBox;
    Rect inside;  // below the caption, within the frame
};
// A box of the given size centred on the 640 x 480 stage.
DialogFrame centredDialogFrame(int32_t width, int32_t height);

// A picture to draw into (0xAARRGGBB), everything clipped to it.
struct Canvas {
    ImageView image;

    void fill(const Rect& r, uint32_t color) const;
    void frame(const Rect& r, uint32_t topLeft, uint32_t bottomRight) const;
    void raised(const Rect& r) const;
    void sunken(const Rect& r) const;
    // One line of text with its top-left corner at (x, top), clipped to `clip`; nothing without a font.
    void text(const platform::Font* font, std::string_view line, int32_t x, int32_t top, uint32_t color,
              const Rect& clip) const;
};

int32_t dialogLineHeight(const platform::Font* font);
int32_t dialogTextWidth(const platform::Font* font, std::string_view text);

// The grey box, its title bar with the title and its close box.
void drawDialogFrame(const Canvas& canvas, const DialogFrame& frame, const platform::Font* font,
                     std::string_view title);

enum class ButtonState { Up, Pressed, Disabled };
// A push button with its label centred; the default one has a dark outline, a disabled one an
// etched grey label.
void drawPushButton(const Canvas& canvas, const Rect& r, const platform::Font* font, std::string_view label,
                    bool isDefault, ButtonState state);

}  // namespace tovrank
