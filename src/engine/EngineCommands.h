// The commands that Lingo scripts call to act on playback (navigation, puppets, windows, event
// control, timers ...), registered as built-ins after the value functions.
#pragma once

namespace tovrank {

// Registers the Lingo built-ins, then the engine commands, in the order of the command table.
void registerEngineCommands();

}  // namespace tovrank
