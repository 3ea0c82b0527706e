// The engine's answers to the interpreter: the current movie, tell, and the `the` properties,
// sprite, window and field values that playback itself relies on (event scripts, click and key
// state, frames, sprite locations, puppets, moveable sprites, window settings).
#pragma once

#include <cstdint>

#include "lingo/Value.h"

namespace tovrank {

// Fills the interpreter's engine hooks with the engine's operations.
void installEngineHooks();

LingoValue getTheProperty(int32_t name);
LingoValue getPropertyById(int32_t group, int32_t property, const LingoValue* operands, int count);
void setPropertyById(int32_t group, int32_t property, const LingoValue* operands, int count,
                     LingoValue value);

// castLib << 16 | member of a member value, a member number (in `castLib`, 0 or void meaning 1) or
// a member name; 0 when the current movie has no such member.
int32_t memberKeyOf(const LingoValue& member, const LingoValue& castLib);

}  // namespace tovrank
