// Cursors made from bitmap members: which cursor a Lingo cursor value asks for, the 32-bit picture
// built from a 1-bit cursor bitmap and its mask, and the cache of cursors already made.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "lingo/Value.h"
#include "platform/Window.h"

namespace tovrank {

struct DecodedBitmap;
struct Movie;

enum class CursorKind { Arrow, Wait, Hidden, Custom };

struct CursorRequest {
    CursorKind kind = CursorKind::Arrow;
    int32_t cursorMember = 0;  // custom: cast library index << 16 | member (library index 0-based)
    int32_t maskMember = 0;
    bool hasMask = false;
};

// A list names a bitmap cursor (its first item) and its mask (second item); 4 is the wait cursor,
// 200 hides the pointer, anything else is the arrow.
CursorRequest cursorRequestOf(const LingoValue& value);

// Cursor pixels grow with the shown stage: (stage width + 320) / 640, from 1 to 8.
int32_t cursorScaleFor(int32_t shownStageWidth);

struct CursorImage {
    int32_t width = 0, height = 0;
    int32_t hotX = 0, hotY = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, top-down; alpha 0 is transparent
};

constexpr int32_t maxCursorSide = 256;

// Set source pixels are black, clear ones white. With a mask only the pixels where the mask is set
// show; without one only the black pixels show. Nothing when the cursor bitmap is missing or empty.
std::optional<CursorImage> buildCursorImage(const DecodedBitmap* cursor, const DecodedBitmap* mask,
                                            int32_t scale);
// The same for the members a request names in a movie's casts.
std::optional<CursorImage> buildMemberCursor(Movie& movie, const CursorRequest& request, int32_t scale);

// The members a cursor is made of, each with its cast library.
struct CursorKey {
    int32_t cursorMember = 0;  // cast library index << 16 | member
    int32_t maskMember = 0;

    bool operator==(const CursorKey&) const = default;
};

struct CachedCursor {
    CursorKey key;
    int32_t scale = 0;
    const Movie* movie = nullptr;
    platform::CursorHandle handle = 0;
};

struct CursorCache {
    static constexpr size_t capacity = 64;
    std::vector<CachedCursor> entries;
};

CursorKey cursorCacheKey(const CursorRequest& request);
platform::CursorHandle findCachedCursor(const CursorCache& cache, const CursorKey& key, int32_t scale,
                                        const Movie* movie);
// Adds a cursor. A full cache is emptied first; the handles it held are returned to be destroyed.
std::vector<platform::CursorHandle> addCachedCursor(CursorCache& cache, const CachedCursor& cursor);
// The cursor a request names in a movie at a scale: the cached one, or one built from the members,
// made by `create` and cached (the handles a full cache lets go are passed to `destroy`); 0 when it
// cannot be made.
platform::CursorHandle memberCursorHandle(
    CursorCache& cache, const CursorRequest& request, Movie& movie, int32_t scale,
    const std::function<platform::CursorHandle(const CursorImage&)>& create,
    const std::function<void(platform::CursorHandle)>& destroy);
// Drops the cursors made from a movie that is going away; their handles are returned to be destroyed.
std::vector<platform::CursorHandle> forgetMovieCursors(CursorCache& cache, const Movie* movie);

}  // namespace tovrank
