/*
 * Applies one Cinepak frame to an RGB picture that still holds the frame before it. The frame is
 * cut into strips and each strip into chunks: codebook chunks update the strip's two books, block
 * chunks paint 4 x 4 squares from them, so chunks must be handled in stream order. Picture and
 * books belong to the caller and carry over between calls, which means that frames must come in
 * order too: a skipped block or an entry that is not replaced keeps its older content.
 */
#include "video/Cinepak.h"

#include <algorithm>

#include "base/Geometry.h"

namespace tovrank {

namespace {

constexpr size_t frameHeaderSize = 10;
constexpr size_t stripHeaderSize = 12;
constexpr size_t chunkHeaderSize = 4;
constexpr uint8_t keepBooksPerStrip = 0x01;  // frame flag: strips do not inherit the previous strip's books
constexpr int blockSize = 4;

// Chunk ids: 0x20 ... 0x27 load a codebook, 0x30 ... 0x32 draw blocks.
constexpr uint8_t firstCodebookChunk = 0x20;
constexpr uint8_t lastCodebookChunk = 0x27;
constexpr uint8_t selectiveBit = 0x01;
constexpr uint8_t v1BookBit = 0x02;
constexpr uint8_t greyBit = 0x04;
constexpr uint8_t blocksV1OrV4 = 0x30;
constexpr uint8_t blocksSkippedOrCoded = 0x31;
constexpr uint8_t blocksAllV1 = 0x32;

// A strip or chunk starts with its id in the top byte and its size in the other three, so the mask
// drops the id: bytes 20 00 01 04 give 0x104 = 260. This needs a big-endian reader.
uint32_t read24At(const ByteReader& reader, size_t offset) {
    return reader.u32At(offset) & 0xFFFFFF;
}

// The flag bits of one chunk: 32-bit words taken from the chunk data when the previous word is used
// up, most significant bit first.
class FlagBits {
  public:
    // False when no flag word is left in the data.
    bool next(ByteReader& data, bool& flag) {
        if (bitsLeft_ == 0) {
            if (!data.has(4)) return false;
            // Flag words lie between the indexes or entries they control. Reading one before its
            // first flag is needed would take payload bytes for flags.
            word_ = data.u32();
            bitsLeft_ = 32;
        }
        flag = (word_ & 0x80000000u) != 0;
        word_ <<= 1;
        --bitsLeft_;
        return true;
    }

  private:
    uint32_t word_ = 0;
    int bitsLeft_ = 0;
};

uint8_t clampToByte(int value) {
    return uint8_t(std::clamp(value, 0, 255));
}

// Entries are filled from 0 upwards; when the data ends, the remaining ones keep what the book
// already held.
void loadCodebook(ByteReader data, uint8_t chunkId, CinepakBook& book) {
    const bool selective = (chunkId & selectiveBit) != 0;
    const bool grey = (chunkId & greyBit) != 0;
    const size_t entrySize = grey ? 4 : 6;
    FlagBits flags;
    for (CinepakEntry& entry : book) {
        if (selective) {
            bool replace = false;
            if (!flags.next(data, replace)) return;
            if (!replace) continue;
        }
        if (!data.has(entrySize)) return;
        int luma[4];
        for (int& y : luma)
            y = data.u8();
        // Without colour differences cinepakColor returns Y for red, green and blue alike.
        const int u = grey ? 0 : data.i8();
        const int v = grey ? 0 : data.i8();
        for (int pixel = 0; pixel < 4; ++pixel) {
            const auto rgb = cinepakColor(luma[pixel], u, v);
            std::copy(rgb.begin(), rgb.end(), entry.begin() + 3 * pixel);
        }
    }
}

// The pixels a strip covers, already limited to the picture.
Rect stripArea(const ByteReader& header, int32_t previousBottom, const RgbPicture& picture) {
    // With previousBottom 120, a top of 0 and a bottom of 120 cover rows 120 to 239. A top at or
    // below the limited bottom leaves the strip without rows.
    const int32_t topY = header.u16At(4);
    const int32_t bottomY = header.u16At(8);
    Rect area;
    // A top of 0 continues directly below the previous strip, its bottom counted from there.
    area.top = topY == 0 ? previousBottom : topY;
    area.bottom = std::min(topY == 0 ? bottomY + previousBottom : bottomY, picture.height);
    area.left = header.u16At(6);
    area.right = std::min<int32_t>(header.u16At(10), picture.width);
    return area;
}

// Has no bounds check: decodeBlocks must pass on only blocks that lie wholly inside the picture.
uint8_t* pixelAt(const RgbPicture& picture, int32_t x, int32_t y) {
    return picture.pixels.data() + (size_t(y) * size_t(picture.width) + size_t(x)) * 3;
}

void putPixel(const RgbPicture& picture, int32_t x, int32_t y, const uint8_t* rgb) {
    std::copy(rgb, rgb + 3, pixelAt(picture, x, y));
}

// Four 2 x 2 quarters, each showing one entry's four pixels.
void drawV4Block(const RgbPicture& picture, int32_t x, int32_t y, const CinepakBook& book,
                 const uint8_t (&indexes)[4]) {
    // Bit 0 of quarter and pixel selects the column, bit 1 the row: quarter 3, pixel 1 lands at x
    // + 3, y + 2.
    for (int quarter = 0; quarter < 4; ++quarter) {
        const CinepakEntry& entry = book[indexes[quarter]];
        const int32_t quarterX = x + (quarter & 1) * 2;
        const int32_t quarterY = y + (quarter >> 1) * 2;
        for (int pixel = 0; pixel < 4; ++pixel)
            putPixel(picture, quarterX + (pixel & 1), quarterY + (pixel >> 1), entry.data() + 3 * pixel);
    }
}

// One entry whose four pixels each fill a 2 x 2 square.
void drawV1Block(const RgbPicture& picture, int32_t x, int32_t y, const CinepakEntry& entry) {
    for (int pixel = 0; pixel < 4; ++pixel) {
        const uint8_t* rgb = entry.data() + 3 * pixel;
        const int32_t squareX = x + (pixel & 1) * 2;
        const int32_t squareY = y + (pixel >> 1) * 2;
        for (int row = 0; row < 2; ++row) {
            putPixel(picture, squareX, squareY + row, rgb);
            putPixel(picture, squareX + 1, squareY + row, rgb);
        }
    }
}

void decodeBlocks(ByteReader data, uint8_t chunkId, const Rect& area, const StripCodebooks& books,
                  const RgbPicture& picture) {
    // One reader of flags serves the whole chunk, since a flag word runs on from one block row to
    // the next.
    FlagBits flags;
    for (int32_t y = area.top; y < area.bottom; y += blockSize) {
        for (int32_t x = area.left; x < area.right; x += blockSize) {
            if (chunkId == blocksSkippedOrCoded) {
                bool coded = false;
                if (!flags.next(data, coded)) return;
                if (!coded) continue;
            }
            bool useV4 = false;
            // A coded block in a 0x31 chunk thus uses two flags, first coded, then V4 or V1; 0x30
            // uses one per block and 0x32 none.
            if (chunkId != blocksAllV1 && !flags.next(data, useV4)) return;
            // Blocks reaching past the picture are read but not drawn.
            const bool inside = x + blockSize <= picture.width && y + blockSize <= picture.height;
            if (useV4) {
                if (!data.has(4)) return;
                uint8_t indexes[4];
                for (uint8_t& index : indexes)
                    index = data.u8();
                if (inside) drawV4Block(picture, x, y, books.v4, indexes);
            } else {
                if (!data.has(1)) return;
                // A byte cannot exceed 255, so the index fits a book's 256 entries without a
                // check.
                const uint8_t index = data.u8();
                if (inside) drawV1Block(picture, x, y, books.v1[index]);
            }
        }
    }
}

// Ids outside both groups change nothing, and decodeStrip goes on with the next chunk.
void decodeChunk(ByteReader data, uint8_t chunkId, const Rect& area, StripCodebooks& books,
                 const RgbPicture& picture) {
    if (chunkId >= firstCodebookChunk && chunkId <= lastCodebookChunk) {
        loadCodebook(data, chunkId, (chunkId & v1BookBit) ? books.v1 : books.v4);
    } else if (chunkId == blocksV1OrV4 || chunkId == blocksSkippedOrCoded || chunkId == blocksAllV1) {
        decodeBlocks(data, chunkId, area, books, picture);
    }
}

void decodeStrip(const ByteReader& strip, const Rect& area, StripCodebooks& books,
                 const RgbPicture& picture) {
    size_t offset = 0;
    while (strip.hasAt(offset, chunkHeaderSize)) {
        const uint8_t chunkId = strip.u8At(offset);
        const uint32_t chunkSize = read24At(strip, offset);
        // The size includes the 4-byte header. A smaller one would wrap around in the subtraction
        // below, and 0 would never move the offset on.
        if (chunkSize < chunkHeaderSize) return;
        decodeChunk(strip.sub(offset + chunkHeaderSize, chunkSize - chunkHeaderSize), chunkId, area, books,
                    picture);
        offset += chunkSize;
    }
}

}  // namespace

// Y 100, U 20, V -10 gives 80, 100, 140. The division rounds towards zero, so U -3 counts as -1 in
// green.
std::array<uint8_t, 3> cinepakColor(int y, int u, int v) {
    return {clampToByte(y + 2 * v), clampToByte(y - u / 2 - v), clampToByte(y + 2 * u)};
}

void decodeCinepakFrame(Bytes frame, const RgbPicture& picture, CinepakCodebooks& books) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() < size_t(picture.width) * size_t(picture.height) * 3)
        return;
    const ByteReader reader(frame, Endian::Big);
    if (!reader.hasAt(0, frameHeaderSize)) return;
    const bool inheritBooks = (reader.u8At(0) & keepBooksPerStrip) == 0;
    // The limit keeps the strip number a valid index into books.
    const int stripCount = std::min<int>(reader.u16At(8), cinepakMaxStrips);

    size_t offset = frameHeaderSize;
    int32_t previousBottom = 0;
    for (int strip = 0; strip < stripCount && reader.hasAt(offset, stripHeaderSize); ++strip) {
        const uint32_t stripSize = read24At(reader, offset);
        if (stripSize < stripHeaderSize) return;
        // Copied before the strip is decoded, so that its selective loads change the previous
        // strip's final books. Strip 0 starts from the books it had after the frame before.
        if (strip > 0 && inheritBooks) books[size_t(strip)] = books[size_t(strip) - 1];
        const Rect area = stripArea(reader.sub(offset, stripHeaderSize), previousBottom, picture);
        previousBottom = area.bottom;
        decodeStrip(reader.sub(offset + stripHeaderSize, stripSize - stripHeaderSize), area,
                    books[size_t(strip)], picture);
        offset += stripSize;
    }
}

}  // namespace tovrank
