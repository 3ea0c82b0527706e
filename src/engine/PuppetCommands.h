// puppetPalette and puppetTransition: Lingo takes over the palette and the next frame's transition
// from the score.
#pragma once

#include <span>

#include "lingo/Value.h"

namespace tovrank {

void puppetPaletteCommand(LingoValue& result, std::span<const LingoValue> arguments);
void puppetTransitionCommand(LingoValue& result, std::span<const LingoValue> arguments);

}  // namespace tovrank
