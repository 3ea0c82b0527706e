// Which sprite is under a point: the point-in-sprite test and the sprites that react to the pointer.
#pragma once

#include <cstdint>

#include "engine/EngineState.h"

namespace tovrank {

struct CastMember;

// The pointer in the coordinates of a context: for a movie in a window, from the window's top-left.
Point pointerInContext(const MovieContext& context);

// A field member whose box data marks it editable (bit 0 of byte 25 of its type-specific data).
bool isEditableField(const CastMember& member);

// The member a channel shows, or nothing (no movie, empty channel, missing member).
CastMember* channelMember(const MovieContext& context, int32_t channel, CastLib** castLibOut = nullptr);

// True when (x, y), in the context's coordinates, hits the visible sprite of the channel. Matte and
// mask inks look at the bitmap's pixels; every other sprite is hit anywhere in its rectangle.
bool hitTestSprite(const MovieContext& context, int32_t channel, int32_t x, int32_t y);
bool hitTestSprite(int32_t channel, int32_t x, int32_t y);

// A sprite that gets mouse events: it has a sprite script, is moveable, its member has a script of
// its own, or its member is a button.
bool isActiveSprite(const MovieContext& context, int32_t channel);
// A channel that shows a visible editable field.
bool showsEditableField(const MovieContext& context, int32_t channel);

// The highest channel (48 down to 1) that is hit at (x, y) and reacts to the pointer (an active
// sprite, a sprite with a cursor, or an editable field); 0 when none.
int32_t topmostPointerTarget(const MovieContext& context, int32_t x, int32_t y);
int32_t topmostPointerTarget(int32_t x, int32_t y);
// The highest channel (48 down to 1) whose sprite is hit at (x, y), whatever it reacts to; 0 when none.
int32_t topmostHitSprite(const MovieContext& context, int32_t x, int32_t y);
// The highest hit active sprite: the channel that mouse events are sent to; 0 when none.
int32_t topmostActiveSprite(const MovieContext& context, int32_t x, int32_t y);

}  // namespace tovrank
