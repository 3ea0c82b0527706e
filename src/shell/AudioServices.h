// Connects the engine's sound operations and the start-up's audio output to the audio subsystem.
#pragma once

#include "audio/AudioOutput.h"

namespace tovrank {

// Starts the mixer's slots idle, installs the audio operations into the engine's services and the
// opening of the audio output into the start-up services.
void installAudioServices();

// The system's sound output device.
AudioDevice platformAudioDevice();

// The start-up step: no device in a headless run, else the system's device and the mixer thread.
// The result (the device's error code) is ignored: without a device the game plays silently.
void openAudioOutputOfRun(bool headless);

}  // namespace tovrank
