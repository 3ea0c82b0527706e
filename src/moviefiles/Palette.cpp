/*
 * Builds the built-in palettes, loads palette members from their CLUT chunks and matches colours
 * against a palette. A table is a flat run of bytes with red, green and blue of index i at 3 * i,
 * 3 * i + 1 and 3 * i + 2. The built-in tables are made on first request and handed out by
 * reference, while a member owns its table and has it filled once. storedPaletteLookupId turns a
 * stored palette number into the kind of id that builtInPalette takes.
 */
#include "moviefiles/Palette.h"

#include <climits>

#include "moviefiles/ChunkFile.h"
#include "moviefiles/Movie.h"

namespace tovrank {

namespace {

constexpr size_t paletteColors = 256;
constexpr size_t clutEntrySize = 6;

// The Windows system palette as the movies know it (id -101), 0xRRGGBB per index.
constexpr uint32_t windowsColors[paletteColors] = {
    0xFFFFFF, 0x00FFFF, 0xFF00FF, 0x0000FF, 0xFFFF00, 0x00FF00, 0xFF0000, 0x808080, 0xA0A0A4, 0xFFFBF0,
    0x333333, 0x996600, 0x336633, 0x003399, 0xCC00FF, 0x880000, 0xFFCC66, 0xFF99CC, 0xDDDDDD, 0xFF9900,
    0xFF66FF, 0xFF66CC, 0xFF6699, 0xFF6666, 0xFF6633, 0xFF6600, 0xFF33FF, 0xFF33CC, 0xFF3399, 0xFF3366,
    0xFF3333, 0xFF3300, 0xFF00CC, 0xFF0099, 0xFF0066, 0xFF0033, 0xCCFFFF, 0xCCFFCC, 0xCCFF99, 0xCCFF66,
    0xCCFF33, 0xCCFF00, 0xCCCCFF, 0xCCCCCC, 0xCCCC99, 0xCCCC66, 0xCCCC33, 0xCCCC00, 0xCC99FF, 0xCC99CC,
    0xCC9999, 0xCC9966, 0xCC9933, 0xCC9900, 0xCC66FF, 0xCC66CC, 0xCC6699, 0xCC6666, 0xCC6633, 0xCC6600,
    0xCC33FF, 0xCC33CC, 0xCC3399, 0xCC3366, 0xCC3333, 0xCC3300, 0xD408FF, 0xCC00CC, 0xCC0099, 0xCC0066,
    0xCC0033, 0xCC0000, 0x99FFFF, 0x99FFCC, 0x99FF99, 0x99FF66, 0x99FF33, 0x99FF00, 0x99CCFF, 0x99CCCC,
    0x99CC99, 0x99CC66, 0x99CC33, 0x99CC00, 0x9999FF, 0x9999CC, 0x999999, 0x999966, 0x999933, 0x999900,
    0x9966FF, 0x9966CC, 0x996699, 0x996666, 0x996633, 0xA16600, 0x9933FF, 0x9933CC, 0x993399, 0x993366,
    0x993333, 0x993300, 0x9900FF, 0x9900CC, 0x990099, 0x990066, 0x990033, 0x990000, 0x66FFFF, 0x66FFCC,
    0x66FF99, 0x66FF66, 0x66FF33, 0x66FF00, 0x66CCFF, 0x66CCCC, 0x66CC99, 0x66CC66, 0x66CC33, 0x66CC00,
    0x6699FF, 0x6699CC, 0x669999, 0x669966, 0x669933, 0x669900, 0x6666FF, 0x6666CC, 0x666699, 0x666666,
    0x666633, 0x666600, 0x6633FF, 0x6633CC, 0x663399, 0x663366, 0x663333, 0x663300, 0x6600FF, 0x6600CC,
    0x660099, 0x660066, 0x660033, 0x660000, 0x33FFFF, 0x33FFCC, 0x33FF99, 0x33FF66, 0x33FF33, 0x33FF00,
    0x33CCFF, 0x33CCCC, 0x33CC99, 0x33CC66, 0x33CC33, 0x33CC00, 0x3399FF, 0x3399CC, 0x339999, 0x339966,
    0x339933, 0x339900, 0x3366FF, 0x3366CC, 0x336699, 0x336666, 0x336E33, 0x336600, 0x3333FF, 0x3333CC,
    0x333399, 0x333366, 0x33333B, 0x333300, 0x3300FF, 0x3300CC, 0x330099, 0x330066, 0x330033, 0x330000,
    0x00FFCC, 0x00FF99, 0x00FF66, 0x00FF33, 0x00CCFF, 0x00CCCC, 0x00CC99, 0x00CC66, 0x00CC33, 0x00CC00,
    0x0099FF, 0x0099CC, 0x009999, 0x009966, 0x009933, 0x009900, 0x0066FF, 0x0066CC, 0x006699, 0x006666,
    0x006633, 0x006600, 0x0033FF, 0x0033CC, 0x0033A1, 0x003366, 0x003333, 0x003300, 0x0000CC, 0x000099,
    0x000066, 0x000033, 0xEE0000, 0xDD0000, 0xAA0000, 0x900000, 0x770000, 0x550000, 0x440000, 0x220000,
    0x110000, 0x00EE00, 0x00DD00, 0x00AA00, 0x008800, 0x007700, 0x005500, 0x004400, 0x002200, 0x001100,
    0x0000EE, 0x0000DD, 0x0000AA, 0x000088, 0x000077, 0x000055, 0x000044, 0x000022, 0x000011, 0x222230,
    0xFF9999, 0xFFCCFF, 0x99D4FF, 0x99D499, 0xFFFF99, 0xF0F0F0, 0xA4C8F0, 0xC0DCC0, 0xC0C0C0, 0x00BFBF,
    0xBF00BF, 0x0000BF, 0xBFBF00, 0x00BF00, 0xBF0000, 0x000000,
};

// Taking the array by reference fixes its size at 256, so an array of another size does not
// compile.
PaletteTable fromColors(const uint32_t (&colors)[paletteColors]) {
    PaletteTable table{};
    for (size_t i = 0; i < paletteColors; ++i) {
        // The cast keeps the low 8 bits: 0xFFCC66 shifted by 16 is 0xFF, shifted by 8 it is 0xFFCC
        // and leaves 0xCC, and unshifted it leaves 0x66.
        table[3 * i] = uint8_t(colors[i] >> 16);
        table[3 * i + 1] = uint8_t(colors[i] >> 8);
        table[3 * i + 2] = uint8_t(colors[i]);
    }
    return table;
}

void setColor(PaletteTable& table, size_t index, uint32_t color) {
    table[3 * index] = uint8_t(color >> 16);
    table[3 * index + 1] = uint8_t(color >> 8);
    table[3 * index + 2] = uint8_t(color);
}

PaletteTable buildSystemPalette() {
    PaletteTable table{};
    // Levels fall from 255 in steps of 51, with blue changing at each index, green every 6 and red
    // every 36. Index 100 has the steps 100 / 36 = 2, 16 % 6 = 4 and 100 % 6 = 4, which gives 153,
    // 51, 51. The loop ends at 214 because the cube's last colour, black, would fall on 215, where
    // the red ramp begins; black is put at 255 instead.
    for (int i = 0; i < 215; ++i) {
        setColor(table, size_t(i),
                 uint32_t(255 - 51 * (i / 36)) << 16 | uint32_t(255 - 51 * ((i / 6) % 6)) << 8 |
                     uint32_t(255 - 51 * (i % 6)));
    }
    // Red, green, blue and grey ramps without the cube's levels, then black at 255.
    constexpr uint8_t rampLevels[10] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
    for (size_t k = 0; k < 10; ++k) {
        const uint32_t level = rampLevels[k];
        // The four ramps fill 215 to 254 without a gap. For k = 2 the level 0xBB goes to 217 as
        // red, 227 as green, 237 as blue and 247 as grey.
        setColor(table, 215 + k, level << 16);
        setColor(table, 225 + k, level << 8);
        setColor(table, 235 + k, level);
        setColor(table, 245 + k, level << 16 | level << 8 | level);
    }
    setColor(table, 255, 0x000000);
    return table;
}

// Copies the other Windows table and then overwrites a few entries near its end; index 249, for
// one, goes from 0x00BFBF to 0x008080.
PaletteTable buildWindowsPaletteAlt() {
    PaletteTable table = fromColors(windowsColors);
    constexpr struct {
        size_t index;
        uint32_t color;
    } differences[] = {{246, 0xA6C8F0}, {249, 0x008080}, {250, 0x800080}, {251, 0x000080},
                       {252, 0x808000}, {253, 0x008000}, {254, 0x800000}};
    for (const auto& difference : differences)
        setColor(table, difference.index, difference.color);
    return table;
}

}  // namespace

const PaletteTable& systemPalette() {
    // A local static is initialised on the first call, once even if several threads arrive
    // together, and the reference stays valid for the rest of the program.
    static const PaletteTable table = buildSystemPalette();
    return table;
}

const PaletteTable& windowsPalette() {
    static const PaletteTable table = fromColors(windowsColors);
    return table;
}

const PaletteTable& windowsPaletteAlt() {
    static const PaletteTable table = buildWindowsPaletteAlt();
    return table;
}

const PaletteTable& builtInPalette(int32_t id) {
    if (id == windowsPaletteId) return windowsPalette();
    if (id == windowsPaletteAltId) return windowsPaletteAlt();
    return systemPalette();
}

int32_t storedPaletteLookupId(int32_t storedPalette) {
    // Zero and below are built-in ids and move down by one, so a stored -101 becomes -102.
    // Positive values are member numbers and pass unchanged: 5 stays 5.
    return storedPalette <= 0 ? storedPalette - 1 : storedPalette;
}

int32_t defaultPaletteLookupId(int32_t storedDefaultPalette) {
    return storedPaletteLookupId(storedDefaultPalette);
}

bool loadMemberPalette(CastLib& castLib, CastMember& member) {
    // The flag is set only after the table has been filled, so a call that failed can be repeated,
    // and a loaded table is not read from the chunk again.
    if (member.paletteLoaded) return true;
    if (member.type != MemberType::palette || !castLib.file) return false;
    const int index = findMemberChunk(*castLib.file, member, fourCC("CLUT"));
    // Covers both a member that owns no such chunk, where the index is -1, and an index whose map
    // entry is absent.
    if (!hasChunk(*castLib.file, index)) return false;
    ByteReader clut(chunkPayload(*castLib.file, index));
    if (!member.palette) member.palette = std::make_unique<PaletteTable>();
    PaletteTable& palette = *member.palette;
    // Stops at the first entry that is not complete, so a CLUT of 100 bytes sets 16 colours. The
    // rest of a new table stays black, because make_unique zeroes it.
    for (size_t k = 0; k < paletteColors && clut.hasAt(k * clutEntrySize, clutEntrySize); ++k) {
        const size_t at = k * clutEntrySize;
        // Each component takes two bytes in the chunk and only the first is kept, so the bytes
        // 0x12 0x34 become 0x12.
        palette[3 * k] = clut.u8At(at);
        palette[3 * k + 1] = clut.u8At(at + 2);
        palette[3 * k + 2] = clut.u8At(at + 4);
    }
    member.paletteLoaded = true;
    return true;
}

int32_t nearestPaletteIndex(const PaletteTable& palette, uint32_t rgb) {
    const int32_t red = int32_t(rgb >> 16 & 0xFF), green = int32_t(rgb >> 8 & 0xFF),
                  blue = int32_t(rgb & 0xFF);
    int32_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t dr = palette[3 * size_t(i)] - red;
        const int32_t dg = palette[3 * size_t(i) + 1] - green;
        const int32_t db = palette[3 * size_t(i) + 2] - blue;
        // At most 3 * 255 * 255 = 195075, which fits easily and lies below the starting value of
        // bestDistance, so index 0 is accepted on the first pass.
        const int32_t distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace tovrank
