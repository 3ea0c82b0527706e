// The engine's answers to the interpreter: `the` properties by name, numbered properties by group,
// movie properties, member, sprite, window and value properties, field texts, sprite intersection
// and tell. Each subject lives in its own file; this one selects the group and fills the hooks.
#pragma once

#include <cstdint>

#include "lingo/Value.h"

namespace tovrank {

// Fills the interpreter's engine hooks with the engine's operations.
void installEngineHooks();

// Numbered properties of a property group (opGetThe / opSetThe); operands in push order. A write
// takes the value over.
LingoValue getPropertyById(int32_t group, int32_t property, const LingoValue* operands, int count);
void setPropertyById(int32_t group, int32_t property, const LingoValue* operands, int count,
                     LingoValue value);

// A script changed what the current context shows. The stage is marked too: composing it draws
// every open window, and only its flag asks for a new picture.
void markContextChanged();

}  // namespace tovrank
