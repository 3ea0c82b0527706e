// The XObjects the game's scripts open and the printing of their pictures.
#pragma once

namespace tovrank {

void installExtensionServices();

}  // namespace tovrank
