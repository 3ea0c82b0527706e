// The Lingo sound commands: puppetSound, soundBusy and the #stop, #fadeOut and #playFile forms of
// `sound`. They reach the sound channels through engineServices().audio.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "lingo/Value.h"
#include "moviefiles/SoundSample.h"

namespace tovrank {

inline constexpr int32_t soundChannelCount = 8;

// The WAV files that `sound #playFile` loaded, one per channel 1 ... 8 (index 0 unused). Each stays
// alive while its channel may play it and is released when the next file is loaded for the channel.
struct LoadedWaves {
    std::array<std::unique_ptr<SoundSample>, soundChannelCount + 1> byChannel;
};

LoadedWaves& loadedWaves();

void puppetSoundCommand(LingoValue& result, std::span<const LingoValue> arguments);
void soundBusyCommand(LingoValue& result, std::span<const LingoValue> arguments);
void soundCommand(LingoValue& result, std::span<const LingoValue> arguments);

}  // namespace tovrank
