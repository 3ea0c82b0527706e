// Sprite properties by number (property group 6), member assignment, digital video time and rate,
// and the rectangle tests between sprites.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/EngineProperties.h"
#include "engine/EngineServices.h"
#include "engine/RenderFixture.h"
#include "engine/SpriteGeometry.h"
#include "engine/SpriteProperties.h"
#include "lingo/Runtime.h"
#include "lingo/ValueOps.h"

namespace tovrank::rendertest {
namespace {

constexpr int32_t spriteGroup = 6;

class SpritePropertiesTest : public RenderTest {
  protected:
    // The base fixture is set up first, then the hooks, which the intersection test calls through
    // engineHooks().
    void SetUp() override {
        RenderTest::SetUp();
        installEngineHooks();
    }

    // The channel number travels as the single operand. Its address is that of a local, valid for
    // the length of the call.
    static LingoValue get(int32_t channel, int32_t property) {
        const LingoValue operand = LingoValue::integer(channel);
        return getPropertyById(spriteGroup, property, &operand, 1);
    }
    static void set(int32_t channel, int32_t property, LingoValue value) {
        const LingoValue operand = LingoValue::integer(channel);
        setPropertyById(spriteGroup, property, &operand, 1, std::move(value));
    }
    // Gives the four edges as one array, so that a single comparison covers them and prints them
    // together on failure.
    static std::array<int32_t, 4> rectOf(int32_t channel) {
        const Rect r = spriteRect(channel);
        return {r.left, r.top, r.right, r.bottom};
    }
    // A live reference into the context without a range check, for looking behind the property
    // calls or setting up values they would not accept.
    static SpriteChannel& channel(int32_t number) { return stage().stageContext.channels[size_t(number)]; }

    // A second cast library with `slots` members.
    void addCastLib(const char* name, int32_t slots) {
        auto castLib = std::make_unique<CastLib>();
        castLib->name = name;
        // The number is taken before the library is added, so it matches its place: with one
        // library present the next becomes 2 and sits at castLibs[1].
        castLib->libNumber = movies.movie.castLibCount() + 1;
        castLib->members.resize(size_t(slots));
        movies.movie.castLibs.push_back(std::move(castLib));
    }
};

TEST_F(SpritePropertiesTest, ChannelsOutsideTheScoreReadVoidAndNumbersOutsideTheTableReadZero) {
    sprite(3, 0, 10, 10);
    for (int32_t outside : {0, 49, -1}) {
        EXPECT_TRUE(get(outside, 13).isVoid()) << outside;
        set(outside, 13, LingoValue::integer(5));
        // The write to a channel outside the score is dropped entirely and does not even mark the
        // movie as changed.
        EXPECT_FALSE(stage().stageContext.dirty);
    }
    // Without an operand there is no channel to read, which gives void as well.
    EXPECT_TRUE(getPropertyById(spriteGroup, 13, nullptr, 0).isVoid());
    // For a valid channel, numbers with no property behind them read as 0 and their writes leave
    // the fields alone, yet still count as a change.
    for (int32_t number : {0, 5, 9, 12, 17, 20, 21, 26, 31, 32, 38, 40}) {
        EXPECT_EQ(literalText(get(3, number)), "0") << number;
        set(3, number, LingoValue::integer(77));
    }
    EXPECT_EQ(channel(3).locH, 10);
    EXPECT_TRUE(stage().stageContext.dirty);  // every write to a channel marks the movie changed
}

TEST_F(SpritePropertiesTest, PlainFieldsAreWrittenAsIntegersAndReadBack) {
    struct Case {
        int32_t number;
        // A pointer to the field itself, so the test sees what was stored and not only what the
        // getter returns.
        int32_t SpriteChannel::*field;
    };
    const Case cases[] = {
        {2, &SpriteChannel::backColor}, {7, &SpriteChannel::foreColor}, {10, &SpriteChannel::ink},
        {13, &SpriteChannel::locH},     {14, &SpriteChannel::locV},     {18, &SpriteChannel::puppet},
        {24, &SpriteChannel::trails},   {28, &SpriteChannel::blend},    {30, &SpriteChannel::moveable},
    };
    for (const Case& c : cases) {
        // Cleared for each property, so every single write has to raise it again.
        stage().stageContext.dirty = false;
        set(4, c.number, LingoValue::string("42"));
        EXPECT_EQ(channel(4).*c.field, 42) << c.number;
        EXPECT_EQ(literalText(get(4, c.number)), "42") << c.number;
        EXPECT_TRUE(stage().stageContext.dirty) << c.number;
    }
}

// Property 1 is stored the other way round in hidden, so writing 0 sets hidden to 1. Property 25
// reduces values other than 0 to 1, as the 5 below shows.
TEST_F(SpritePropertiesTest, TypeVisibilityScriptAndCursor) {
    set(2, 1, LingoValue::integer(0));
    EXPECT_EQ(channel(2).hidden, 1);
    set(2, 1, LingoValue::integer(1));
    EXPECT_EQ(channel(2).hidden, 0);
    EXPECT_EQ(toInteger(get(2, 1)), 1);

    set(2, 25, LingoValue::integer(0));
    EXPECT_EQ(toInteger(get(2, 25)), 0);
    set(2, 25, LingoValue::integer(5));
    EXPECT_EQ(channel(2).visible, 1);

    // Set to another library beforehand, to show that a plain script number also resets the
    // library to 1.
    channel(2).scriptCastLib = 3;
    set(2, 29, LingoValue::integer(12));
    EXPECT_EQ(channel(2).scriptMember, 12);
    EXPECT_EQ(channel(2).scriptCastLib, 1);
    EXPECT_EQ(toInteger(get(2, 29)), 12);

    LingoValue cursor = LingoValue::newList(ValueKind::List);
    cursor.append(LingoValue::integer(9));
    set(2, 6, cursor);
    // The channel holds the same list block and not a copy, so identity is compared here instead
    // of content.
    EXPECT_EQ(get(2, 6).blockIdentity(), cursor.blockIdentity());
    set(2, 6, LingoValue::integer(0));
    // Only the local variable still refers to the list. A count of 2 would mean the channel had
    // kept it after the overwrite.
    EXPECT_EQ(cursor.referenceCount(), 1);  // the old cursor was released
}

TEST_F(SpritePropertiesTest, EdgesSizesLocationAndRectComeFromTheSpriteRectangle) {
    movies.bitmap(1, std::vector<std::vector<uint8_t>>(100, std::vector<uint8_t>(100, 1)), 8, 10, 20);
    sprite(1, 1, 300, 200);
    struct Case {
        int32_t number;
        const char* literal;
    };
    // With the registration at 10,20 the 100 x 100 bitmap runs from 290,180 to 390,280. Edges and
    // sizes are worked out from that rectangle, while 33 returns the stored location 300,200.
    const Case cases[] = {{11, "290"},
                          {23, "180"},
                          {19, "390"},
                          {3, "280"},
                          {27, "100"},
                          {8, "100"},
                          {33, "point(300, 200)"},
                          {34, "rect(290, 180, 390, 280)"}};
    for (const Case& c : cases)
        EXPECT_EQ(literalText(get(1, c.number)), c.literal) << c.number;
    // The four edges and the cast library number cannot be written; had one been accepted, the
    // rectangle checked next could have moved or lost its member.
    for (int32_t readOnly : {3, 11, 19, 23, 36})
        set(1, readOnly, LingoValue::integer(1));
    EXPECT_EQ(rectOf(1), (std::array{290, 180, 390, 280}));
}

TEST_F(SpritePropertiesTest, WritingASizeStretchesAndKeepsTheLeftEdgeOnlyForARegistrationAtTheLeft) {
    const std::vector<std::vector<uint8_t>> rows(50, std::vector<uint8_t>(100, 1));
    movies.bitmap(1, rows, 8, 0, 0);
    movies.bitmap(2, rows, 8, 50, 25);
    sprite(1, 1, 100, 100);
    sprite(2, 2, 100, 100);
    set(1, 27, LingoValue::integer(200));
    set(2, 27, LingoValue::integer(200));
    // Writing one dimension switches stretching on, and from then on both dimensions come from the
    // stored values. A width alone therefore gives an empty rectangle until a height is written
    // too.
    EXPECT_EQ(channel(1).stretch, 1);
    EXPECT_EQ(rectOf(1), (std::array{100, 100, 300, 100}));  // height 0: never set
    // The registration offset of 50 in a width of 100 becomes 100 in a width of 200, so the left
    // edge is 100 - 100 = 0.
    EXPECT_EQ(rectOf(2)[0], 0);                              // the registration offset doubled
    set(1, 8, LingoValue::integer(10));
    EXPECT_EQ(rectOf(1), (std::array{100, 100, 300, 110}));
    EXPECT_EQ(toInteger(get(1, 27)), 200);
    EXPECT_EQ(toInteger(get(1, 8)), 10);
}

TEST_F(SpritePropertiesTest, StretchingShowsTheStoredSize) {
    movies.solidBitmap(1, 100, 50, 1);
    SpriteChannel& s = sprite(1, 1, 10, 10);
    // Stored while stretch is still 0, so they have no effect on the rectangle yet.
    s.width = 30;
    s.height = 40;
    EXPECT_EQ(rectOf(1), (std::array{10, 10, 110, 60}));
    set(1, 22, LingoValue::integer(1));
    // Now the stored 30 x 40 counts: 10 + 30 = 40 and 10 + 40 = 50. Switching stretch off again
    // brings back the bitmap's own 100 x 50.
    EXPECT_EQ(rectOf(1), (std::array{10, 10, 40, 50}));
    EXPECT_EQ((std::array{s.width, s.height, s.stretch}), (std::array{30, 40, 1}));
    set(1, 22, LingoValue::integer(0));
    EXPECT_EQ(rectOf(1), (std::array{10, 10, 110, 60}));
    EXPECT_EQ(toInteger(get(1, 22)), 0);
}

TEST_F(SpritePropertiesTest, WritingTheRectMovesAndStretchesBySizeAndRegistration) {
    // A shape has its location at the top left corner, so it lands exactly on the rectangle; the
    // bitmap is the case where the registration matters.
    movies.shape(1, 1);
    movies.bitmap(2, std::vector<std::vector<uint8_t>>(100, std::vector<uint8_t>(100, 1)), 8, 50, 50);
    SpriteChannel& shape = sprite(1, 1, 500, 50);
    shape.width = 40;
    shape.height = 30;
    sprite(2, 2, 300, 200);
    set(1, 34, LingoValue::rect(10, 10, 110, 60));
    set(2, 34, LingoValue::rect(10, 10, 110, 60));
    EXPECT_EQ(rectOf(1), (std::array{10, 10, 110, 60}));
    // The bitmap's registration offset scales with the new size: (50, 50) of 100 x 100 becomes
    // (50, 25) of 100 x 50, so its top edge ends 25 lower.
    EXPECT_EQ(rectOf(2), (std::array{10, 35, 110, 85}));
    // The location is the corner of the given rectangle plus the unscaled offset: 10 + 50 = 60
    // both ways. Drawing then subtracts the scaled offset, so the top is 60 - 25 = 35. spriteBox
    // differs here, as it hits its box exactly.
    EXPECT_EQ((std::array{channel(2).locH, channel(2).locV}), (std::array{60, 60}));

    // Only a rect value is accepted; other kinds leave location and size as they were.
    for (const LingoValue& ignored : {LingoValue::point(1, 2), LingoValue::integer(5)})
        set(1, 34, ignored);
    EXPECT_EQ(rectOf(1), (std::array{10, 10, 110, 60}));
}

TEST_F(SpritePropertiesTest, TheLocTakesPointsAndListsOfTwoItems) {
    LingoValue list = LingoValue::newList(ValueKind::List);
    list.append(LingoValue::integer(7));
    list.append(LingoValue::string("8"));
    LingoValue shortList = LingoValue::newList(ValueKind::List);
    shortList.append(LingoValue::integer(1));
    struct Case {
        LingoValue value;
        std::array<int32_t, 2> loc;
    };
    // The order of the rows matters. The list of two sets 7,8, with the text 8 converted, and the
    // rows after it expect those same numbers because their values are ignored.
    const Case cases[] = {{LingoValue::point(3, 4), {3, 4}},
                          {list, {7, 8}},
                          {shortList, {7, 8}},
                          {LingoValue::rect(1, 2, 3, 4), {7, 8}},
                          {LingoValue::integer(9), {7, 8}}};
    for (const Case& c : cases) {
        set(6, 33, c.value);
        EXPECT_EQ((std::array{channel(6).locH, channel(6).locV}), c.loc) << literalText(c.value);
    }
}

TEST_F(SpritePropertiesTest, MemberAssignmentFromNamesReferencesAndNumbers) {
    addCastLib("Second", 8);
    addCastLib("Third", 8);
    movies.solidBitmap(2, 4, 4, 1);
    movies.solidBitmap(5, 4, 4, 1, 2);
    // Both arrays count from 0, so this is member 5 of library 2. Its name is found from there
    // even in different case.
    movies.movie.castLibs[1]->members[4].name = "other";
    struct Case {
        int32_t number;
        LingoValue value;
        int32_t castLib, member;
    };
    // A plain number carries the library in its upper part: 65537 is 1 * 65536 + 1, so library 1 +
    // 1 = 2 and member 1. For -1 the upper part is -1, giving library 0, and the low 16 bits are
    // 0xFFFF. A text is looked up as a name even when it is a digit, and an unknown name empties
    // the channel. A reference with library 0 means library 1.
    const Case cases[] = {
        {37, LingoValue::string("OTHER"), 2, 5},  {35, LingoValue::string("nergens"), 0, 0},
        {4, LingoValue::memberRef(3, 7), 3, 7},   {37, LingoValue::memberRef(0, 5), 1, 5},
        {35, LingoValue::integer(65537), 2, 1},   {4, LingoValue::string("2"), 0, 0},
        {37, LingoValue::integer(-1), 0, 0xFFFF},
    };
    for (const Case& c : cases) {
        set(5, c.number, c.value);
        EXPECT_EQ((std::array{channel(5).castLib, channel(5).member}), (std::array{c.castLib, c.member}))
            << c.number << " " << literalText(c.value);
    }
}

TEST_F(SpritePropertiesTest, MemberNumbersReadWithTheirCastLibrary) {
    struct Case {
        int32_t castLib, member;
        const char* castNum;    // 4
        const char* reference;  // 37
    };
    // Property 4 packs both numbers as (library - 1) * 65536 + member, so member 5 of library 2
    // reads 65541. Library 0 counts as 1 there and in the reference, and member 0 reads 0 whatever
    // the library.
    const Case cases[] = {
        {2, 5, "65541", "(member 5 of castLib 2)"},
        {1, 5, "5", "(member 5 of castLib 1)"},
        {0, 5, "5", "(member 5 of castLib 1)"},
        {3, 0, "0", "(member 0 of castLib 3)"},
    };
    for (const Case& c : cases) {
        // Written directly, since assigning through a property would turn a reference's library 0
        // into 1.
        channel(5).castLib = c.castLib;
        channel(5).member = c.member;
        EXPECT_EQ(literalText(get(5, 4)), c.castNum);
        EXPECT_EQ(literalText(get(5, 37)), c.reference);
        // Properties 35 and 36 return the stored fields unchanged, so library 0 does read as 0
        // here.
        EXPECT_EQ(toInteger(get(5, 35)), c.member);
        EXPECT_EQ(toInteger(get(5, 36)), c.castLib);
    }
}

// A digital video member whose opened file lasts 120 ticks and has a sound track.
class SpriteVideoTest : public SpritePropertiesTest {
  protected:
    // Replaces the video and sound hooks before the sprite is placed, so that the property writes
    // in the tests find them ready.
    void SetUp() override {
        SpritePropertiesTest::SetUp();
        movies.member(3, MemberType::digitalVideo).fileName = "film.avi";
        VideoService& video = engineServices().video;
        video.openVideoFile = [this](const std::string&) {
            // Only the address is used: the hooks below never look inside the file. The deleter
            // does nothing because fakeVideo belongs to the fixture.
            return std::shared_ptr<VideoFile>(reinterpret_cast<VideoFile*>(&fakeVideo), [](VideoFile*) {});
        };
        video.durationTicks = [](const VideoFile&) { return 120; };
        video.videoSound = [this](const VideoFile&) -> const SoundSample* { return &sound; };
        AudioService& audio = engineServices().audio;
        audio.startVideoSound = [this](const SoundSample* sample, double seconds) {
            // The address tells whether the video's own sample was started; any other pointer
            // would show up as "start ?". The position is printed with six decimals.
            calls.push_back(sample == &sound ? "start " + std::to_string(seconds) : "start ?");
        };
        audio.stopVideoSound = [this] { calls.push_back("stop"); };
        sprite(2, 3, 100, 100);
    }

    int fakeVideo = 0;
    SoundSample sound;
    std::vector<std::string> calls;
};

TEST_F(SpriteVideoTest, RateAndTimeRunTheVideoAndItsSound) {
    set(2, 15, LingoValue::integer(1));
    EXPECT_EQ(calls, std::vector<std::string>{"start 0.000000"});
    EXPECT_EQ(toInteger(get(2, 15)), 1);
    // 1000 ms are 60 ticks, so at rate 1 the time moves from 0 to 60.
    advanceEngineClock(1000);
    EXPECT_EQ(toInteger(get(2, 16)), 60);
    // After 6000 ms the clock stands at 360 ticks, three times the length of the video.
    advanceEngineClock(5000);
    EXPECT_EQ(toInteger(get(2, 16)), 120);  // kept to the video's length

    set(2, 16, LingoValue::integer(30));  // the rate stays 1
    // A new time while the video runs restarts the sound at the matching place: 30 ticks are 0.5
    // seconds.
    EXPECT_EQ(calls.back(), "start 0.500000");
    EXPECT_EQ(toInteger(get(2, 16)), 30);
    set(2, 15, LingoValue::integer(0));
    EXPECT_EQ(calls.back(), "stop");
    // At rate 0 the time stands still however far the clock moves.
    advanceEngineClock(2000);
    EXPECT_EQ(toInteger(get(2, 16)), 30);

    set(2, 16, LingoValue::integer(-40));
    EXPECT_EQ(toInteger(get(2, 16)), 0);
}

TEST_F(SpriteVideoTest, AVideoWithoutAFileHasNoLengthAndNoSound) {
    // Replaced before the rate is written, because that write is what starts the video.
    engineServices().video.openVideoFile = [](const std::string&) { return std::shared_ptr<VideoFile>(); };
    set(2, 15, LingoValue::integer(1));
    // With no sample to start, the command silences the video sound instead. The time then stays
    // at 0, the longest a video without length can reach.
    EXPECT_EQ(calls, std::vector<std::string>{"stop"});
    advanceEngineClock(1000);
    EXPECT_EQ(toInteger(get(2, 16)), 0);
}

TEST_F(SpriteVideoTest, ChangingTheMemberStopsAPlayingVideo) {
    set(2, 15, LingoValue::integer(1));
    set(2, 16, LingoValue::integer(40));
    // Drops the calls made by starting and seeking, so that only those caused by changing the
    // member are counted.
    calls.clear();
    set(2, 37, LingoValue::memberRef(1, 3));  // the same member: nothing changes
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(channel(2).movieRate, 1);
    set(2, 35, LingoValue::integer(4));
    // Leaving a playing video stops its sound once and sets rate and time back to 0, so the next
    // member does not inherit them.
    EXPECT_EQ(calls, std::vector<std::string>{"stop"});
    EXPECT_EQ((std::array{channel(2).movieRate, channel(2).movieTime}), (std::array{0, 0}));
    set(2, 35, LingoValue::integer(3));  // a stopped video changes without a sound call
    EXPECT_EQ(calls.size(), 1u);
}

// The video's sound goes with its sprite: when the frame entered shows another member in the
// channel, stops the video, or belongs to another movie.
TEST_F(SpriteVideoTest, TheSoundStopsWhenItsSpriteGoes) {
    struct Case {
        const char* change;
        // A plain function pointer, so the changes in the table cannot capture anything and work
        // through the context they are given.
        void (*apply)(MovieContext& context);
        bool stops;
    };
    const Case cases[] = {
        {"nothing", [](MovieContext&) {}, false},
        {"another channel empties", [](MovieContext& context) { context.channels[5].member = 0; }, false},
        {"the channel empties", [](MovieContext& context) { context.channels[2].member = 0; }, true},
        {"another member", [](MovieContext& context) { context.channels[2].member = 4; }, true},
        {"the video stops", [](MovieContext& context) { context.channels[2].movieRate = 0; }, true},
        {"another movie", [](MovieContext& context) { context.movie = nullptr; }, true},
    };
    for (const Case& c : cases) {
        MovieContext& context = currentContext();
        // Kept because one case sets the movie to null; it is put back before the next row needs
        // it.
        Movie* movie = context.movie;
        // Earlier rows may have emptied or changed channel 2, so each row places the video again
        // and starts it, which ties the sound to this sprite.
        sprite(2, 3, 100, 100);
        set(2, 15, LingoValue::integer(1));
        // The start belongs to the preparation and is not part of what the row checks.
        calls.clear();
        c.apply(context);
        stopVideoSoundWithoutItsSprite(context);
        EXPECT_EQ(calls, c.stops ? std::vector<std::string>{"stop"} : std::vector<std::string>{}) << c.change;
        context.movie = movie;
        calls.clear();
        stopVideoSoundWithoutItsSprite(context);  // once stopped, nothing owns the sound
        if (c.stops) {
            EXPECT_TRUE(calls.empty()) << c.change;
        }
    }
}

// Both tests go through one hook whose last argument chooses containment, where the first sprite
// must lie inside the second, over intersection.
TEST_F(SpritePropertiesTest, IntersectionAndContainmentOfSpriteRectangles) {
    movies.shape(1, 1);
    // A shape has its location at the top left and takes the stored size, so the wanted rectangle
    // can be written straight into the channel.
    auto place = [&](int32_t number, std::array<int32_t, 4> r) {
        SpriteChannel& s = sprite(number, 1, r[0], r[1]);
        s.width = r[2] - r[0];
        s.height = r[3] - r[1];
    };
    place(1, {0, 0, 100, 100});
    place(2, {50, 50, 150, 150});
    place(3, {10, 10, 20, 20});
    place(4, {100, 0, 200, 100});  // touches sprite 1 at its right edge
    struct Case {
        int32_t a, b;
        bool within;
        bool expected;
    };
    // Sprites 1 and 4 share only the line at 100, which is not an overlap. Containment includes
    // equal edges, so a sprite lies within itself, and it depends on the order: 3 is within 1 but
    // not the reverse. Channel 49 has an empty rectangle and meets nothing.
    const Case cases[] = {
        {1, 2, false, true}, {2, 1, false, true}, {1, 4, false, false},
        {3, 1, false, true}, {3, 1, true, true},  {1, 3, true, false},
        {2, 1, true, false}, {1, 1, true, true},  {1, 49, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engineHooks().spriteIntersects(c.a, c.b, c.within), c.expected)
            << c.a << (c.within ? " within " : " intersects ") << c.b;
}

}  // namespace
}  // namespace tovrank::rendertest
