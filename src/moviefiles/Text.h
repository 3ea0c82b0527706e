// Field and button members (text in STXT, box settings in the type-specific data, fonts named
// through the font map) and rich-text members (a plain copy in RTE1 and an anti-aliased picture
// in RTE2). Only a field's first style run is honoured: one font, size, style and colour.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/ByteReader.h"

namespace tovrank {

struct CastLib;
struct CastMember;
struct ChunkFile;

struct DecodedText {
    static constexpr size_t maxFontNameLength = 63;
    static constexpr uint32_t rgbColorFlag = 0x1000000;  // set: 0xRRGGBB; clear: palette index

    std::string text;
    int32_t fontSize = 12;
    int32_t fontStyle = 0;  // bit 0 bold, bit 1 italic, bit 2 underline
    int32_t alignment = 0;  // 0 left, 1 centre, -1 right
    uint32_t textColor = 255;
    std::string fontName = "Arial";
    int32_t boxWidth = 0;
    int32_t boxHeight = 0;
    int32_t boxLeft = 0;
    int32_t boxTop = 0;
    // Set once decoded; the renderer also uses it as its "changed" flag.
    bool decoded = false;
    int32_t borderSize = 0;
    int32_t margin = 0;
    int32_t boxShadow = 0;
    int32_t boxType = 0;  // 0: the box grows to fit the text
    int32_t textShadow = 0;
    uint32_t backColor = 0xFFFFFF;

    // Every member, the `decoded` flag included.
    bool operator==(const DecodedText&) const = default;
};

// A rich-text picture larger than this is corrupt (the game's stage is 640 x 480).
constexpr uint64_t maxRichTextPixels = uint64_t(1) << 22;

// The decoded text of a field or button member (cached); nothing for other types.
DecodedText* decodeText(CastLib& castLib, CastMember& member);
// Name of font `fontNumber` in the file's font map, or nothing.
std::optional<std::string> fontNameFromMap(const ChunkFile& file, int32_t fontNumber);
// Fills a rich-text member's plain text, background colour and picture once; returns the
// picture (0xAARRGGBB, richTextWidth x richTextHeight) or nothing when it has no usable RTE2.
const std::vector<uint32_t>* decodeRichText(CastLib& castLib, CastMember& member);
// Decodes an RTE2 payload drawn in `color` (0xRRGGBB); empty when the header is unusable.
std::vector<uint32_t> decodeRichTextPicture(Bytes payload, uint32_t color, int32_t& width, int32_t& height);

}  // namespace tovrank
