/*
 * Turns a channel into the rectangle it covers. The member's type picks a helper that yields a
 * size and a registration offset; spriteRect subtracts the offset from the channel's location and
 * adds the size. The stretch flag chooses between the channel's stored size and the member's own.
 * Without a usable member the stored size counts and the location is the top-left corner.
 */
#include "engine/SpriteGeometry.h"

#include <algorithm>

namespace tovrank {

namespace {

// The registration offset is measured in pixels of the width and height beside it, so it has to be
// scaled whenever they are.
struct SpriteExtent {
    int32_t regX = 0, regY = 0;
    int32_t width = 0, height = 0;
};

SpriteExtent channelSize(const SpriteChannel& sprite) {
    return {0, 0, sprite.width, sprite.height};
}

SpriteExtent bitmapExtent(const SpriteChannel& sprite, CastLib& castLib, CastMember& member) {
    const DecodedBitmap* bitmap = decodeBitmap(castLib, member);
    if (!bitmap) return channelSize(sprite);
    if (!sprite.stretch) return {bitmap->regX, bitmap->regY, bitmap->width, bitmap->height};
    SpriteExtent extent = channelSize(sprite);
    // A bitmap 100 wide with regX 40, stretched to 50, gets 40 * 50 / 100 = 20. An empty bitmap
    // would divide by zero, so its offset stays 0.
    if (bitmap->width != 0 && bitmap->height != 0) {
        extent.regX = int32_t(int64_t(bitmap->regX) * sprite.width / bitmap->width);
        extent.regY = int32_t(int64_t(bitmap->regY) * sprite.height / bitmap->height);
    }
    return extent;
}

// Film loops and digital video are placed by their centre.
SpriteExtent centredExtent(const SpriteChannel& sprite, const CastMember& member) {
    SpriteExtent extent = channelSize(sprite);
    if (!sprite.stretch) {
        extent.width = member.rectRight - member.rectLeft;
        extent.height = member.rectBottom - member.rectTop;
    }
    extent.regX = extent.width / 2;
    extent.regY = extent.height / 2;
    return extent;
}

SpriteExtent textExtent(const SpriteChannel& sprite, CastLib& castLib, CastMember& member) {
    const DecodedText* text = sprite.stretch ? nullptr : decodeText(castLib, member);
    if (!text) return channelSize(sprite);
    // Border and margin count on both sides, the shadow once: 1, 2 and 3 add 2 * (1 + 2) + 3 = 9.
    const int32_t frame = 2 * (text->borderSize + text->margin) + text->boxShadow;
    return {0, 0, text->boxWidth + frame, text->boxHeight + frame};
}

SpriteExtent memberExtent(const MovieContext& context, const SpriteChannel& sprite) {
    if (!context.movie || sprite.member == 0) return channelSize(sprite);
    CastLib* castLib = nullptr;
    CastMember* member = findMember(*context.movie, sprite.castLib, sprite.member, &castLib);
    if (!member || !castLib) return channelSize(sprite);
    switch (member->type) {
        case MemberType::bitmap:
            return bitmapExtent(sprite, *castLib, *member);
        case MemberType::filmLoop:
        case MemberType::digitalVideo:
            return centredExtent(sprite, *member);
        case MemberType::field:
        case MemberType::button:
            return textExtent(sprite, *castLib, *member);
        default:
            return channelSize(sprite);
    }
}

// Lingo can put any number into a location or size; sums stay in range instead of overflowing.
int32_t coordinate(int64_t value) {
    constexpr int64_t limit = int64_t(1) << 30;
    return int32_t(std::clamp(value, -limit, limit));
}

}  // namespace

Rect spriteRect(const MovieContext& context, int32_t channel) {
    if (!context.validChannel(channel)) return {};
    const SpriteChannel& sprite = context.channels[size_t(channel)];
    const SpriteExtent extent = memberExtent(context, sprite);
    Rect rect;
    rect.left = coordinate(int64_t(sprite.locH) - extent.regX);
    rect.top = coordinate(int64_t(sprite.locV) - extent.regY);
    // Adding to the clamped left edge keeps the width, unless the right edge reaches the limit
    // too.
    rect.right = coordinate(int64_t(rect.left) + extent.width);
    rect.bottom = coordinate(int64_t(rect.top) + extent.height);
    return rect;
}

Rect spriteRect(int32_t channel) {
    return spriteRect(currentContext(), channel);
}

}  // namespace tovrank
