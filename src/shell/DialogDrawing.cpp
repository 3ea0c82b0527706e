/*
 * Paints the grey bevelled boxes, title bars, push buttons and text lines of the engine's dialogs
 * into a 32-bit picture, and works out where the parts of a centred box lie. Layout and painting
 * are separate: centredDialogFrame yields rectangles, and drawDialogFrame paints them from back to
 * front, so each later fill covers what lies under it. All of it ends in Canvas::fill or
 * Canvas::text, which cut their work to the picture, so a rectangle may stick out of it.
 */
#include "shell/DialogDrawing.h"

#include <algorithm>

#include "engine/EngineState.h"

namespace tovrank {

namespace {

// Canvas::raised takes two of these pixels for its rings; the third stays plain face colour.
constexpr int32_t frameSize = 3;
// The bar itself is one row lower than this, which leaves a row of face colour between it and the
// inside.
constexpr int32_t captionHeight = 19;
constexpr int32_t minimumLineHeight = 13;

}  // namespace

// A 300 x 200 box gets its window at (170, 140), a caption of 294 x 18 at (173, 143), a close box
// of 16 x 14 at (449, 145) and an inside of 294 x 175 at (173, 162).
DialogFrame centredDialogFrame(int32_t width, int32_t height) {
    DialogFrame frame;
    frame.window = Rect::fromSize((stageWidth - width) / 2, (stageHeight - height) / 2, width, height);
    const int32_t left = frame.window.left + frameSize;
    frame.caption =
        Rect::fromSize(left, frame.window.top + frameSize, width - 2 * frameSize, captionHeight - 1);
    frame.closeBox = Rect::fromSize(frame.caption.right - 18, frame.caption.top + 2, 16, 14);
    const int32_t top = frame.window.top + frameSize + captionHeight;
    frame.inside =
        Rect::fromSize(left, top, width - 2 * frameSize, frame.window.top + height - frameSize - top);
    return frame;
}

void Canvas::fill(const Rect& r, uint32_t color) const {
    const Rect inside = r.intersection(Rect::at({}, image.size()));
    for (int32_t y = inside.top; y < inside.bottom; ++y)
        std::fill(image.row(y) + inside.left, image.row(y) + inside.right, color);
}

// The bottom and right lines are drawn last, so the top right and bottom left corner pixels take
// the bottomRight colour.
void Canvas::frame(const Rect& r, uint32_t topLeft, uint32_t bottomRight) const {
    fill(Rect::fromSize(r.left, r.top, r.width(), 1), topLeft);
    fill(Rect::fromSize(r.left, r.top, 1, r.height()), topLeft);
    fill(Rect::fromSize(r.left, r.bottom - 1, r.width(), 1), bottomRight);
    fill(Rect::fromSize(r.right - 1, r.top, 1, r.height()), bottomRight);
}

// Draws two nested one-pixel rings and leaves the middle alone, so callers fill the rectangle
// first.
void Canvas::raised(const Rect& r) const {
    frame(r, dialogColors::light, dialogColors::dark);
    frame(Rect::fromSize(r.left + 1, r.top + 1, r.width() - 2, r.height() - 2), dialogColors::face,
          dialogColors::shadow);
}

void Canvas::sunken(const Rect& r) const {
    frame(r, dialogColors::shadow, dialogColors::light);
}

void Canvas::text(const platform::Font* font, std::string_view line, int32_t x, int32_t top, uint32_t color,
                  const Rect& clip) const {
    if (!font || line.empty()) return;
    const Rect inside = clip.intersection(Rect::at({}, image.size()));
    if (inside.empty()) return;
    // The target starts at the corner of the visible part, so the text position is made relative
    // to it: with inside.left 20, an x of 23 becomes 3. The stride stays that of the whole
    // picture, or the rows would not line up.
    platform::GlyphTarget<uint32_t> target{image.row(inside.top) + inside.left, inside.width(),
                                           inside.height(), image.stride};
    font->drawLine(line, x - inside.left, top - inside.top, color, target);
}

// The fallback height keeps centring sums meaningful when no font was loaded.
int32_t dialogLineHeight(const platform::Font* font) {
    return font ? font->lineHeight() : minimumLineHeight;
}

int32_t dialogTextWidth(const platform::Font* font, std::string_view text) {
    return font ? font->textWidth(text) : 0;
}

void drawDialogFrame(const Canvas& canvas, const DialogFrame& frame, const platform::Font* font,
                     std::string_view title) {
    const int32_t lineHeight = dialogLineHeight(font);
    canvas.fill(frame.window, dialogColors::face);
    canvas.raised(frame.window);
    canvas.fill(frame.caption, dialogColors::caption);
    canvas.text(font, title, frame.caption.left + 3,
                frame.caption.top + (frame.caption.height() - lineHeight) / 2, dialogColors::light,
                frame.caption);
    const Rect& box = frame.closeBox;
    canvas.fill(box, dialogColors::face);
    canvas.raised(box);
    canvas.text(font, "x", box.left + (box.width() - dialogTextWidth(font, "x")) / 2,
                box.top + (box.height() - lineHeight) / 2, dialogColors::text, box);
}

void drawPushButton(const Canvas& canvas, const Rect& r, const platform::Font* font, std::string_view label,
                    bool isDefault, ButtonState state) {
    canvas.fill(r, dialogColors::face);
    Rect body = r;
    if (isDefault) {
        canvas.frame(r, dialogColors::dark, dialogColors::dark);
        // The outline takes the outer pixel, so the bevel moves in by one to stay visible.
        body = Rect::fromSize(r.left + 1, r.top + 1, r.width() - 2, r.height() - 2);
    }
    const bool down = state == ButtonState::Pressed;
    if (down)
        canvas.frame(body, dialogColors::shadow, dialogColors::shadow);
    else
        canvas.raised(body);
    const int32_t shift = down ? 1 : 0;
    // Centred in r and not in body, so the label sits at the same place with or without the
    // default outline; a pressed button moves it one pixel right and down.
    const int32_t x = r.left + (r.width() - dialogTextWidth(font, label)) / 2 + shift;
    const int32_t y = r.top + (r.height() - dialogLineHeight(font)) / 2 + shift;
    // A disabled label is etched: white under grey.
    if (state == ButtonState::Disabled) {
        canvas.text(font, label, x + 1, y + 1, dialogColors::light, body);
        canvas.text(font, label, x, y, dialogColors::shadow, body);
    } else {
        canvas.text(font, label, x, y, dialogColors::text, body);
    }
}

}  // namespace tovrank
