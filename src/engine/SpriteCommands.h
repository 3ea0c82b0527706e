// Commands about sprites on the stage: spriteBox, rollOver, constrainH and constrainV. They work in
// the current context, with the pointer in that context's coordinates.
#pragma once

#include <cstdint>

#include "lingo/Value.h"

namespace tovrank {

void spriteBoxCommand(LingoValue& result, const LingoValue* arguments, int count);
void rollOverCommand(LingoValue& result, const LingoValue* arguments, int count);
void constrainHCommand(LingoValue& result, const LingoValue* arguments, int count);
void constrainVCommand(LingoValue& result, const LingoValue* arguments, int count);

}  // namespace tovrank
