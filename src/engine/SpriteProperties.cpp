/*
 * Reads and writes sprite channels through a table indexed by property number, which pairs a
 * reader with a writer. The two entry points check the channel first, so the functions in the
 * table index the channel array unchecked. Edges and sizes are read through spriteRect and so
 * follow the shown member and the stretch flag. Changing the member or the video time and rate
 * also affects the video sound, whose single owner is kept in the stage state so that the sound
 * can be stopped once its sprite no longer plays it.
 */
#include "engine/SpriteProperties.h"

#include <array>

#include "base/Session.h"
#include "engine/EngineProperties.h"
#include "engine/EngineServices.h"
#include "engine/EngineState.h"
#include "engine/MemberRefs.h"
#include "engine/Navigation.h"
#include "engine/Renderer.h"
#include "engine/SpriteGeometry.h"
#include "engine/SpriteHitTest.h"
#include "lingo/Runtime.h"
#include "lingo/ValueOps.h"
#include "moviefiles/Movie.h"

namespace tovrank {

namespace {

// Sizes the table and bounds the lookup, so it has to grow with a higher property number.
constexpr int32_t lastSpriteProperty = 37;

LingoValue integer(int32_t value) {
    return LingoValue::integer(value);
}

// No range check: the channel must have passed validChannel before.
SpriteChannel& channelOf(MovieContext& context, int32_t channel) {
    return context.channels[size_t(channel)];
}

// The opened video of the channel's member, or nothing.
VideoFile* channelVideo(MovieContext& context, int32_t channel) {
    CastMember* member = channelMember(context, channel);
    return member ? videoOfMember(*member) : nullptr;
}

// Readers and writers of one numbered property; the channel is in range.
using SpriteReader = LingoValue (*)(MovieContext& context, int32_t channel);
using SpriteWriter = void (*)(MovieContext& context, int32_t channel, const LingoValue& value);

struct SpriteProperty {
    SpriteReader read = nullptr;   // nullptr: reads 0
    SpriteWriter write = nullptr;  // nullptr: ignored
};

// With the field as a template argument, each use becomes a plain function that fits the table's
// function pointers. This suits fields that need no further work on reading; writeField does the
// same for writing.
template <int32_t SpriteChannel::*field>
LingoValue readField(MovieContext& context, int32_t channel) {
    return integer(channelOf(context, channel).*field);
}

template <int32_t SpriteChannel::*field>
void writeField(MovieContext& context, int32_t channel, const LingoValue& value) {
    channelOf(context, channel).*field = toInteger(value);
}

// Edges and sizes of the sprite's rectangle.
template <int32_t Rect::*edge>
LingoValue readEdge(MovieContext& context, int32_t channel) {
    return integer(spriteRect(context, channel).*edge);
}
// Taken from the rectangle because an unstretched bitmap has its own width, whatever the channel
// stores.
LingoValue readWidth(MovieContext& context, int32_t channel) {
    const Rect rect = spriteRect(context, channel);
    return integer(wrappingSub(rect.right, rect.left));
}
LingoValue readHeight(MovieContext& context, int32_t channel) {
    const Rect rect = spriteRect(context, channel);
    return integer(wrappingSub(rect.bottom, rect.top));
}

// Writing a size shows the member stretched to it.
void writeWidth(MovieContext& context, int32_t channel, const LingoValue& value) {
    SpriteChannel& sprite = channelOf(context, channel);
    // The stored height stays as it is and comes into use together with the new width once the
    // stretch flag is set.
    sprite.width = toInteger(value);
    sprite.stretch = 1;
}
void writeHeight(MovieContext& context, int32_t channel, const LingoValue& value) {
    SpriteChannel& sprite = channelOf(context, channel);
    sprite.height = toInteger(value);
    sprite.stretch = 1;
}

// Type 0 hides the sprite from hit tests, and any other type brings it back. This is separate from
// the visible property.
void writeSpriteType(MovieContext& context, int32_t channel, const LingoValue& value) {
    SpriteChannel& sprite = channelOf(context, channel);
    sprite.spriteType = toInteger(value);
    sprite.hidden = sprite.spriteType == 0;
}

// The member number with the cast library above 1 in the high 16 bits.
LingoValue readCastNumber(MovieContext& context, int32_t channel) {
    const SpriteChannel& sprite = channelOf(context, channel);
    if (sprite.member == 0 || sprite.castLib < 2) return integer(sprite.member);
    // Member 5 of library 3 reads as 5 + 2 * 65536 = 131077; assignSpriteMember takes the same
    // form apart again.
    return integer(sprite.member | ((sprite.castLib - 1) << 16));
}

LingoValue readMemberRef(MovieContext& context, int32_t channel) {
    const SpriteChannel& sprite = channelOf(context, channel);
    // A channel that holds library 0 is reported as library 1.
    return LingoValue::memberRef(sprite.castLib == 0 ? 1 : sprite.castLib, sprite.member);
}

// The context can be left out because setSpriteProperty passes the current one, which
// assignSpriteMember looks up itself.
void writeMember(MovieContext&, int32_t channel, const LingoValue& value) {
    assignSpriteMember(channel, value);
}

LingoValue readCursor(MovieContext& context, int32_t channel) {
    return channelOf(context, channel).cursor;
}
void writeCursor(MovieContext& context, int32_t channel, const LingoValue& value) {
    channelOf(context, channel).cursor = value;
}

void writeVisible(MovieContext& context, int32_t channel, const LingoValue& value) {
    channelOf(context, channel).visible = isTrue(value);
}

void writeScriptMember(MovieContext& context, int32_t channel, const LingoValue& value) {
    SpriteChannel& sprite = channelOf(context, channel);
    sprite.scriptMember = toInteger(value);
    // The written number carries no library, so the one stored for an earlier script must not stay
    // paired with it.
    sprite.scriptCastLib = 1;
}

// Stretching keeps the size the channel holds: the rectangle computed with the new setting gives
// back the stored width and height.
void writeStretch(MovieContext& context, int32_t channel, const LingoValue& value) {
    SpriteChannel& sprite = channelOf(context, channel);
    sprite.stretch = toInteger(value);
    // Turning stretch off leaves the stored width and height alone; they apply again when it is
    // turned back on.
    if (sprite.stretch == 0) return;
    const Rect rect = spriteRect(context, channel);
    sprite.width = wrappingSub(rect.right, rect.left);
    sprite.height = wrappingSub(rect.bottom, rect.top);
}

LingoValue readLoc(MovieContext& context, int32_t channel) {
    const SpriteChannel& sprite = channelOf(context, channel);
    return LingoValue::point(sprite.locH, sprite.locV);
}
void writeLoc(MovieContext& context, int32_t channel, const LingoValue& value) {
    // A list such as [30, 40] works like a point. Other kinds and shorter lists leave the location
    // unchanged.
    const bool pointLike = value.kind() == ValueKind::Point || value.kind() == ValueKind::List;
    if (!pointLike || value.listSize() < 2) return;
    SpriteChannel& sprite = channelOf(context, channel);
    sprite.locH = toInteger(value.item(0));
    sprite.locV = toInteger(value.item(1));
}

LingoValue readRect(MovieContext& context, int32_t channel) {
    const Rect rect = spriteRect(context, channel);
    return LingoValue::rect(rect.left, rect.top, rect.right, rect.bottom);
}
// The location moves by the distance between the old and the new top-left corner, and the member
// is stretched to the new size. The registration offset scales with the size, so a member not
// registered at its top-left ends up shifted.
void writeRect(MovieContext& context, int32_t channel, const LingoValue& value) {
    if (value.kind() != ValueKind::Rect || value.listSize() < 4) return;
    const int32_t left = toInteger(value.item(0)), top = toInteger(value.item(1));
    const int32_t right = toInteger(value.item(2)), bottom = toInteger(value.item(3));
    // Measured before the size changes. Take a bitmap 100 wide with regX 50 at locH 200, so its
    // left edge is 150. Writing a left of 100 and a right of 300 gives locH 200 + (100 - 150) =
    // 150 and width 200; regX then scales to 100, and the left edge reads 50.
    const Rect current = spriteRect(context, channel);
    SpriteChannel& sprite = channelOf(context, channel);
    sprite.locH = wrappingAdd(sprite.locH, wrappingSub(left, current.left));
    sprite.locV = wrappingAdd(sprite.locV, wrappingSub(top, current.top));
    sprite.width = wrappingSub(right, left);
    sprite.height = wrappingSub(bottom, top);
    sprite.stretch = 1;
}

LingoValue readVideoTime(MovieContext&, int32_t channel) {
    return integer(spriteVideoTime(channel));
}
// Keeps the rate but goes through setVideoTimeAndRate, so the clock reading is renewed and a video
// playing at rate 1 has its sound started at the new time.
void writeVideoTime(MovieContext& context, int32_t channel, const LingoValue& value) {
    setVideoTimeAndRate(channel, toInteger(value), channelOf(context, channel).movieRate);
}
// The current time is read under the old rate and becomes the new starting time, so the video
// carries on from where it is instead of jumping back to the last stored time.
void writeVideoRate(MovieContext&, int32_t channel, const LingoValue& value) {
    setVideoTimeAndRate(channel, spriteVideoTime(channel), toInteger(value));
}

// Index: the property number. Numbers without an entry (5, 9, 12, 17, 20, 21, 26, 31, 32) read 0.
const std::array<SpriteProperty, lastSpriteProperty + 1>& spriteProperties() {
    // Built on the first call and shared from then on. Entries that are not filled in keep two
    // null pointers.
    static const std::array<SpriteProperty, lastSpriteProperty + 1> table = [] {
        std::array<SpriteProperty, lastSpriteProperty + 1> t{};
        t[1] = {readField<&SpriteChannel::spriteType>, writeSpriteType};
        t[2] = {readField<&SpriteChannel::backColor>, writeField<&SpriteChannel::backColor>};
        // The single edges have no writer; a sprite is moved and resized through its location,
        // width, height or whole rectangle.
        t[3] = {readEdge<&Rect::bottom>, nullptr};
        t[4] = {readCastNumber, writeMember};
        t[6] = {readCursor, writeCursor};
        t[7] = {readField<&SpriteChannel::foreColor>, writeField<&SpriteChannel::foreColor>};
        t[8] = {readHeight, writeHeight};
        t[10] = {readField<&SpriteChannel::ink>, writeField<&SpriteChannel::ink>};
        t[11] = {readEdge<&Rect::left>, nullptr};
        t[13] = {readField<&SpriteChannel::locH>, writeField<&SpriteChannel::locH>};
        t[14] = {readField<&SpriteChannel::locV>, writeField<&SpriteChannel::locV>};
        t[15] = {readField<&SpriteChannel::movieRate>, writeVideoRate};
        t[16] = {readVideoTime, writeVideoTime};
        t[18] = {readField<&SpriteChannel::puppet>, writeField<&SpriteChannel::puppet>};
        t[19] = {readEdge<&Rect::right>, nullptr};
        t[22] = {readField<&SpriteChannel::stretch>, writeStretch};
        t[23] = {readEdge<&Rect::top>, nullptr};
        t[24] = {readField<&SpriteChannel::trails>, writeField<&SpriteChannel::trails>};
        t[25] = {readField<&SpriteChannel::visible>, writeVisible};
        t[27] = {readWidth, writeWidth};
        t[28] = {readField<&SpriteChannel::blend>, writeField<&SpriteChannel::blend>};
        t[29] = {readField<&SpriteChannel::scriptMember>, writeScriptMember};
        t[30] = {readField<&SpriteChannel::moveable>, writeField<&SpriteChannel::moveable>};
        t[33] = {readLoc, writeLoc};
        t[34] = {readRect, writeRect};
        // Properties 4, 35 and 37 share one writer and differ in reading: a number with the
        // library packed in, the bare member number, and a member reference.
        t[35] = {readField<&SpriteChannel::member>, writeMember};
        t[36] = {readField<&SpriteChannel::castLib>, nullptr};
        t[37] = {readMemberRef, writeMember};
        return t;
    }();
    return table;
}

const SpriteProperty* findSpriteProperty(int32_t property) {
    // The array has a slot 0 so that numbers can be used as indexes directly, but 0 is not a
    // property.
    if (property < 1 || property > lastSpriteProperty) return nullptr;
    return &spriteProperties()[size_t(property)];
}

// The channel number of the operand when it names a sprite channel, else 0.
int32_t channelOperand(const LingoValue* operands, int count) {
    if (count < 1) return 0;
    const int32_t channel = toInteger(operands[0]);
    return currentContext().validChannel(channel) ? channel : 0;
}

}  // namespace

LingoValue getSpriteProperty(int32_t property, const LingoValue* operands, int count) {
    const int32_t channel = channelOperand(operands, count);
    if (channel == 0) return LingoValue();
    const SpriteProperty* entry = findSpriteProperty(property);
    // The channel is checked before the property, so a bad channel gives void even when the
    // property number is unknown too.
    return entry && entry->read ? entry->read(currentContext(), channel) : integer(0);
}

void setSpriteProperty(int32_t property, const LingoValue* operands, int count, LingoValue value) {
    const int32_t channel = channelOperand(operands, count);
    if (channel == 0) return;
    const SpriteProperty* entry = findSpriteProperty(property);
    if (entry && entry->write) entry->write(currentContext(), channel, value);
    // Reached for properties without a writer as well; only a bad channel skips it.
    markContextChanged();
}

// Brings the three forms of `member` down to a library and a number, then resets the channel's
// video state, which belonged to the member shown before.
void assignSpriteMember(int32_t channel, const LingoValue& member) {
    MovieContext& context = currentContext();
    if (!context.validChannel(channel)) return;
    int32_t castLib = 0, number = 0;
    if (member.kind() == ValueKind::String) {
        // The key holds the library in its high 16 bits and the number in the low ones. Without a
        // movie it is 0, which empties the channel.
        const int32_t key = context.movie ? findMemberByName(*context.movie, member.stringBytes(), 0) : 0;
        castLib = key >> 16;
        number = key & 0xFFFF;
    } else if (member.kind() == ValueKind::Member) {
        castLib = castLibOfRef(member);
        number = memberNumberOfRef(member);
    } else {
        const int32_t n = toInteger(member);
        // The high half counts libraries from 0: 131077 is 2 * 65536 + 5, so library 3, member 5,
        // while a plain 5 is member 5 of library 1.
        castLib = (n >> 16) + 1;
        number = n & 0xFFFF;
    }
    SpriteChannel& sprite = channelOf(context, channel);
    // Assigning the member already shown must not rewind a video that is playing, so nothing is
    // reset.
    if (castLib == sprite.castLib && number == sprite.member) return;
    // This has to come before the reset below, because movieRate still tells whether the old
    // member was playing.
    if (sprite.movieRate != 0) engineServices().audio.stopVideoSound();
    sprite.castLib = castLib;
    sprite.member = number;
    sprite.movieRate = 0;
    sprite.movieTime = 0;
}

// The channel stores the time and clock reading of the last change; the current time is worked out
// from these on each call. A member without an opened video counts as having length 0.
int32_t spriteVideoTime(int32_t channel) {
    MovieContext& context = currentContext();
    if (!context.validChannel(channel)) return 0;
    const VideoFile* video = channelVideo(context, channel);
    const int32_t duration = video ? engineServices().video.durationTicks(*video) : 0;
    noteEngineTurn();  // a script waiting for a video waits for time
    return videoTimeTicks(channelOf(context, channel), engineClock(), duration);
}

void setVideoTimeAndRate(int32_t channel, int32_t time, int32_t rate) {
    MovieContext& context = currentContext();
    if (!context.validChannel(channel)) return;
    SpriteChannel& sprite = channelOf(context, channel);
    sprite.movieTime = time;
    // Belongs to movieTime: the clock reading at which that time held. Setting one without the
    // other would make later times wrong.
    sprite.rateStartTime = int32_t(engineClock());
    sprite.movieRate = rate;
    AudioService& audio = engineServices().audio;
    // Sound goes with rate 1 only. At any other rate, or without an opened video, the branch below
    // stops it.
    const VideoFile* video = rate == 1 ? channelVideo(context, channel) : nullptr;
    StageState::VideoSoundOwner& owner = stage().videoSoundOwner;
    if (video) {
        // Ticks are sixtieths of a second, so 90 becomes 1.5; dividing by 60.0 keeps the fraction.
        audio.startVideoSound(engineServices().video.videoSound(*video), time / 60.0);
        // Records what the channel showed at the start, for stopVideoSoundWithoutItsSprite to
        // compare with later. There is one owner for the whole stage, so a new start replaces the
        // former one.
        owner = {&context, context.movie, channel, sprite.castLib, sprite.member};
    } else {
        audio.stopVideoSound();
        owner = {};
    }
}

void stopVideoSoundWithoutItsSprite(const MovieContext& context) {
    StageState::VideoSoundOwner& owner = stage().videoSoundOwner;
    // A frame entered in one context must not stop the sound that a sprite of another context
    // started. Past this test, owner.channel is a channel that was checked when the sound started.
    if (owner.context != &context) return;
    const SpriteChannel& sprite = context.channels[size_t(owner.channel)];
    // The movie is compared too, since another movie can have a member with the same library and
    // number in that channel.
    if (context.movie == owner.movie && sprite.castLib == owner.castLib && sprite.member == owner.member &&
        sprite.movieRate != 0)
        return;
    engineServices().audio.stopVideoSound();
    owner = {};
}

// A channel out of range takes part with an all-zero rectangle. For `within`, shared edges still
// count as inside; for overlap they do not: spans 0 to 10 and 10 to 20 only touch, because 10 < 10
// is false.
bool spriteIntersects(int32_t a, int32_t b, bool within) {
    const Rect first = spriteRect(a), second = spriteRect(b);
    if (within)
        return first.left >= second.left && first.top >= second.top && first.right <= second.right &&
               first.bottom <= second.bottom;
    return first.left < second.right && second.left < first.right && first.top < second.bottom &&
           second.top < first.bottom;
}

}  // namespace tovrank
