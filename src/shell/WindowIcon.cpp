/*
 * Reads the directory of an icon file and decodes the best picture in it to 0xAARRGGBB pixels, top
 * row first. decodeIconFile walks the entries, skips those that can't beat the best so far, and
 * hands the others to decodeDib as a reader limited to that entry's bytes. decodeDib checks the
 * header and the extent of the colour rows before it allocates pixels, then applies either the
 * picture's own alpha or its mask.
 */
#include "shell/WindowIcon.h"

#include <vector>

namespace tovrank {

namespace {

// The largest side decodeDib accepts; it bounds the memory that a damaged header can ask for.
constexpr int32_t maxIconSide = 256;

struct IconEntry {
    int32_t width = 0, height = 0, bitCount = 0;
    uint32_t size = 0, offset = 0;
};

std::vector<IconEntry> readDirectory(ByteReader& reader) {
    std::vector<IconEntry> entries;
    const uint16_t reserved = reader.u16();
    const uint16_t type = reader.u16();
    const uint16_t count = reader.u16();
    if (!reader.ok() || reserved != 0 || type != 1) return entries;
    // When the count promises more than the data holds, the loop ends after the last full 16-byte
    // entry.
    for (uint16_t index = 0; index < count && reader.has(16); ++index) {
        IconEntry entry;
        entry.width = reader.u8();
        entry.height = reader.u8();
        reader.skip(4);  // colour count, reserved, planes
        entry.bitCount = reader.u16();
        entry.size = reader.u32();
        entry.offset = reader.u32();
        // A byte can't hold 256, so the format stores it as 0.
        if (entry.width == 0) entry.width = 256;
        if (entry.height == 0) entry.height = 256;
        entries.push_back(entry);
    }
    return entries;
}

bool isPng(const ByteReader& image) {
    return image.u8At(0) == 0x89 && image.u8At(1) == 'P' && image.u8At(2) == 'N' && image.u8At(3) == 'G';
}

size_t rowStride(int32_t width, int32_t bitCount) {
    // Rows are padded to whole 32-bit words: 17 pixels of 24 bits are 51 bytes and take 52.
    return (size_t(width) * size_t(bitCount) + 31) / 32 * 4;
}

// A stored bitmap: header, palette, colour rows bottom-up, then the 1-bit transparency mask rows.
std::optional<platform::WindowIcon> decodeDib(const ByteReader& image) {
    const uint32_t headerSize = image.u32At(0);
    const int32_t width = image.i32At(4);
    const int32_t height = image.i32At(8) / 2;  // colour rows and mask rows
    const int32_t bitCount = image.u16At(14);
    const uint32_t compression = image.u32At(16);
    uint32_t paletteCount = image.u32At(32);
    // One ok() test stands for all the header reads above. A negative height, which marks rows
    // stored top-down, is refused too.
    if (!image.ok() || headerSize < 40 || compression != 0 || width <= 0 || height <= 0 ||
        width > maxIconSide || height > maxIconSide)
        return std::nullopt;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return std::nullopt;
    // A missing or impossible count means the full palette, such as 16 colours at 4 bits.
    if (bitCount <= 8 && (paletteCount == 0 || paletteCount > (1u << bitCount)))
        paletteCount = 1u << bitCount;
    if (bitCount > 8) paletteCount = 0;

    const size_t paletteOffset = headerSize;
    // For 32x32 at 4 bits with a 40-byte header and a full palette: colours start at 104 in rows
    // of 16 bytes, the mask at 616 in rows of 4.
    const size_t colourOffset = paletteOffset + size_t(paletteCount) * 4;
    const size_t colourStride = rowStride(width, bitCount);
    const size_t maskOffset = colourOffset + colourStride * size_t(height);
    const size_t maskStride = rowStride(width, 1);
    if (!image.hasAt(colourOffset, colourStride * size_t(height))) return std::nullopt;
    // The mask may be absent; a picture that needs it is then fully opaque.
    const bool hasMask = image.hasAt(maskOffset, maskStride * size_t(height));

    platform::WindowIcon icon;
    icon.width = width;
    icon.height = height;
    icon.pixels.resize(size_t(width) * size_t(height));
    // Stays false for a 32-bit picture whose alpha bytes are all 0. Taken as it is, that picture
    // would be invisible, so it goes through the mask loop, which sets its alpha.
    bool anyAlpha = false;
    for (int32_t y = 0; y < height; ++y) {
        const size_t row = colourOffset + colourStride * size_t(height - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t pixel;
            if (bitCount == 32) {
                pixel = image.u8At(row + size_t(x) * 4) | uint32_t(image.u8At(row + size_t(x) * 4 + 1)) << 8 |
                        uint32_t(image.u8At(row + size_t(x) * 4 + 2)) << 16 |
                        uint32_t(image.u8At(row + size_t(x) * 4 + 3)) << 24;
                anyAlpha = anyAlpha || (pixel >> 24) != 0;
            } else if (bitCount == 24) {
                const size_t at = row + size_t(x) * 3;
                pixel = 0xFF000000u | image.u8At(at) | uint32_t(image.u8At(at + 1)) << 8 |
                        uint32_t(image.u8At(at + 2)) << 16;
            } else {
                const size_t bit = size_t(x) * size_t(bitCount);
                const uint8_t packed = image.u8At(row + bit / 8);
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 1 gives bit 4 and a
                // shift of 0, the low half of the byte.
                const uint32_t index = (packed >> (8 - bitCount - int(bit % 8))) & ((1u << bitCount) - 1);
                // The palette may be shorter than the bits allow; an index past it gives opaque
                // black instead of colour data read as a palette entry.
                pixel = index < paletteCount
                            ? 0xFF000000u | (image.u32At(paletteOffset + index * 4) & 0xFFFFFFu)
                            : 0xFF000000u;
            }
            icon.pixels[size_t(y) * size_t(width) + size_t(x)] = pixel;
        }
    }
    // Pictures with their own alpha ignore the mask; the others are cut out by it.
    if (bitCount == 32 && anyAlpha) return icon;
    for (int32_t y = 0; y < height; ++y) {
        const size_t row = maskOffset + maskStride * size_t(height - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t& pixel = icon.pixels[size_t(y) * size_t(width) + size_t(x)];
            const bool transparent = hasMask && ((image.u8At(row + size_t(x) / 8) >> (7 - x % 8)) & 1) != 0;
            pixel = transparent ? 0 : (pixel | 0xFF000000u);
        }
    }
    return icon;
}

}  // namespace

std::optional<platform::WindowIcon> decodeIconFile(Bytes data) {
    ByteReader reader(data, Endian::Little);
    std::optional<platform::WindowIcon> best;
    int32_t bestArea = 0, bestBits = 0;
    for (const IconEntry& entry : readDirectory(reader)) {
        const int32_t area = entry.width * entry.height;
        // The larger area wins, then more bits per pixel; on a full tie the earlier entry stays.
        if (area < bestArea || (area == bestArea && entry.bitCount <= bestBits)) continue;
        const ByteReader image = reader.sub(entry.offset, entry.size);
        if (image.size() != entry.size || isPng(image)) continue;
        if (std::optional<platform::WindowIcon> icon = decodeDib(image)) {
            // Only a decoded picture raises the mark to beat, so a smaller one can still win after
            // a damaged large one.
            best = std::move(icon);
            bestArea = area;
            bestBits = entry.bitCount;
        }
    }
    return best;
}

}  // namespace tovrank
