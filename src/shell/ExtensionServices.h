// The XObjects the game's scripts open, and until the printing subsystem exists, a print command
// that says so in the log instead of doing nothing in silence.
#pragma once

namespace tovrank {

void installExtensionServices();

}  // namespace tovrank
