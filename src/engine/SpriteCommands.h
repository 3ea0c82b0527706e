// Commands about sprites on the stage: spriteBox, rollOver, constrainH and constrainV. They work in
// the current context, with the pointer in that context's coordinates.
#pragma once

#include <cstdint>

#include "lingo/Value.h"

namespace tovrank {

struct MovieContext;

// The pointer in the coordinates of `context`: for a movie in a window, relative to the window's
// top-left corner.
int32_t pointerH(const MovieContext& context);
int32_t pointerV(const MovieContext& context);

void spriteBoxCommand(LingoValue& result, const LingoValue* arguments, int count);
void rollOverCommand(LingoValue& result, const LingoValue* arguments, int count);
void constrainHCommand(LingoValue& result, const LingoValue* arguments, int count);
void constrainVCommand(LingoValue& result, const LingoValue* arguments, int count);

}  // namespace tovrank
