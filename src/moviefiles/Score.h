// The score: per frame the main channels (frame script, tempo, sounds, transition, palette) and up
// to 48 sprite channels, decoded from the VWSC change stream into flat records so that entering a
// frame is a straight copy. Frame labels come from VWLB.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ByteReader.h"

namespace tovrank {

struct CastLib;
struct CastMember;
struct Movie;

struct ScoreChannel {
    uint8_t spriteType = 0;
    uint8_t ink = 0;  // 0 to 63
    uint8_t foreColor = 0;
    uint8_t backColor = 0;
    uint16_t castLib = 0;
    uint16_t member = 0;  // 0: channel empty
    uint16_t scriptCastLib = 0;
    uint16_t scriptMember = 0;  // sprite script
    int16_t locV = 0;
    int16_t locH = 0;
    int16_t height = 0;
    int16_t width = 0;
    uint8_t trails = 0;
    uint8_t stretch = 0;
    uint8_t blend = 0;
};

struct ScoreFrame {
    static constexpr int spriteChannelCount = 48;

    uint16_t scriptCastLib = 0;
    uint16_t scriptMember = 0;  // frame script
    uint16_t sound1CastLib = 0;
    uint16_t sound1Member = 0;
    uint16_t sound2CastLib = 0;
    uint16_t sound2Member = 0;
    uint16_t transitionCastLib = 0;
    uint16_t transitionMember = 0;  // transition cast member (newer layout)
    uint8_t tempo = 0;              // 1 to 120 change the tempo
    uint8_t paletteRate = 0;
    uint8_t paletteFlags = 0;
    uint16_t paletteCastLib = 0;
    int16_t paletteId = 0;  // 0: no change
    // Older layout only.
    uint8_t transitionType = 0;
    uint8_t transitionChunkSize = 0;
    uint8_t transitionChangeArea = 0;  // 1: only the changed area
    uint16_t transitionDuration = 0;   // milliseconds
    // Sprite channel c (1-based) is channels[c - 1].
    std::array<ScoreChannel, spriteChannelCount> channels{};
};

struct Score {
    uint32_t channelCount = 0;
    std::vector<ScoreFrame> frames;  // frame n (1-based) is frames[n - 1]

    int32_t frameCount() const { return int32_t(frames.size()); }
};

struct Label {
    static constexpr size_t maxNameLength = 63;
    std::string name;
    int32_t frame = 0;
};

// The authoring tool's frame limit; a longer change stream is corrupt and is cut here so that a
// stream of empty frames cannot claim gigabytes of frame records.
constexpr int32_t maxScoreFrames = 32000;

// Decodes a VWSC payload; no payload, or fewer than 20 bytes, gives a score without frames.
Score decodeScore(Bytes payload);
// Decodes a VWLB payload into labels in file order.
std::vector<Label> decodeLabels(Bytes payload);
// Frame of the first label named `name` (letter case ignored), or 0.
int32_t labelFrame(const Movie& movie, std::string_view name);
// A film loop's own score, decoded on first use and kept in the member; nothing for other types.
const Score* filmLoopScore(CastLib& castLib, CastMember& member);

}  // namespace tovrank
