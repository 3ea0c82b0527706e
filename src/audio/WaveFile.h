// WAV files: RIFF/WAVE with 8- or 16-bit PCM, mono or stereo, read whole into a SoundSample.
#pragma once

#include <memory>
#include <string_view>

#include "base/ByteReader.h"
#include "moviefiles/SoundSample.h"

namespace tovrank {

// The sound of a WAV file's bytes; nothing unless it is 8- or 16-bit PCM with one or two channels.
std::unique_ptr<SoundSample> decodeWaveFile(Bytes file);
// A game file read through the game-file reader (disk, then the program file's pack).
std::unique_ptr<SoundSample> loadWaveFile(std::string_view path);

}  // namespace tovrank
