// Commands about sprites on the stage: spriteBox, rollOver, constrainH and constrainV. They work in
// the current context, with the pointer in that context's coordinates.
#pragma once

#include <cstdint>
#include <span>

#include "lingo/Value.h"

namespace tovrank {

void spriteBoxCommand(LingoValue& result, std::span<const LingoValue> arguments);
void rollOverCommand(LingoValue& result, std::span<const LingoValue> arguments);
void constrainHCommand(LingoValue& result, std::span<const LingoValue> arguments);
void constrainVCommand(LingoValue& result, std::span<const LingoValue> arguments);

}  // namespace tovrank
