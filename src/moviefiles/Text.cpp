/*
 * Decodes field and button text and rich-text pictures, keeping the results in the member. For a
 * field, decodeText takes the box settings from the type-specific data, then the text and first
 * style run from STXT, whose font number is looked up in the file's font map. For rich text,
 * decodeRichText reads the colours first, because the picture's level stream is drawn in the text
 * colour until it sets another. Whatever is absent or too short keeps its default.
 */
#include "moviefiles/Text.h"

#include <algorithm>

#include "moviefiles/Movie.h"

namespace tovrank {

namespace {

constexpr size_t fieldDataLength = 22;
constexpr size_t fieldShadowLength = 25;
constexpr size_t minimumStyledTextLength = 12;
constexpr size_t styleRunLength = 20;
constexpr size_t minimumFontMapLength = 32;
constexpr size_t fontMapFirstEntry = 36;
constexpr size_t fontMapEntryLength = 8;
constexpr size_t richTextColorsLength = 34;
constexpr size_t richTextHeaderLength = 6;
constexpr uint8_t richTextColorEscape = 0x1F;

// Text of a zero-terminated field: up to the first zero byte.
std::string textUpToZero(Bytes bytes) {
    auto zero = std::find(bytes.begin(), bytes.end(), uint8_t(0));
    return std::string(bytes.begin(), zero);
}

void readFieldData(DecodedText& text, Bytes specificData) {
    if (specificData.size() < fieldDataLength) return;
    const ByteReader data(specificData);
    text.borderSize = data.u8At(0);
    text.margin = data.u8At(1);
    text.boxShadow = data.u8At(2);
    text.boxType = data.u8At(3);
    text.alignment = data.i16At(4);
    // Each component is followed by a byte that is skipped: FF 00 80 00 00 00 from offset 6 gives
    // 0xFF8000.
    text.backColor = uint32_t(data.u8At(6)) << 16 | uint32_t(data.u8At(8)) << 8 | data.u8At(10);
    text.boxTop = data.i16At(14);
    text.boxLeft = data.i16At(16);
    // The box is stored as top, left, bottom, right, so the size is a difference: top 10 and
    // bottom 50 give a height of 40.
    text.boxHeight = data.i16At(18) - text.boxTop;
    text.boxWidth = data.i16At(20) - text.boxLeft;
    // This byte lies beyond the minimum length checked above, so a shorter record keeps a text
    // shadow of 0.
    if (specificData.size() >= fieldShadowLength) text.textShadow = data.u8At(24);
}

// Text and first style run of an STXT payload.
void readStyledText(DecodedText& text, const ChunkFile& file, Bytes payload) {
    const ByteReader stxt(payload);
    // Both values are held in 64 bits so that their sum below cannot wrap around and pass the
    // bounds check.
    const uint64_t textOffset = stxt.u32At(0);
    const uint64_t textLength = stxt.u32At(4);
    text.text = textUpToZero(
        stxt.bytesAt(size_t(std::min<uint64_t>(textOffset, payload.size())), size_t(textLength)));

    // The run count follows the text directly. With offset 12 and length 5 the count is at 17 and
    // the first run at 19, so the payload needs at least 39 bytes; otherwise the default font and
    // colour stay.
    const uint64_t runs = textOffset + textLength;
    if (runs + 2 + styleRunLength > payload.size() || stxt.u16At(size_t(runs)) == 0) return;
    const size_t run = size_t(runs) + 2;
    const int32_t fontNumber = stxt.u16At(run + 8);
    text.fontStyle = stxt.u8At(run + 10);
    text.fontSize = stxt.u16At(run + 12);
    text.textColor = DecodedText::rgbColorFlag | uint32_t(stxt.u8At(run + 14)) << 16 |
                     uint32_t(stxt.u8At(run + 16)) << 8 | stxt.u8At(run + 18);
    // A number that the font map cannot name leaves the default font name in place.
    if (auto fontName = fontNameFromMap(file, fontNumber)) text.fontName = std::move(*fontName);
}

// Rich-text levels: 0x1F sets the colour; a level t other than 0 and the full level L is one
// pixel of alpha t * 255 / L; 0 or L with a count is a run (0 with count 0 ends the row).
void decodeLevelStream(std::vector<uint32_t>& pixels, int32_t width, int32_t height, const ByteReader& stream,
                       uint32_t fullLevel, uint32_t color) {
    // The read position and the current colour both carry over from row to row. Pixels the stream
    // does not reach keep the value they had on entry.
    size_t at = 0;
    auto more = [&](size_t count) { return stream.hasAt(at, count); };
    for (int32_t y = 0; y < height && more(1); ++y) {
        uint32_t* row = pixels.data() + size_t(y) * size_t(width);
        int32_t x = 0;
        while (x < width && more(1)) {
            const uint8_t level = stream.u8At(at++);
            // A colour change takes three more bytes and no pixel, so x stays where it is.
            if (level == richTextColorEscape) {
                if (!more(3)) break;
                color = uint32_t(stream.u8At(at)) << 16 | uint32_t(stream.u8At(at + 1)) << 8 |
                        stream.u8At(at + 2);
                at += 3;
            } else if (level != 0 && level != fullLevel) {
                // Levels above the full one cannot be stored by the format; they count as opaque.
                const uint32_t alpha = std::min<uint32_t>(level * 255 / fullLevel, 255);
                row[x++] = alpha << 24 | color;
            } else {
                if (!more(1)) break;
                const uint8_t count = stream.u8At(at++);
                // The rest of the row is left untouched and reading goes on with the next row.
                if (level == 0 && count == 0) break;
                const uint32_t pixel = level == 0 ? color : 0xFF000000 | color;
                // A run is cut at the row's edge and the remainder is dropped: at x = 8 in a row
                // of 10, a count of 5 writes two pixels.
                for (int32_t n = 0; n < count && x < width; ++n)
                    row[x++] = pixel;
            }
        }
    }
}

}  // namespace

std::optional<std::string> fontNameFromMap(const ChunkFile& file, int32_t fontNumber) {
    const Bytes payload = chunkPayload(file, findChunkByType(file, fourCC("Fmap")));
    if (payload.size() < minimumFontMapLength) return std::nullopt;
    const ByteReader map(payload);
    const uint64_t mapLength = map.u32At(0);
    const uint64_t namesLength = map.u32At(4);
    const size_t entriesUsed = map.u32At(16);
    for (size_t k = 0; k < entriesUsed; ++k) {
        const size_t entry = fontMapFirstEntry + fontMapEntryLength * k;
        // Entries must start within the map part and lie inside the payload, so an overlarge entry
        // count ends the search here instead of running on.
        if (entry > mapLength || !map.hasAt(entry, fontMapEntryLength)) break;
        const uint64_t nameOffset = map.u32At(entry);
        if (map.u16At(entry + 6) != fontNumber) continue;
        // A matching entry whose name lies outside the payload or the names area is passed over,
        // and a later entry with the same number can still supply it.
        if (mapLength + 12 + nameOffset >= payload.size() || nameOffset >= namesLength) continue;
        // Names follow the map, each as a 32-bit length and its characters: with a map length of
        // 100 and a name offset of 16, the length is at 124 and the characters start at 128.
        const size_t name = size_t(mapLength + 8 + nameOffset);
        const size_t length = std::min<size_t>(map.u32At(name), DecodedText::maxFontNameLength);
        Bytes characters = map.bytesAt(name + 4, length);
        return std::string(characters.begin(), characters.end());
    }
    return std::nullopt;
}

// The member owns the result and the pointer is not const, so changes a caller makes to the text
// are what later calls return. A field without a file or a usable STXT still gets a cached result,
// with empty text.
DecodedText* decodeText(CastLib& castLib, CastMember& member) {
    if (member.textCache) return member.textCache.get();
    if (member.type != MemberType::field && member.type != MemberType::button) return nullptr;
    auto text = std::make_unique<DecodedText>();
    readFieldData(*text, member.specificData);
    if (castLib.file) {
        const int index = findMemberChunk(*castLib.file, member, fourCC("STXT"));
        const Bytes payload = chunkPayload(*castLib.file, index);
        if (payload.size() >= minimumStyledTextLength) readStyledText(*text, *castLib.file, payload);
    }
    text->decoded = true;
    member.textCache = std::move(text);
    return member.textCache.get();
}

std::vector<uint32_t> decodeRichTextPicture(Bytes payload, uint32_t color, int32_t& width, int32_t& height) {
    // The size is cleared first, so each rejected header reports 0 x 0 along with the empty
    // picture.
    width = 0;
    height = 0;
    const ByteReader header(payload);
    if (payload.size() < richTextHeaderLength) return {};
    const uint16_t pictureWidth = header.u16At(0);
    const uint16_t pictureHeight = header.u16At(2);
    const uint16_t bitsPerLevel = header.u16At(4);
    // A depth of 1 to 8 bits keeps the full level between 1 and 255, so it is never zero as a
    // divisor and fits the stream's bytes.
    if (pictureWidth == 0 || pictureHeight == 0 || bitsPerLevel < 1 || bitsPerLevel > 8) return {};
    if (uint64_t(pictureWidth) * pictureHeight > maxRichTextPixels) return {};

    width = pictureWidth;
    height = pictureHeight;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
    const uint32_t fullLevel = (1u << bitsPerLevel) - 1;
    decodeLevelStream(pixels, width, height, header.sub(richTextHeaderLength, payload.size()), fullLevel,
                      color);
    return pixels;
}

const std::vector<uint32_t>* decodeRichText(CastLib& castLib, CastMember& member) {
    if (member.type != MemberType::richText) return nullptr;
    if (!member.richTextDecoded && castLib.file) {
        // Set before decoding, so an unusable picture is not tried again. Without a file the flag
        // stays clear and a later call can still decode.
        member.richTextDecoded = true;
        const ChunkFile& file = *castLib.file;
        const ByteReader data(member.specificData);
        uint32_t color = 0;
        member.richTextBackColor = 0;
        if (data.size() >= richTextColorsLength) {
            // The two colours are packed differently: the text colour is three adjacent bytes, the
            // background has a skipped byte between components.
            color = uint32_t(data.u8At(25)) << 16 | uint32_t(data.u8At(26)) << 8 | data.u8At(27);
            member.richTextBackColor =
                uint32_t(data.u8At(28)) << 16 | uint32_t(data.u8At(30)) << 8 | data.u8At(32);
        }
        const int plainIndex = findMemberChunk(file, member, fourCC("RTE1"));
        // Plain text that the member already holds is kept.
        if (!member.richTextPlain && hasChunk(file, plainIndex))
            member.richTextPlain = textUpToZero(chunkPayload(file, plainIndex));
        const int pictureIndex = findMemberChunk(file, member, fourCC("RTE2"));
        member.richTextImage = decodeRichTextPicture(chunkPayload(file, pictureIndex), color,
                                                     member.richTextWidth, member.richTextHeight);
    }
    return member.richTextImage.empty() ? nullptr : &member.richTextImage;
}

}  // namespace tovrank
