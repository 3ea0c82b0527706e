/*
 * Turns a bitmap member's stored header and BITD rows into one palette index byte per pixel.
 * Decoding reads the header, rejects sizes that are empty or too large, unpacks the rows at their
 * stored width, and then converts them to tightly packed pixels according to the bit depth. The
 * result is kept in the member, so later calls return the same object. Size checks come before any
 * allocation that depends on the header.
 */
#include "moviefiles/Bitmap.h"

#include <algorithm>

#include "moviefiles/Movie.h"
#include "moviefiles/Palette.h"

namespace tovrank {

namespace {

constexpr size_t minimumHeaderLength = 22;
constexpr size_t paletteFieldsLength = 28;
constexpr uint16_t extendedHeaderFlag = 0x8000;
constexpr uint16_t rowBytesMask = 0x0FFF;

// Run-length rows: a control byte c >= 0x80 repeats the next byte 257 - c times, c < 0x80 copies
// the next c + 1 bytes. Output stops at its end, copies also at the input's end.
void runLengthDecode(Bytes payload, std::vector<uint8_t>& out) {
    ByteReader input(payload);
    size_t produced = 0;
    while (input.remaining() > 0 && produced < out.size()) {
        const uint8_t control = input.u8();
        if (control >= 0x80) {
            // A repeat control that ends the input still produces its run, filled with 0.
            const uint8_t value = input.remaining() > 0 ? input.u8() : 0;
            // Control 0xFE followed by 0x05 writes 257 - 254 = 3 bytes of 5. Runs are cut to the
            // room left, so a long one cannot write past the output.
            const size_t run = std::min<size_t>(257 - control, out.size() - produced);
            std::fill_n(out.begin() + ptrdiff_t(produced), run, value);
            produced += run;
        } else {
            Bytes literal = input.bytes(std::min<size_t>(size_t(control) + 1, out.size() - produced));
            std::copy(literal.begin(), literal.end(), out.begin() + ptrdiff_t(produced));
            produced += literal.size();
        }
    }
}

void convertEightBitRows(DecodedBitmap& bitmap, const ByteReader& rows) {
    const size_t width = size_t(bitmap.width);
    for (size_t y = 0; y < size_t(bitmap.height); ++y) {
        // Stored rows start rowBytes apart, but pixel rows start width apart, which drops the
        // padding: with width 5 and rowBytes 6, row 2 is read at 12 and written at 10.
        Bytes row = rows.bytesAt(y * size_t(bitmap.rowBytes), width);
        std::copy(row.begin(), row.end(), bitmap.pixels.begin() + ptrdiff_t(y * width));
    }
}

void convertOneBitRows(DecodedBitmap& bitmap, const ByteReader& rows) {
    const size_t width = size_t(bitmap.width);
    for (size_t y = 0; y < size_t(bitmap.height); ++y) {
        // The byte count rounds up, so 10 pixels take 2 bytes. The highest bit is the leftmost
        // pixel: pixel 9 is bit 6 of byte 1.
        Bytes row = rows.bytesAt(y * size_t(bitmap.rowBytes), (width + 7) / 8);
        uint8_t* out = bitmap.pixels.data() + y * width;
        for (size_t x = 0; x < width && x / 8 < row.size(); ++x)
            out[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFF : 0x00;
    }
}

void copyHeader(DecodedBitmap& bitmap, const BitmapHeader& header) {
    bitmap.width = header.width;
    bitmap.height = header.height;
    bitmap.rowBytes = header.rowBytes;
    bitmap.bitDepth = header.bitDepth;
    bitmap.left = header.left;
    bitmap.top = header.top;
    bitmap.regX = header.regX;
    bitmap.regY = header.regY;
    bitmap.paletteCastLib = header.paletteCastLib;
    bitmap.paletteId = header.paletteId;
}

// Expects a width and height of at least 1, since a negative value would turn into a huge unsigned
// one. Pixels and stored rows are both bounded because each gets its own buffer; 8192 by 8192 is
// exactly the limit and passes.
bool fitsInMemory(const BitmapHeader& header) {
    return uint64_t(header.width) * uint64_t(header.height) <= maxBitmapPixels &&
           uint64_t(header.rowBytes) * uint64_t(header.height) <= maxBitmapPixels;
}

}  // namespace

std::optional<BitmapHeader> readBitmapHeader(Bytes specificData, bool olderLayout) {
    if (specificData.size() < minimumHeaderLength) return std::nullopt;
    const ByteReader data(specificData);
    BitmapHeader header;
    const uint16_t first = data.u16At(0);
    // The first word holds both the row length and the flag: 0x8050 means 80 bytes per row with
    // the extended fields present.
    header.rowBytes = first & rowBytesMask;
    header.top = data.i16At(2);
    header.left = data.i16At(4);
    header.height = data.i16At(6) - header.top;
    header.width = data.i16At(8) - header.left;
    // The registration point is stored in the same coordinates as the rectangle: top 10 and a
    // stored value of 60 give regY 50.
    header.regY = data.i16At(18) - header.top;
    header.regX = data.i16At(20) - header.left;
    // Without the flag, or with too little data for either form, the depth stays 1 and the palette
    // fields stay 0. The 26-byte form has no cast library field, so the palette id sits two bytes
    // earlier.
    if (first & extendedHeaderFlag) {
        if (data.size() >= paletteFieldsLength) {
            header.bitDepth = data.u8At(23);
            header.paletteCastLib = data.u16At(24);
            header.paletteId = storedPaletteLookupId(data.i16At(26));
        } else if (data.size() >= 26 && olderLayout) {
            header.bitDepth = data.u8At(23);
            header.paletteId = storedPaletteLookupId(data.i16At(24));
        }
    }
    return header;
}

std::vector<uint8_t> unpackBitmapRows(Bytes payload, size_t storedSize) {
    std::vector<uint8_t> rows(storedSize, 0);
    if (payload.size() == storedSize)
        std::copy(payload.begin(), payload.end(), rows.begin());
    else if (!payload.empty())
        runLengthDecode(payload, rows);
    return rows;
}

DecodedBitmap* decodeBitmap(CastLib& castLib, CastMember& member) {
    // Only a finished bitmap is cached; a null result is worked out again on each call.
    if (member.bitmapCache) return member.bitmapCache.get();
    if (member.type != MemberType::bitmap || !castLib.file) return nullptr;
    const ChunkFile& file = *castLib.file;
    const auto header = readBitmapHeader(member.specificData, file.usesOlderLayout());
    if (!header) return nullptr;

    auto bitmap = std::make_unique<DecodedBitmap>();
    copyHeader(*bitmap, *header);
    // Points into the member, so the member must stay at its address for as long as the bitmap is
    // used.
    bitmap->name = &member.name;
    if (header->width < 1 || header->height < 1 || !fitsInMemory(*header)) {
        bitmap->width = 0;
        bitmap->height = 0;
        // An empty bitmap keeps one pixel, so the pixel vector is never empty, and it is cached
        // like any other.
        bitmap->pixels.assign(1, 0);
    } else {
        bitmap->pixels.assign(size_t(header->width) * size_t(header->height), 0);
        // Only 1-bit and 8-bit rows have pixels; other depths stay blank at their size.
        if (header->bitDepth == 1 || header->bitDepth == 8) {
            const int index = findMemberChunk(file, member, fourCC("BITD"));
            const std::vector<uint8_t> rows = unpackBitmapRows(
                chunkPayload(file, index), size_t(header->rowBytes) * size_t(header->height));
            if (header->bitDepth == 8)
                convertEightBitRows(*bitmap, ByteReader(rows));
            else
                convertOneBitRows(*bitmap, ByteReader(rows));
        }
    }
    member.bitmapCache = std::move(bitmap);
    return member.bitmapCache.get();
}

}  // namespace tovrank
