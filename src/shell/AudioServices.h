// Connects the engine's sound operations and the start-up's audio output to the audio subsystem.
#pragma once

#include <cstdint>

#include "audio/AudioOutput.h"

namespace tovrank {

// Starts the mixer's slots idle and the CD stream without tracks, installs the audio operations into
// the engine's services and the CD image path and the opening of the audio output into the start-up
// services.
void installAudioServices();

// The system's sound output device.
AudioDevice platformAudioDevice();

// The start-up step: the CD track table of the run's CD image (headless runs too), then no device in
// a headless run, else the system's device and the mixer thread. The result (the device's error
// code) is ignored: without a device the game plays silently.
void openAudioOutputOfRun(bool headless);

// Plays a CD track, or says on the Lingo log that there is no such track.
void playCdTrackOrLog(int32_t track);

}  // namespace tovrank
