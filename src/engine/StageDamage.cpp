#include "engine/StageDamage.h"

#include <algorithm>
#include <array>

#include "engine/Inks.h"
#include "engine/Renderer.h"
#include "engine/SpriteGeometry.h"
#include "moviefiles/Text.h"

namespace tovrank {

namespace {

// More separate areas than this are drawn as their bounding box.
constexpr size_t maxAreas = 16;

// What one channel drew in a composition.
struct DrawnSprite {
    bool present = false;
    bool alwaysRedrawn = false;  // its picture may change without any of the fields below changing
    const CastMember* member = nullptr;
    const void* picture = nullptr;
    uint64_t revision = 0;  // of a field's picture
    int32_t ink = 0, foreColor = 0, backColor = 0, blend = 0, detail = 0;
    Rect area{};  // on the stage, clipped to it

    bool sameAs(const DrawnSprite& other) const {
        return present == other.present && member == other.member && picture == other.picture &&
               revision == other.revision && ink == other.ink && foreColor == other.foreColor &&
               backColor == other.backColor && blend == other.blend && detail == other.detail &&
               area.left == other.area.left && area.top == other.area.top && area.right == other.area.right &&
               area.bottom == other.area.bottom;
    }
};

using DrawnStage = std::array<DrawnSprite, spriteChannelCount + 1>;

struct DamageState {
    bool valid = false;  // the stage buffer holds the composition described here
    const Movie* movie = nullptr;
    uint32_t stageColor = 0;
    bool windowShown = false;  // a window covered part of the stage
    ArgbPalette palette{};
    DrawnStage sprites{};
    StageAreas result;  // kept, so that steady frames allocate nothing
};

DamageState& damage() {
    static DamageState state;
    return state;
}

Rect clippedToStage(Rect rect) {
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, stageWidth);
    rect.bottom = std::min(rect.bottom, stageHeight);
    return rect;
}

bool isEmpty(const Rect& rect) {
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

bool touches(const Rect& a, const Rect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

Rect boundingBox(const Rect& a, const Rect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Adds `rect` to areas that never overlap: whatever it touches is merged into one box with it.
void addArea(std::vector<Rect>& areas, Rect rect) {
    if (isEmpty(rect)) return;
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < areas.size(); ++i) {
            if (!touches(areas[i], rect)) continue;
            rect = boundingBox(areas[i], rect);
            areas.erase(areas.begin() + ptrdiff_t(i));
            merged = true;
            break;
        }
    }
    areas.push_back(rect);
}

// What the renderer will draw for the channel, as far as the comparison needs it; false for a film
// loop, which is drawn with the whole stage.
bool describeSprite(MovieContext& context, int32_t channel, int32_t focusedChannel, bool caretPhase,
                    DrawnSprite& drawn) {
    drawn = DrawnSprite{};
    const SpriteChannel& sprite = context.channels[size_t(channel)];
    if (!sprite.visible || sprite.member == 0 || sprite.hidden) return true;
    CastLib* castLib = nullptr;
    CastMember* member = findMember(*context.movie, sprite.castLib, sprite.member, &castLib);
    if (!member || !castLib) return true;
    Rect rect = spriteRect(context, channel);
    if (rect.right <= 0 || rect.bottom <= 0 || rect.left >= stageWidth || rect.top >= stageHeight)
        return true;
    drawn.present = true;
    drawn.member = member;
    drawn.ink = sprite.ink;
    drawn.foreColor = sprite.foreColor;
    drawn.backColor = sprite.backColor;
    drawn.blend = sprite.blend;
    switch (member->type) {
        case MemberType::filmLoop:
            return false;
        case MemberType::bitmap:
            drawn.picture = member->bitmapCache.get();
            // The mask ink takes its mask from the next member.
            drawn.alwaysRedrawn = sprite.ink == Ink::mask;
            break;
        case MemberType::shape:
            drawn.detail = member->shapeFillType;
            break;
        case MemberType::field:
        case MemberType::button: {
            // A field's picture changes with its text and caret (its revision tells), and may be
            // larger than the sprite.
            DecodedText* text = decodeText(*castLib, *member);
            const bool caret = channel == focusedChannel && caretPhase;
            const TextImage* image =
                text ? textImageFor(renderer().textImages, *text, stage().argbPalette, caret) : nullptr;
            if (!image) {
                rect = Rect{};
                break;
            }
            drawn.picture = image;
            drawn.revision = image->revision;
            rect = {rect.left, rect.top, rect.left + image->width, rect.top + image->height};
            break;
        }
        default:
            // Videos play, rich text and the rest are few: drawn again every time.
            drawn.alwaysRedrawn = true;
            break;
    }
    drawn.area = clippedToStage(rect);
    return true;
}

}  // namespace

const StageAreas& changedStageAreas(uint32_t clock) {
    DamageState& state = damage();
    StageState& stageState = stage();
    MovieContext& context = stageState.stageContext;
    DrawnStage now{};
    bool whole = !state.valid || !context.movie || context.movie != state.movie ||
                 stageState.stageColor != state.stageColor || stageState.argbPalette != state.palette ||
                 stageState.fadeRunning || stageState.transition.pending;
    bool windowShown = false;
    for (const auto& window : stageState.windows) {
        if (window && window->open && window->visible) windowShown = true;
    }
    // A window drawn now, or drawn last time and gone since, changes the stage beneath it.
    whole = whole || windowShown || state.windowShown;
    {
        ScopedCurrentContext scope(context);
        const int32_t focusedChannel = renderer().hooks.focusedFieldChannel(context);
        const bool caretPhase = (clock / 500) % 2 == 0;
        for (int32_t channel = 1; channel <= spriteChannelCount; ++channel) {
            if (!describeSprite(context, channel, focusedChannel, caretPhase, now[size_t(channel)]))
                whole = true;
        }
    }

    StageAreas& result = state.result;
    result.areas.clear();
    result.whole = whole;
    if (!whole) {
        for (int32_t channel = 1; channel <= spriteChannelCount; ++channel) {
            const DrawnSprite& before = state.sprites[size_t(channel)];
            const DrawnSprite& after = now[size_t(channel)];
            if (after.sameAs(before) && !after.alwaysRedrawn && !before.alwaysRedrawn) continue;
            if (before.present) addArea(result.areas, before.area);
            if (after.present) addArea(result.areas, after.area);
        }
        if (result.areas.size() > maxAreas) {
            Rect box = result.areas.front();
            for (const Rect& area : result.areas)
                box = boundingBox(box, area);
            result.areas.assign(1, box);
        }
    }
    state.valid = true;
    state.movie = context.movie;
    state.stageColor = stageState.stageColor;
    state.windowShown = windowShown;
    state.palette = stageState.argbPalette;
    state.sprites = now;
    return result;
}

void drawWholeStageNext() {
    damage() = DamageState{};
}

}  // namespace tovrank
