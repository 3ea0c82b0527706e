/*
 * Finds the sprite under a point by scanning the channels from the highest number down. A channel
 * has to pass the rectangle test and, for bitmaps in matte or mask ink, a look at the one pixel
 * that the point maps back to. The searches share this test and differ in what else they ask of
 * the channel. Points must already be in the context's coordinates, which pointerInContext works
 * out from the stage's mouse position.
 */
#include "engine/SpriteHitTest.h"

#include "engine/Navigation.h"
#include "engine/SpriteGeometry.h"
#include "moviefiles/Movie.h"

namespace tovrank {

namespace {

constexpr size_t editableFlagOffset = 25;
constexpr int32_t matteInk = 8;
constexpr int32_t maskInk = 9;

// Void and the integer 0 both mean that the sprite has no cursor of its own.
bool cursorIsSet(const LingoValue& cursor) {
    if (cursor.isVoid()) return false;
    return !(cursor.kind() == ValueKind::Integer && cursor.rawInteger() == 0);
}

// The mask member of ink 9: the next member of the same library, when it is a 1-bit bitmap.
const DecodedBitmap* maskBitmapAfter(CastLib& castLib, const CastMember& member) {
    // The slot comes from the member's address, so `member` must be an element of castLib.members
    // and not a copy. Slot 4 in a library starting at 1 is member 5, and the mask is looked for at
    // 6.
    const auto slot = &member - castLib.members.data();
    CastMember* next = findMemberInCast(castLib, castLib.firstMember + int32_t(slot) + 1);
    if (!next || next->type != MemberType::bitmap) return nullptr;
    const DecodedBitmap* mask = decodeBitmap(castLib, *next);
    return mask && mask->bitDepth == 1 ? mask : nullptr;
}

// Pixels are one byte each, row after row without padding. Callers check the range and the buffer
// size first.
uint8_t pixelAt(const DecodedBitmap& bitmap, int32_t x, int32_t y) {
    return bitmap.pixels[size_t(y) * size_t(bitmap.width) + size_t(x)];
}

// Matte and mask inks: the sprite is hit only on the bitmap's coloured (or masked-in) pixels.
bool hitsInkedPixel(CastLib& castLib, CastMember& member, int32_t ink, const Rect& rect, int32_t x,
                    int32_t y) {
    const DecodedBitmap* bitmap = decodeBitmap(castLib, member);
    // A bitmap that offers no pixels to look at counts as hit in its whole rectangle.
    if (!bitmap || bitmap->width == 0 || bitmap->height == 0) return true;
    if (bitmap->pixels.size() < size_t(bitmap->width) * size_t(bitmap->height)) return true;
    // Undoes the stretching: for a bitmap 50 wide shown 100 wide, a point 30 from the left edge is
    // column 30 * 50 / 100 = 15. The caller has already found the point inside the rectangle, so
    // the divisor is above zero and the column below the width.
    const int32_t bx = int32_t((int64_t(x) - rect.left) * bitmap->width / (int64_t(rect.right) - rect.left));
    const int32_t by = int32_t((int64_t(y) - rect.top) * bitmap->height / (int64_t(rect.bottom) - rect.top));
    if (ink == maskInk) {
        if (const DecodedBitmap* mask = maskBitmapAfter(castLib, member)) {
            // The registration points of bitmap and mask lie on each other: column 5 with offsets
            // 4 (bitmap) and 10 (mask) is mask column 11.
            const int32_t mx = bx + mask->regX - bitmap->regX;
            const int32_t my = by + mask->regY - bitmap->regY;
            if (mx < 0 || my < 0 || mx >= mask->width || my >= mask->height) return false;
            if (mask->pixels.size() < size_t(mask->width) * size_t(mask->height)) return false;
            return pixelAt(*mask, mx, my) != 0;
        }
    }
    // Matte ink ends here, and so does mask ink when no usable mask follows the member.
    return pixelAt(*bitmap, bx, by) != 0;
}

}  // namespace

bool isEditableField(const CastMember& member) {
    return member.type == MemberType::field && member.specificData.size() > editableFlagOffset &&
           (member.specificData[editableFlagOffset] & 1) != 0;
}

CastMember* channelMember(const MovieContext& context, int32_t channel, CastLib** castLibOut) {
    if (castLibOut) *castLibOut = nullptr;
    if (!context.movie || !context.validChannel(channel)) return nullptr;
    const SpriteChannel& sprite = context.channels[size_t(channel)];
    if (sprite.member == 0) return nullptr;
    return findMember(*context.movie, sprite.castLib, sprite.member, castLibOut);
}

bool hitTestSprite(const MovieContext& context, int32_t channel, int32_t x, int32_t y) {
    if (!context.validChannel(channel)) return false;
    const SpriteChannel& sprite = context.channels[size_t(channel)];
    if (!sprite.visible || sprite.member == 0 || sprite.hidden) return false;
    const Rect rect = spriteRect(context, channel);
    // Right and bottom edges are outside: a sprite from 10 to 20 is hit at 19 but not at 20. An
    // empty or inverted rectangle is never hit.
    if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom) return false;

    CastLib* castLib = nullptr;
    CastMember* member = channelMember(context, channel, &castLib);
    if (!member || !castLib || member->type != MemberType::bitmap) return true;
    if (sprite.ink != matteInk && sprite.ink != maskInk) return true;
    return hitsInkedPixel(*castLib, *member, sprite.ink, rect, x, y);
}

bool hitTestSprite(int32_t channel, int32_t x, int32_t y) {
    return hitTestSprite(currentContext(), channel, x, y);
}

// Visibility is not looked at here; the searches combine this with hitTestSprite.
bool isActiveSprite(const MovieContext& context, int32_t channel) {
    if (!context.validChannel(channel)) return false;
    const SpriteChannel& sprite = context.channels[size_t(channel)];
    if (sprite.scriptMember != 0 || sprite.moveable) return true;
    const CastMember* member = channelMember(context, channel);
    return member && (member->script != nullptr || member->type == MemberType::button);
}

bool showsEditableField(const MovieContext& context, int32_t channel) {
    if (!context.validChannel(channel)) return false;
    const SpriteChannel& sprite = context.channels[size_t(channel)];
    if (!sprite.visible || sprite.hidden) return false;
    const CastMember* member = channelMember(context, channel);
    return member && isEditableField(*member);
}

// A hit sprite that does not react lets the search go on below it: with a plain picture in channel
// 20 over a button in channel 5, the result is 5.
int32_t topmostPointerTarget(const MovieContext& context, int32_t x, int32_t y) {
    for (int32_t channel = spriteChannelCount; channel >= 1; --channel) {
        if (!hitTestSprite(context, channel, x, y)) continue;
        if (isActiveSprite(context, channel) || cursorIsSet(context.channels[size_t(channel)].cursor) ||
            showsEditableField(context, channel))
            return channel;
    }
    return 0;
}

int32_t topmostPointerTarget(int32_t x, int32_t y) {
    return topmostPointerTarget(currentContext(), x, y);
}

int32_t topmostHitSprite(const MovieContext& context, int32_t x, int32_t y) {
    for (int32_t channel = spriteChannelCount; channel >= 1; --channel)
        if (hitTestSprite(context, channel, x, y)) return channel;
    return 0;
}

Point pointerInContext(const MovieContext& context) {
    const MovieWindow* window = windowOfContext(context);
    const StageState& state = stage();
    return {wrappingSub(state.mouseH, window ? window->left : 0),
            wrappingSub(state.mouseV, window ? window->top : 0)};
}

// A sprite that has only a cursor or an editable field is passed over, so this can find a lower
// channel than topmostPointerTarget.
int32_t topmostActiveSprite(const MovieContext& context, int32_t x, int32_t y) {
    for (int32_t channel = spriteChannelCount; channel >= 1; --channel) {
        if (hitTestSprite(context, channel, x, y) && isActiveSprite(context, channel)) return channel;
    }
    return 0;
}

}  // namespace tovrank
