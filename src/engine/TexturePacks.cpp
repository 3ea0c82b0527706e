/*
 * Finds a PNG picture for a bitmap by hashing the bitmap's pixels, and writes bitmaps out under
 * names that carry the same hash. initTexturePacks scans the pack folders into one shared
 * TexturePackState, sorts the entries by hash and installs the renderer's hooks. The renderer's
 * requests then arrive in lookupReplacement, which hashes the bitmap, dumps it when asked and
 * decodes a matching picture into the bitmap's own replacement fields. The search is binary, so
 * the entries must be sorted before the first lookup. The scan reads picture headers alone; full
 * decoding waits until a bitmap needs its picture.
 */
#include "engine/TexturePacks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/Files.h"
#include "base/Log.h"
#include "base/Png.h"
#include "base/Text.h"
#include "engine/Renderer.h"
#include "platform/Platform.h"

namespace tovrank {

namespace {

// Seed and prime are part of the pack format: after a change to either, pictures named with the
// old hashes are no longer found.
constexpr uint64_t hashSeed = 0x14650FB0739D0383ull;
constexpr uint64_t hashPrime = 0x100000001B3ull;
// "_" + 16 hex digits + ".png"
constexpr size_t hashSuffixLength = 21;
constexpr size_t hashDigits = 16;
constexpr size_t maxDumpNameLength = 40;

uint64_t foldByte(uint64_t state, uint8_t byte) {
    return (state ^ byte) * hashPrime;
}

uint64_t foldWord(uint64_t state, uint32_t word) {
    // Low byte first, whatever the host's byte order: 0x04030201 folds as 01, 02, 03, 04.
    // bitmapHash relies on this to take four pixels in one step.
    state = foldByte(state, uint8_t(word));
    state = foldByte(state, uint8_t(word >> 8));
    state = foldByte(state, uint8_t(word >> 16));
    return foldByte(state, uint8_t(word >> 24));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A decimal number as "%d" reads it (leading blanks, a sign, digits); nothing without digits.
std::optional<int32_t> scanInt(std::string_view text, size_t& at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    const size_t first = at;
    int64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        // Clamped at each digit, so a long run of digits cannot overflow the 64-bit product:
        // 99999999999 reads as 2147483647.
        value = std::min<int64_t>(value * 10 + (text[at] - '0'), INT32_MAX);
        ++at;
    }
    // A lone sign counts as no number. `at` is not put back in that case; it stays behind the
    // blanks and the sign.
    if (at == first) return std::nullopt;
    return int32_t(negative ? -value : value);
}

// The size of the PNG in the first bytes of a file; nothing when it cannot be read or refused.
std::optional<PngSize> pngSizeOfFile(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::openFile(path, "rb"), &std::fclose);
    if (!file) return std::nullopt;
    uint8_t header[pngHeaderSize];
    // A file shorter than a header is passed on with its real length, leaving the verdict to
    // readPngSize.
    const size_t got = std::fread(header, 1, sizeof header, file.get());
    return readPngSize(Bytes(header, got));
}

void addEntry(TexturePackState& state, const std::string& path, const TextureName& name) {
    const std::optional<PngSize> size = pngSizeOfFile(path);
    if (!size) {
        logPrintf("[texpack] geen PNG: %s\n", path.c_str());
        return;
    }
    state.entries.push_back(
        {name.hash, path, size->width, size->height, name.sourceWidth, name.sourceHeight});
    if (name.sourceWidth >= 1 && name.sourceHeight >= 1) {
        // Picture width over source width, rounded to the nearest whole number: 250 over 128 gives
        // (250 + 64) / 128 = 2. Heights do not count, but a name without a height is left out by
        // the test above.
        const int64_t factor = (int64_t(size->width) + name.sourceWidth / 2) / name.sourceWidth;
        // The scale can only grow from entry to entry, so the largest ratio found decides, kept
        // between the initial 1 and maxStageScale.
        state.stageScale = int32_t(
            std::max<int64_t>(state.stageScale, std::min<int64_t>(factor, TexturePackState::maxStageScale)));
    }
}

void scanFolder(TexturePackState& state, const std::string& folder, int32_t depth) {
    std::vector<std::string> names = platform::listFolder(folder);
    // Sorted so that the order of the entries, which decides between equal hashes, does not depend
    // on the order in which the host lists a folder.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        // Leaves out hidden files, and also "." and "..", which would otherwise lead the recursion
        // back into the same folders.
        if (name.empty() || name[0] == '.') continue;
        const std::string path = joinPath(folder, name);
        if (platform::pathIsFolder(path)) {
            // The pack folder itself is depth 0, so folders up to eight levels below it are read.
            // The limit also ends a loop of folder links.
            if (depth < TexturePackState::maxFolderDepth) scanFolder(state, path, depth + 1);
            continue;
        }
        if (const std::optional<TextureName> parsed = parseTextureName(name)) addEntry(state, path, *parsed);
    }
}

void scanTextureFolder(TexturePackState& state, const std::string& base) {
    const std::optional<std::string> folder = resolveHostPath(formatText("%s\\mods\\textures", base.c_str()));
    if (folder && platform::pathIsFolder(*folder)) scanFolder(state, *folder, 0);
}

void dumpBitmap(const TexturePackState& state, const DecodedBitmap& bitmap, const ArgbPalette& palette,
                std::string_view movieName) {
    const std::string folder =
        joinPath(state.dumpFolder, movieName.empty() ? std::string_view("film") : movieName);
    platform::createFolder(folder);
    // The hash is padded to the 16 digits that parseTextureName expects, so a dumped file is
    // recognised under its own name once it is put in the texture folder.
    const std::string path =
        joinPath(folder, formatText("%s_%dx%d_%016llx.png", dumpNamePart(bitmap.name).c_str(), bitmap.width,
                                    bitmap.height, static_cast<unsigned long long>(bitmap.bitmapHash)));
    // Tested before the encoding, which spares that work for a bitmap dumped in an earlier run.
    if (platform::pathExists(path)) return;
    std::vector<uint32_t> colors(size_t(bitmap.width) * size_t(bitmap.height));
    // The alpha byte is forced to opaque, whatever the palette entry holds there.
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = 0xFF000000 | palette[bitmap.pixels[i]];
    const std::vector<uint8_t> png = encodeArgbPng(colors.data(), bitmap.width, bitmap.height);
    // Made only when no file of the name exists, so a dump is never overwritten.
    std::FILE* file = platform::createNewFile(path);
    if (!file) return;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // Buffered bytes may reach the disk only at fclose, so its result counts too. An incomplete
    // file is removed, because its name would keep later runs from dumping the bitmap again.
    if (std::fclose(file) != 0 || !written) platform::removeFile(path);
}

const TextureEntry* findEntry(const TexturePackState& state, uint64_t hash) {
    // Needs the entries sorted by hash. The lower bound is the first of several equal hashes,
    // which is how the earliest found picture wins.
    auto found =
        std::lower_bound(state.entries.begin(), state.entries.end(), hash,
                         [](const TextureEntry& entry, uint64_t value) { return entry.hash < value; });
    return found != state.entries.end() && found->hash == hash ? &*found : nullptr;
}

void loadReplacement(DecodedBitmap& bitmap, const TextureEntry& entry) {
    const std::optional<std::vector<uint8_t>> bytes = readWholeFile(entry.path);
    std::optional<ArgbPicture> picture;
    if (bytes) picture = decodePng(*bytes);
    // Covers both an unreadable file and a failed decode. The replacement fields are left as they
    // were, and the bitmap is drawn without a replacement.
    if (!picture) {
        logPrintf("[texpack] kan %s niet lezen\n", entry.path.c_str());
        return;
    }
    bitmap.replacementWidth = picture->width;
    bitmap.replacementHeight = picture->height;
    bitmap.replacementPixels = std::move(picture->pixels);
}

}  // namespace

TexturePackState& texturePacks() {
    static TexturePackState state;
    return state;
}

uint64_t bitmapHash(const DecodedBitmap& bitmap) {
    uint64_t state = hashSeed;
    state = foldWord(state, uint32_t(bitmap.width));
    state = foldWord(state, uint32_t(bitmap.height));
    state = foldWord(state, uint32_t(bitmap.bitDepth));
    // Hashes no more bytes than the buffer holds, and treats a negative width or height as 0 so
    // that the size_t product cannot become huge.
    const size_t count = std::min(bitmap.pixels.size(),
                                  size_t(std::max(bitmap.width, 0)) * size_t(std::max(bitmap.height, 0)));
    const uint8_t* pixels = bitmap.pixels.data();
    // Four bytes at a time, then the rest: the same fold as byte after byte.
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
        state = foldWord(state, uint32_t(pixels[i]) | uint32_t(pixels[i + 1]) << 8 |
                                    uint32_t(pixels[i + 2]) << 16 | uint32_t(pixels[i + 3]) << 24);
    for (; i < count; ++i)
        state = foldByte(state, pixels[i]);
    return state;
}

std::optional<TextureName> parseTextureName(std::string_view fileName) {
    const size_t length = fileName.size();
    if (length < hashSuffixLength || !endsWithIgnoreCase(fileName, ".png")) return std::nullopt;
    // Everything is measured from the end of the name, so the text before the hash may hold
    // underscores itself. For "door_64x48_0123456789abcdef.png" the length is 31, underscore is 10
    // and previous is 4, which leaves "64x48" as the size.
    const size_t underscore = length - hashSuffixLength;
    if (fileName[underscore] != '_') return std::nullopt;
    TextureName name;
    for (size_t i = 0; i < hashDigits; ++i) {
        const int digit = hexValue(fileName[underscore + 1 + i]);
        if (digit < 0) return std::nullopt;
        // Sixteen digits of four bits fill the 64-bit hash exactly, the first digit ending up
        // highest.
        name.hash = name.hash << 4 | uint64_t(digit);
    }
    const size_t previous = fileName.rfind('_', underscore == 0 ? 0 : underscore - 1);
    if (underscore > 0 && previous != std::string_view::npos) {
        const std::string_view size = fileName.substr(previous + 1, underscore - previous - 1);
        size_t at = 0;
        // The size is optional: without a readable one the name is still accepted and the sizes
        // stay 0, which merely keeps the picture from influencing the stage scale.
        if (const auto width = scanInt(size, at)) {
            name.sourceWidth = *width;
            if (at < size.size() && size[at] == 'x') {
                ++at;
                if (const auto height = scanInt(size, at)) name.sourceHeight = *height;
            }
        }
    }
    return name;
}

std::string dumpNamePart(const std::string* memberName) {
    if (!memberName || memberName->empty()) return "bitmap";
    std::string part = memberName->substr(0, maxDumpNameLength);
    // strchr also matches the terminating zero of its list, so a zero byte inside the name becomes
    // "_" as well.
    for (char& c : part)
        if (std::strchr(" -.\\/:*?\"<>|", c)) c = '_';
    return part;
}

void initTexturePacks(const std::string& saveFolder, const std::string& programFolder, bool dumpEnabled,
                      int32_t scaleOption) {
    TexturePackState& state = texturePacks();
    // Starts from an empty state, so a second call does not pile entries on top of those of the
    // first.
    state = TexturePackState{};
    // The save folder goes first, so its pictures win over those of the program folder with the
    // same hash. The comparison below keeps a shared folder from being scanned twice.
    scanTextureFolder(state, saveFolder);
    if (formatText("%s\\mods\\textures", programFolder.c_str()) !=
        formatText("%s\\mods\\textures", saveFolder.c_str()))
        scanTextureFolder(state, programFolder);
    // Has to be a stable sort: it keeps equal hashes in scan order, and findEntry takes the first
    // of them.
    std::stable_sort(state.entries.begin(), state.entries.end(),
                     [](const TextureEntry& a, const TextureEntry& b) { return a.hash < b.hash; });
    // A scale given as an option replaces the one derived from the pictures, even when it is
    // lower.
    if (scaleOption > 0) state.stageScale = std::min(scaleOption, TexturePackState::maxStageScale);
    if (!state.entries.empty())
        logPrintf("[texpack] %d vervangende plaatjes, beeld op %dx\n", int(state.entries.size()),
                  state.stageScale);
    state.dumping = dumpEnabled;
    if (dumpEnabled) {
        const std::string mods = joinPath(saveFolder, "mods");
        platform::createFolder(mods);
        state.dumpFolder = joinPath(mods, "dump");
        platform::createFolder(state.dumpFolder);
        logPrintf("[texpack] bitmaps naar %s\n", state.dumpFolder.c_str());
    }
    RendererHooks& hooks = renderer().hooks;
    hooks.lookupReplacement = lookupReplacement;
    hooks.stageScale = tovrank::stageScale;
}

bool lookupReplacement(DecodedBitmap& bitmap, const ArgbPalette& palette, std::string_view movieName) {
    if (bitmap.replacementLookedUp) return !bitmap.replacementPixels.empty();
    // Set before the tests, so a bitmap without a picture, or with one that failed to load, is not
    // hashed and searched again at each draw.
    bitmap.replacementLookedUp = true;
    const TexturePackState& state = texturePacks();
    if (state.entries.empty() && !state.dumping) return false;
    // Guards dumpBitmap too, which indexes width x height pixels without a test of its own.
    if (bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.pixels.size() < size_t(bitmap.width) * size_t(bitmap.height))
        return false;
    // Stored before the dump, which builds its file name from this field.
    bitmap.bitmapHash = bitmapHash(bitmap);
    if (state.dumping) dumpBitmap(state, bitmap, palette, movieName);
    if (const TextureEntry* entry = findEntry(state, bitmap.bitmapHash)) loadReplacement(bitmap, *entry);
    return !bitmap.replacementPixels.empty();
}

int32_t stageScale() {
    return texturePacks().stageScale;
}

}  // namespace tovrank
