// puppetPalette and puppetTransition: Lingo takes over the palette and the next frame's transition
// from the score.
#pragma once

#include "lingo/Value.h"

namespace tovrank {

void puppetPaletteCommand(LingoValue& result, const LingoValue* arguments, int count);
void puppetTransitionCommand(LingoValue& result, const LingoValue* arguments, int count);

}  // namespace tovrank
