// Mouse and keyboard events: which movie (stage or window) and which sprite an event belongs to,
// the click and key state that Lingo reads, the movie's event scripts, the message path, dragging
// moveable sprites and typing into editable fields.
#pragma once

#include <cstdint>

#include "engine/EngineState.h"
#include "lingo/Value.h"

namespace tovrank {

// A button event (down or up set) or a pointer move (both clear) at stage point (x, y).
void handleMouseButton(int32_t x, int32_t y, bool down, bool up, bool right);
// A key event: the Macintosh key code, the character (0 when none) and down or up.
void handleKey(int32_t keyCode, int32_t character, bool down);

// A modifier key went down or up (Control is the command key on Windows, Alt the option key).
enum class ModifierKey { Shift, Control, Option };
void handleModifierKey(ModifierKey key, bool down);

// The channel of the editable field that receives typing in the context, or 0.
int32_t focusedFieldChannel(const MovieContext& context);
int32_t focusedFieldChannel();

struct PointerCursor {
    LingoValue cursor;       // void when no sprite under the pointer sets one
    Movie* movie = nullptr;  // the movie the sprite belongs to (its cast holds cursor bitmaps)
};
// The cursor of the sprite under stage point (x, y).
PointerCursor cursorUnderPointer(int32_t x, int32_t y);

}  // namespace tovrank
