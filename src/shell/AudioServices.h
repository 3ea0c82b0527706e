// Connects the engine's sound operations to the audio subsystem.
#pragma once

namespace tovrank {

// Starts the mixer's slots idle and installs the audio operations into the engine's services.
void installAudioServices();

}  // namespace tovrank
