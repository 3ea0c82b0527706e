/*
 * Converts pictures between ARGB pixels in memory and BMP files, and compares them pixel by pixel.
 * The encoder gathers the distinct colours into a palette, turns each pixel into an index and
 * packs the rows one at a time with encodeRow. Both decoders share readHeader, which limits the
 * dimensions before anything is allocated from them, and then check the format they accept.
 * Damaged or unsuitable input gives an empty optional rather than a partial picture. The file
 * functions move raw bytes only, so callers combine them with an encoder or decoder.
 */
#include "support/GoldenImage.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "base/ByteReader.h"
#include "base/Text.h"

namespace tovrank::testing {
namespace {

constexpr uint32_t fileHeaderSize = 14;
constexpr uint32_t infoHeaderSize = 40;
constexpr uint32_t compressionNone = 0;
constexpr uint32_t compressionRle8 = 1;
// The count is stored in one byte.
constexpr size_t longestRun = 255;
// The byte after the 0 in absolute mode cannot be 0, 1 or 2 as a length, because those values mean
// end of line, end of bitmap and move.
constexpr size_t shortestLiteral = 3;  // absolute mode needs at least 3 pixels; shorter ones are runs

// BMP fields are little-endian, so bytes are written lowest first on any host.
void putU16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}
void putU32(std::vector<uint8_t>& out, uint32_t value) {
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}

// One row of indexes as RLE8: runs of equal pixels in encoded mode, stretches of differing pixels
// in absolute mode (padded to a 16-bit boundary), then an end-of-line marker.
void encodeRow(const uint8_t* row, size_t width, std::vector<uint8_t>& out) {
    // For example, 5 5 5 7 8 9 9 becomes 3,5 for the run, then 1,7 and 1,8 because that stretch is
    // too short for absolute mode, then 2,9 and the closing 0,0.
    size_t x = 0;
    while (x < width) {
        size_t run = 1;
        while (x + run < width && run < longestRun && row[x + run] == row[x])
            ++run;
        if (run >= 2) {
            out.push_back(uint8_t(run));
            out.push_back(row[x]);
            x += run;
            continue;
        }
        // A literal stretch ends where a run of two equal pixels starts.
        size_t literal = 1;
        // Looks one pixel ahead so that the first of two equal pixels is left for the next run.
        // The last pixel of the row has no neighbour and joins the stretch.
        while (x + literal < width && literal < longestRun &&
               !(x + literal + 1 < width && row[x + literal] == row[x + literal + 1]))
            ++literal;
        if (literal < shortestLiteral) {
            for (size_t k = 0; k < literal; ++k) {
                out.push_back(1);
                out.push_back(row[x + k]);
            }
        } else {
            out.push_back(0);
            out.push_back(uint8_t(literal));
            out.insert(out.end(), row + x, row + x + literal);
            // The padding byte is not counted in the length: three pixels are stored as 0, 3, the
            // three indexes and a 0.
            if (literal % 2) out.push_back(0);
        }
        x += literal;
    }
    out.push_back(0);
    out.push_back(0);
}

// readHeader fills this by position, so the order of the fields must match its initialiser list.
struct BmpHeader {
    uint32_t pixelsAt = 0;
    uint32_t infoSize = 0;
    int32_t width = 0;
    int32_t storedHeight = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
};

std::optional<BmpHeader> readHeader(const ByteReader& in) {
    // The size test comes first, so the fixed header offsets read here and below lie inside the
    // file.
    if (in.size() < fileHeaderSize + infoHeaderSize || in.u8At(0) != 'B' || in.u8At(1) != 'M')
        return std::nullopt;
    BmpHeader header{in.u32At(10), in.u32At(14), in.i32At(18), in.i32At(22),
                     in.u16At(28), in.u32At(30), in.u32At(46)};
    // The limit of 16384 keeps the pixel count, and so the memory taken by the decoders, bounded.
    // It also means the stored height can be negated without overflow.
    if (header.infoSize < infoHeaderSize || header.width <= 0 || header.width > 16384 ||
        header.storedHeight == 0 || header.storedHeight < -16384 || header.storedHeight > 16384)
        return std::nullopt;
    return header;
}

}  // namespace

std::optional<std::vector<uint8_t>> encodeRle8Bmp(const ArgbImage& image) {
    std::vector<uint32_t> palette;
    std::unordered_map<uint32_t, uint8_t> indexOf;
    std::vector<uint8_t> indexes;
    indexes.reserve(image.pixels.size());
    for (uint32_t argb : image.pixels) {
        // The palette written below drops the top byte and decoding puts 0xFF back, so any other
        // alpha would be lost without notice.
        if (argb >> 24 != 0xFF) return std::nullopt;
        // Colours are numbered in the order they first appear. With 256 colours already present
        // the cast wraps to 0, but a new colour then ends the function before that index is used,
        // while known colours still go through.
        auto [at, added] = indexOf.try_emplace(argb, uint8_t(palette.size()));
        if (added) {
            if (palette.size() == 256) return std::nullopt;
            palette.push_back(argb);
        }
        indexes.push_back(at->second);
    }

    std::vector<uint8_t> pixels;
    for (int32_t y = image.height - 1; y >= 0; --y)  // compressed images are stored bottom row first
        encodeRow(indexes.data() + size_t(y) * size_t(image.width), size_t(image.width), pixels);
    pixels.push_back(0);
    pixels.push_back(1);  // end of bitmap

    // With two colours the pixels start at 14 + 40 + 8 = 62.
    const uint32_t pixelsAt = fileHeaderSize + infoHeaderSize + uint32_t(palette.size()) * 4;
    std::vector<uint8_t> file = {'B', 'M'};
    putU32(file, pixelsAt + uint32_t(pixels.size()));
    putU32(file, 0);
    putU32(file, pixelsAt);
    putU32(file, infoHeaderSize);
    putU32(file, uint32_t(image.width));
    putU32(file, uint32_t(image.height));
    putU16(file, 1);  // planes
    putU16(file, 8);  // bits per pixel
    putU32(file, compressionRle8);
    putU32(file, uint32_t(pixels.size()));
    putU32(file, 2835);  // 72 dots per inch
    putU32(file, 2835);
    putU32(file, uint32_t(palette.size()));
    putU32(file, 0);
    for (uint32_t argb : palette)
        putU32(file, argb & 0xFFFFFF);  // blue, green, red, reserved
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

std::optional<ArgbImage> decodeRle8Bmp(std::span<const uint8_t> file) {
    ByteReader in(Bytes(file.data(), file.size()), Endian::Little);
    const std::optional<BmpHeader> header = readHeader(in);
    // A negative height is refused because compressed rows are taken as bottom first.
    if (!header || header->bitsPerPixel != 8 || header->compression != compressionRle8 ||
        header->storedHeight < 0)
        return std::nullopt;
    // As in other BMP files, a count of 0 means the full table for 8 bits.
    const uint32_t colors = header->colorsUsed ? header->colorsUsed : 256;
    const size_t paletteAt = fileHeaderSize + size_t(header->infoSize);
    if (colors > 256 || !in.hasAt(paletteAt, size_t(colors) * 4)) return std::nullopt;
    // Holds 256 entries whatever the file declares, so any index byte can be looked up; undeclared
    // ones give opaque black.
    std::vector<uint32_t> palette(256, 0xFF000000);
    for (uint32_t k = 0; k < colors; ++k)
        palette[k] = 0xFF000000 | (in.u32At(paletteAt + 4 * k) & 0xFFFFFF);

    ArgbImage image{header->width, header->storedHeight, {}};
    // Filled with colour 0 beforehand, since moves and early line ends leave pixels that are never
    // written.
    image.pixels.assign(size_t(image.width) * size_t(image.height), palette[0]);
    ByteReader stream =
        in.sub(header->pixelsAt, in.size() > header->pixelsAt ? in.size() - header->pixelsAt : 0);
    int32_t x = 0;
    int32_t row = 0;  // counted from the bottom
    // Writes one pixel and steps right. It refuses positions outside the picture, so a run that is
    // too long for its row fails the decoding instead of spilling into the next one.
    auto put = [&](uint8_t index) {
        if (x >= image.width || row >= image.height) return false;
        // Row 0 is the bottom one: in a picture 3 pixels high it lands in y = 2.
        image.pixels[size_t(image.height - 1 - row) * size_t(image.width) + size_t(x++)] = palette[index];
        return true;
    };
    while (stream.ok()) {
        const uint8_t count = stream.u8();
        const uint8_t value = stream.u8();
        if (!stream.ok()) return std::nullopt;
        if (count > 0) {
            for (uint8_t k = 0; k < count; ++k)
                if (!put(value)) return std::nullopt;
        } else if (value == 0) {  // end of line
            x = 0;
            ++row;
        } else if (value == 1) {  // end of bitmap
            return image;
        } else if (value == 2) {  // move right and up; skipped pixels keep colour 0
            // The target is not checked here; put() checks it when the next pixel is written, so a
            // move past the edge followed by the end marker is accepted.
            x += stream.u8();
            row += stream.u8();
        } else {
            for (uint8_t k = 0; k < value; ++k)
                if (!put(stream.u8())) return std::nullopt;
            // Skips the padding byte that keeps absolute stretches at an even length.
            if (value % 2) stream.u8();
        }
    }
    // The data ran out before the end-of-bitmap marker, so the file counts as cut short even if
    // every pixel was written.
    return std::nullopt;
}

std::optional<ArgbImage> decodeArgbBmp(std::span<const uint8_t> file) {
    ByteReader in(Bytes(file.data(), file.size()), Endian::Little);
    const std::optional<BmpHeader> header = readHeader(in);
    if (!header || header->bitsPerPixel != 32 || header->compression != compressionNone) return std::nullopt;
    // Unlike the compressed form, this one may be stored top first, which a negative height says.
    const int32_t height = header->storedHeight < 0 ? -header->storedHeight : header->storedHeight;
    // Four bytes per pixel always make a multiple of four, so these rows need no padding.
    const size_t rowBytes = size_t(header->width) * 4;
    if (!in.hasAt(header->pixelsAt, rowBytes * size_t(height))) return std::nullopt;
    ArgbImage image{header->width, height, {}};
    image.pixels.reserve(size_t(header->width) * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
        const int32_t stored = header->storedHeight < 0 ? y : height - 1 - y;
        // Read little-endian, the bytes blue, green, red, alpha give 0xAARRGGBB directly. The
        // alpha is kept as stored, not forced to 255.
        for (int32_t x = 0; x < header->width; ++x)
            image.pixels.push_back(in.u32At(header->pixelsAt + size_t(stored) * rowBytes + size_t(x) * 4));
    }
    return image;
}

std::optional<std::vector<uint8_t>> readImageFile(const std::string& path) {
    // Read in one block: high-resolution shots are tens of megabytes.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    // The file was opened at its end, so the position is its size; the seek below goes back to the
    // start before reading. An empty file gives an empty vector, not a failure.
    const std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) return std::nullopt;
    return bytes;
}

bool writeImageFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // A folder that cannot be made is not reported here; opening the file then fails and the
    // result is false.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

bool blessingGoldenImages() {
    const char* value = std::getenv("TOVRANK_BLESS");
    // Only the exact value 1 turns this on; an unset variable or any other text leaves the tests
    // comparing.
    return value && std::string(value) == "1";
}

std::string firstDifference(const ArgbImage& golden, const ArgbImage& actual) {
    // Sizes are compared first, because the loops index both images with the golden one's
    // dimensions.
    if (golden.width != actual.width || golden.height != actual.height)
        return formatText("size %dx%d, actual %dx%d", golden.width, golden.height, actual.width,
                          actual.height);
    // Goes row by row from the top, so the reported pixel is the leftmost one in the topmost row
    // that differs.
    for (int32_t y = 0; y < golden.height; ++y)
        for (int32_t x = 0; x < golden.width; ++x)
            if (golden.pixel(x, y) != actual.pixel(x, y))
                return formatText("%d,%d: golden 0x%08X, actual 0x%08X", x, y, golden.pixel(x, y),
                                  actual.pixel(x, y));
    return "";
}

}  // namespace tovrank::testing
