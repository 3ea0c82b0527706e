/*
 * Turns a script's cursor value into a request, builds a scaled image from one or two cast member
 * bitmaps, and keeps the resulting platform handles in a cache. memberCursorHandle joins these
 * steps: it looks in the cache first, and builds and creates a cursor only on a miss. The cache
 * functions destroy nothing themselves; they return the handles they drop, and the caller has to
 * destroy them.
 */
#include "shell/CursorImage.h"

#include <algorithm>

#include "lingo/ValueOps.h"
#include "moviefiles/Bitmap.h"
#include "moviefiles/Movie.h"

namespace tovrank {

namespace {

constexpr int32_t waitCursorValue = 4;
constexpr int32_t hiddenCursorValue = 200;
constexpr uint32_t opaqueBlack = 0xFF000000u, opaqueWhite = 0xFFFFFFFFu, transparent = 0;

// Also checks that the pixel array covers width times height, since pixelAt tests coordinates
// against the dimensions only and then indexes without a check.
bool hasPixels(const DecodedBitmap* bitmap) {
    return bitmap && bitmap->width > 0 && bitmap->height > 0 &&
           bitmap->pixels.size() >= size_t(bitmap->width) * size_t(bitmap->height);
}

// Pixel (x, y) of a bitmap, or nothing outside it.
std::optional<uint8_t> pixelAt(const DecodedBitmap& bitmap, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) return std::nullopt;
    return bitmap.pixels[size_t(y) * size_t(bitmap.width) + size_t(x)];
}

// The high 16 bits hold the cast library counted from zero, the low 16 bits the member number. So
// 0x00020005 is member 5 of library 3, and a plain 5 is member 5 of library 1.
const DecodedBitmap* memberBitmap(Movie& movie, int32_t reference) {
    CastLib* castLib = nullptr;
    CastMember* member = findMember(movie, (reference >> 16) + 1, reference & 0xFFFF, &castLib);
    if (!member || !castLib) return nullptr;
    return decodeBitmap(*castLib, *member);
}

}  // namespace

CursorRequest cursorRequestOf(const LingoValue& value) {
    CursorRequest request;
    // A list gives the cursor member first and optionally its mask; further items are ignored. An
    // empty list falls through and, like any unrecognised value, returns the request with its
    // default kind.
    if (value.kind() == ValueKind::List && value.listSize() >= 1) {
        request.kind = CursorKind::Custom;
        request.cursorMember = toInteger(value.item(0));
        request.hasMask = value.listSize() >= 2;
        if (request.hasMask) request.maskMember = toInteger(value.item(1));
        return request;
    }
    if (value.kind() == ValueKind::Integer && value.rawInteger() == waitCursorValue)
        request.kind = CursorKind::Wait;
    else if (value.kind() == ValueKind::Integer && value.rawInteger() == hiddenCursorValue)
        request.kind = CursorKind::Hidden;
    return request;
}

// Rounds the stage width to the nearest multiple of 640: 959 gives 1, 960 gives 2. The clamp keeps
// the scale at 1 or more, which buildCursorImage requires.
int32_t cursorScaleFor(int32_t shownStageWidth) {
    return std::clamp((shownStageWidth + 320) / 640, 1, 8);
}

std::optional<CursorImage> buildCursorImage(const DecodedBitmap* cursor, const DecodedBitmap* mask,
                                            int32_t scale) {
    if (!hasPixels(cursor) || scale < 1) return std::nullopt;
    const bool masked = hasPixels(mask);
    CursorImage image;
    // The limit crops at the right and bottom instead of shrinking, because each source pixel
    // still covers scale by scale output pixels.
    image.width = std::min(cursor->width * scale, maxCursorSide);
    image.height = std::min(cursor->height * scale, maxCursorSide);
    image.hotX = cursor->regX * scale;
    image.hotY = cursor->regY * scale;
    image.pixels.resize(size_t(image.width) * size_t(image.height));
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            // Dividing by the scale repeats each source pixel: at scale 2, columns 0 and 1 both
            // read source column 0. The result stays inside the bitmap because the image is never
            // larger than the bitmap times the scale, so the dereference always has a value.
            const bool black = *pixelAt(*cursor, x / scale, y / scale) != 0;
            uint32_t pixel;
            if (masked) {
                // The mask may be smaller than the cursor; whatever lies beyond its edge becomes
                // transparent. Only with a mask can white pixels appear.
                const std::optional<uint8_t> maskPixel = pixelAt(*mask, x / scale, y / scale);
                const bool shown = maskPixel && *maskPixel != 0;
                pixel = !shown ? transparent : black ? opaqueBlack : opaqueWhite;
            } else {
                pixel = black ? opaqueBlack : transparent;
            }
            image.pixels[size_t(y) * size_t(image.width) + size_t(x)] = pixel;
        }
    }
    return image;
}

std::optional<CursorImage> buildMemberCursor(Movie& movie, const CursorRequest& request, int32_t scale) {
    const DecodedBitmap* cursor = memberBitmap(movie, request.cursorMember);
    const DecodedBitmap* mask = request.hasMask ? memberBitmap(movie, request.maskMember) : nullptr;
    return buildCursorImage(cursor, mask, scale);
}

CursorKey cursorCacheKey(const CursorRequest& request) {
    // Without a mask the second part is fixed at 0, so a leftover maskMember cannot give the same
    // cursor two keys.
    return CursorKey{request.cursorMember, request.hasMask ? request.maskMember : 0};
}

platform::CursorHandle findCachedCursor(const CursorCache& cache, const CursorKey& key, int32_t scale,
                                        const Movie* movie) {
    for (const CachedCursor& entry : cache.entries)
        if (entry.key == key && entry.scale == scale && entry.movie == movie) return entry.handle;
    return 0;
}

std::vector<platform::CursorHandle> addCachedCursor(CursorCache& cache, const CachedCursor& cursor) {
    std::vector<platform::CursorHandle> released;
    // A full cache is emptied as a whole, before the new entry goes in, so the new handle is never
    // among those returned for destruction.
    if (cache.entries.size() >= CursorCache::capacity) {
        for (const CachedCursor& entry : cache.entries)
            released.push_back(entry.handle);
        cache.entries.clear();
    }
    cache.entries.push_back(cursor);
    return released;
}

platform::CursorHandle memberCursorHandle(
    CursorCache& cache, const CursorRequest& request, Movie& movie, int32_t scale,
    const std::function<platform::CursorHandle(const CursorImage&)>& create,
    const std::function<void(platform::CursorHandle)>& destroy) {
    const CursorKey key = cursorCacheKey(request);
    if (platform::CursorHandle cached = findCachedCursor(cache, key, scale, &movie)) return cached;
    const std::optional<CursorImage> image = buildMemberCursor(movie, request, scale);
    // Failures return 0 and are not cached, so the next call for the same cursor tries again.
    if (!image) return 0;
    const platform::CursorHandle handle = create(*image);
    if (!handle) return 0;
    for (platform::CursorHandle released : addCachedCursor(cache, CachedCursor{key, scale, &movie, handle}))
        destroy(released);
    return handle;
}

// Entries recognise their movie by address alone. Dropping them when a movie goes away keeps a
// later movie at the same address from matching its old cursors.
std::vector<platform::CursorHandle> forgetMovieCursors(CursorCache& cache, const Movie* movie) {
    std::vector<platform::CursorHandle> released;
    std::erase_if(cache.entries, [&](const CachedCursor& entry) {
        if (entry.movie != movie) return false;
        released.push_back(entry.handle);
        return true;
    });
    return released;
}

}  // namespace tovrank
