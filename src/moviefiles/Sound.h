// Sound members: a classic Macintosh sound resource ("snd ") with a standard or extended sound
// header, decoded once into signed 16-bit samples.
#pragma once

#include <cstdint>
#include <optional>

#include "base/ByteReader.h"
#include "moviefiles/SoundSample.h"

namespace tovrank {

struct CastLib;
struct CastMember;

// Bit of a member's info flags that marks a sound that plays once.
constexpr uint32_t soundPlaysOnceFlag = 0x10;

// Decodes an "snd " payload; nothing when it has no sound command, the header lies outside it,
// or the encoding is compressed.
std::optional<SoundSample> decodeSoundResource(Bytes payload, uint32_t infoFlags);
// The member's decoded sound (cached); nothing when it has no usable snd chunk.
const SoundSample* decodeSound(CastLib& castLib, CastMember& member);

}  // namespace tovrank
