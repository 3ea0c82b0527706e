// Compiled Lingo reading and writing every property group: the movies of
// tests/engine/fixtures/property_movies.py, in both record layouts, keep what their scripts read in
// the global property list gKept.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/PlaybackFixture.h"
#include "engine/RenderFixture.h"
#include "engine/SpriteGeometry.h"
#include "lingo/Chunks.h"
#include "lingo/Objects.h"
#include "lingo/Symbols.h"
#include "lingo/ValueOps.h"
#include "support/LogCapture.h"

namespace tovrank::playbacktest {
namespace {

// One expectation on gKept: `key` is the symbol's name and `literal` the literalText form of its
// value, so a Lingo string carries its own quotes ("\"c\"") and void reads "<Void>". Both are
// borrowed pointers and must outlive the expectKept call.
struct KeptCase {
    const char* key;
    const char* literal;
};

// The parameter is the suffix of the movie's name and picks the record layout. Each test starts
// that movie afresh, runs one of its handlers and compares what the handler left in gKept, in the
// stage buffer or in the audio recordings below.
class PropertyMoviesTest : public PlaybackTest, public ::testing::WithParamInterface<const char*> {
  protected:
    // The audio callbacks go in after initEngine and before startPlayback, so sound calls land in
    // this fixture from the movie's first frame. The closing ASSERT stops the test body from
    // running when the movie did not start, as gtest skips the body after a fatal failure in
    // SetUp.
    void SetUp() override {
        PlaybackTest::SetUp();
        setFontOpener(rendertest::openFixedWidthFont);
        session().headlessMode = true;
        initEngine(generatedFixturePath("properties"));
        AudioService& audio = engineServices().audio;
        audio.setChannelVolume = [this](int32_t channel, int32_t volume) { volumes[channel] = volume; };
        // A channel without a recorded volume reads 255, so a 128 read back must come from an
        // earlier write.
        audio.getChannelVolume = [this](int32_t channel) {
            return volumes.count(channel) ? volumes[channel] : 255;
        };
        audio.setSoundLevel = [this](int32_t level) { soundLevels.push_back(level); };
        startPlayback(std::string("props_") + GetParam());
        ASSERT_NE(stageContext().movie, nullptr);
    }

    // Calls the handler without arguments. An abort is reported but does not end the test, so the
    // checks after it still show how far the script came.
    static void run(const char* handler) {
        callByName(intern(handler), nullptr, 0);
        EXPECT_FALSE(abortRequested()) << handler;
    }

    // The literal form of what the scripts kept under `key`; "missing" when they kept nothing.
    static std::string kept(const char* key) {
        // The list is read as a flat row of key, value, key, value: even positions are keys, and
        // the first match wins. A missing global ends the loop before its first step, and a key
        // left without a value is passed over. "missing" differs from "<Void>", which means the
        // script did keep something and it was void.
        const LingoValue* list = findGlobal(intern("gKept"));
        const int32_t symbol = intern(key);
        for (size_t i = 0; list && i + 1 < list->listSize(); i += 2)
            if (list->item(i).kind() == ValueKind::Symbol && list->item(i).rawInteger() == symbol)
                return literalText(list->item(i + 1));
        return "missing";
    }

    // EXPECT rather than ASSERT, so one run reports each key that differs.
    static void expectKept(std::initializer_list<KeptCase> cases) {
        for (const KeptCase& c : cases)
            EXPECT_EQ(kept(c.key), c.literal) << c.key;
    }

    // Stage pixels of a palette index in a rectangle of the composed stage.
    static int countPixels(const uint32_t* pixels, Rect area, uint32_t color) {
        // The right and bottom edges are exclusive and nothing is clipped here: the rectangle must
        // lie within the stage.
        int count = 0;
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x)
                count += pixels[size_t(y) * stageWidth + size_t(x)] == color;
        return count;
    }
    // Reads the buffer as the last composition left it, so composeStage has to run after the
    // handler and before the first call.
    static uint32_t pixel(int32_t x, int32_t y) {
        return stage().stageBuffer[size_t(y) * stageWidth + size_t(x)];
    }

    std::map<int32_t, int32_t> volumes;
    std::vector<int32_t> soundLevels;
};

// castNum packs library and member in one number: (library - 1) * 65536 + member, so member 1 of
// library 2 is 65537.
TEST_P(PropertyMoviesTest, SpritePropertiesMoveStretchAndSwapMembers) {
    run("spriteProperties");
    expectKept({
        {"castNum", "65537"},
        {"castLibNum", "2"},
        {"memberNum", "1"},
        {"memberOfSprite", "(member 1 of castLib 2)"},
        {"loc", "point(200, 300)"},
        {"movedRect", "rect(200, 300, 220, 320)"},
        {"shapeRect", "rect(10, 10, 110, 60)"},
        {"bitmapRect", "rect(10, 35, 110, 85)"},  // registered at its centre: the offset scales
        {"stretch", "1"},
        {"widthRead", "50"},
        {"rightRead", "50"},
        {"noSprite", "<Void>"},
        {"ink", "36"},
        {"visible", "0"},
        {"castNumWritten", "(member 1 of castLib 2)"},
    });
    // The pixels below confirm that the properties reach the drawing too. (60, 70) lies inside the
    // bitmap's rows 35 to 84 and (60, 90) just under them, where the stage colour has to show.
    composeStage();
    const auto& palette = stage().argbPalette;
    EXPECT_EQ(pixel(205, 305), palette[40]);  // "other" of the second cast library, moved
    EXPECT_EQ(pixel(60, 70), palette[30]);    // the centred bitmap in its new rectangle
    EXPECT_EQ(pixel(60, 90), palette[stage().stageColor]);
    EXPECT_EQ(pixel(75, 5), palette[stage().stageColor]);  // the picture is 50 wide now
    EXPECT_EQ(pixel(45, 5), palette[20]);
}

// Numbers follow the same packing: member 7 of library 3 is 2 * 65536 + 7 = 131079. An empty slot
// and a missing member are told apart, as #empty and 0.
TEST_P(PropertyMoviesTest, MemberPropertiesByNumberNameAndCastLibrary) {
    run("memberProperties");
    expectKept({
        {"name1", "\"picture\""},
        {"number7", "7"},
        {"number7of3", "131079"},
        {"numberByName", "65537"},
        {"typeField", "#field"},
        {"typeEmptySlot", "#empty"},
        {"typeMissing", "0"},
        {"fieldText", "\"Hallo\""},
        {"fieldValue", "\"Hallo\""},
        {"secondField", "\"Tweede\""},
        {"textSize", "12"},
        {"duration", "60"},
        {"castMembers2", GetParam() == std::string("older") ? "12" : "2"},  // older: the first cast
        {"castLibs", "3"},
        {"widthByName", "100"},
        {"regPoint", "point(50, 50)"},
        {"heightByNumber", "50"},
    });
}

TEST_P(PropertyMoviesTest, WritingAFieldShowsTheNewTextInTheNextComposition) {
    // Taken before the write and used for both counts, so the longer text has to be drawn within
    // the same rectangle.
    const Rect field = spriteRect(stageContext(), 3);
    constexpr uint32_t ink = 0xFF000000;  // the field's black text
    const int before = countPixels(composeStage(), field, ink);
    run("fieldWrite");
    expectKept({{"newText", "\"Nieuw en langer\""}, {"newName", "\"knopje\""}});
    // Looked up after the handler ran, to see what the writes left in the member's text cache. The
    // ASSERTs guard the dereferences that follow.
    CastMember* label = findMember(*stageContext().movie, 1, 3);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->textCache, nullptr);
    EXPECT_EQ(label->textCache->alignment, 1);
    EXPECT_EQ(label->textCache->fontStyle, 1);
    EXPECT_EQ(label->textCache->fontSize, 18);
    // Checked before the second composition, to see the flag as the handler left it.
    EXPECT_TRUE(stageContext().dirty);

    const int after = countPixels(composeStage(), field, ink);
    // Each drawn character of the fixed-width test font is a block of 4 x 6 pixels.
    EXPECT_EQ(before, 5 * 24);
    // "Nieuw en langer" has 15 characters, two of them spaces that the font leaves blank: 13 * 24
    // = 312 pixels.
    EXPECT_EQ(after, 13 * 24);
}

TEST_P(PropertyMoviesTest, SystemMovieAndChunkProperties) {
    // Capturing starts before the handler, since the message about the unknown property is written
    // while it runs.
    LogCapture log;
    run("theProperties");
    // A named string, because the table below holds its c_str(); a temporary would be gone before
    // expectKept reads it.
    const std::string movieName = literalText(LingoValue::string(std::string("props_") + GetParam()));
    expectKept({
        {"words", "3"},
        {"lastItem", "\"c\""},
        {"lastWord", "\"twee\""},
        {"itemsSemicolon", "3"},
        {"delimiter", "\",\""},
        {"soundLevel", "9"},
        {"volume", "128"},
        {"colorDepth", "8"},
        {"platform", "\"Windows,32\""},
        {"maxInteger", "2147483647"},
        {"stageRight", "640"},
        {"lastFrame", "1"},
        {"movieName", movieName.c_str()},
        {"actorList", "[]"},
        {"stageIlk", "#window"},
        {"mouseDownScript", "\"nothing\""},
        {"exitLock", "1"},
        {"stageColor", "33"},
        {"unknown", "<Void>"},
    });
    // Braces make this a list holding the one value 9, not nine zeros: the level was set exactly
    // once.
    EXPECT_EQ(soundLevels, std::vector<int32_t>{9});
    // Comparing the whole map also proves that no channel but 2 was given a volume.
    EXPECT_EQ(volumes, (std::map<int32_t, int32_t>{{2, 128}}));
    // Reading an unknown property yields void and a log line; the handler carries on.
    EXPECT_NE(log.text().find("[lingo] the fooBar: onbekend\n"), std::string::npos) << log.text();
}

// The window's rectangle keeps its size when it moves: from 320 x 240 at the origin to (100, 50),
// which puts its right and bottom at 420 and 290.
TEST_P(PropertyMoviesTest, PropertiesOfValuesInstancesAndWindows) {
    run("objectProperties");
    expectKept({
        {"pointX", "3"},
        {"pointWidth", "<Void>"},
        {"rectHeight", "60"},
        {"rectWritten", "rect(10, 20, 70, 80)"},
        {"propList", "[#a: 3, #b: 2]"},
        {"missingPair", "<Void>"},
        {"emptyWindowRect", "rect(0, 0, 320, 240)"},  // the stage size of the movie it will show
        {"windowRect", "rect(100, 50, 420, 290)"},
        {"windowName", "\"popup\""},
        {"instanceProperty", "42"},
        {"instanceAdded", "7"},
        {"instanceMissing", "<Void>"},
    });
}

// The values complete the names "props_newer" and "props_older", and "older" is also compared in
// the member test; a renamed value has to change there and in the fixture as well.
INSTANTIATE_TEST_SUITE_P(Layouts, PropertyMoviesTest, ::testing::Values("newer", "older"));

}  // namespace
}  // namespace tovrank::playbacktest
