// Where a sprite lies: the bounding rectangle of a channel in the coordinates of its context (for a
// window, relative to the window's top-left corner), from its member's size and registration point.
#pragma once

#include "engine/EngineState.h"

namespace tovrank {

// The channel's rectangle in `context`; channels outside 1 to 48 give an all-zero rectangle.
Rect spriteRect(const MovieContext& context, int32_t channel);
// The same in the current context.
Rect spriteRect(int32_t channel);

}  // namespace tovrank
