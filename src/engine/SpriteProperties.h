// The properties of sprite channels by number (property group 6): member, location, size, ink,
// visibility, digital video time and rate ..., the rectangle tests between two sprites, and the
// video time and rate of a channel.
#pragma once

#include <cstdint>

#include "lingo/Value.h"

namespace tovrank {

struct MovieContext;

// The operand is the channel number. Channels outside 1 ... 48 read void and ignore writes;
// numbers outside 1 ... 37 read 0. A write takes the value over.
LingoValue getSpriteProperty(int32_t property, const LingoValue* operands, int count);
void setSpriteProperty(int32_t property, const LingoValue* operands, int count, LingoValue value);

// Shows another member in a channel of the current context: a member name (searched in every
// cast library), a member reference, or a number carrying its cast library in the high 16 bits.
void assignSpriteMember(int32_t channel, const LingoValue& member);

// The video time in ticks of a channel of the current context, kept to 0 ... the video's length.
int32_t spriteVideoTime(int32_t channel);
// Sets a channel's video time (ticks) and rate from now on, and starts the video's sound when the
// rate is 1 (otherwise stops it).
void setVideoTimeAndRate(int32_t channel, int32_t time, int32_t rate);
// Stops the video's sound once the sprite that started it shows another member, stops playing, or
// its context moved to another movie; `context` has just entered a frame.
void stopVideoSoundWithoutItsSprite(const MovieContext& context);

// 1 when the rectangle of sprite a lies inside b's (within) or overlaps it; pixels are not looked at.
bool spriteIntersects(int32_t a, int32_t b, bool within);

}  // namespace tovrank
