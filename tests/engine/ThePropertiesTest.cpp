// `the` properties by name, the numbered groups of movie scripts, chunks, sound channels, system
// values and cast counts, and the movie properties, called as the interpreter calls them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineProperties.h"
#include "engine/EngineServices.h"
#include "engine/Navigation.h"
#include "engine/RenderFixture.h"
#include "engine/TheProperties.h"
#include "lingo/Chunks.h"
#include "lingo/LingoLayer.h"
#include "lingo/Runtime.h"
#include "lingo/Symbols.h"
#include "lingo/ValueOps.h"
#include "support/LogCapture.h"

namespace tovrank::rendertest {
namespace {

class ThePropertiesTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        stage().gameFolder = "C:\\Spel";
    }

    static LingoValue the(const char* name) { return getTheProperty(intern(name)); }
    static std::string theText(const char* name) { return literalText(the(name)); }

    static LingoValue byId(int32_t group, int32_t property, std::vector<LingoValue> operands = {}) {
        return getPropertyById(group, property, operands.data(), int(operands.size()));
    }
    static void setById(int32_t group, int32_t property, LingoValue value,
                        std::vector<LingoValue> operands = {}) {
        setPropertyById(group, property, operands.data(), int(operands.size()), std::move(value));
    }
};

// ---- by name ------------------------------------------------------------------------------------

TEST_F(ThePropertiesTest, TicksAreSixtiethsOfTheMillisecondsSinceStartUp) {
    struct Case {
        uint32_t milliseconds;
        int32_t ticks;
    };
    for (const Case c : {Case{0, 0}, Case{500, 30}, Case{516, 30}, Case{517, 31}, Case{60000, 3600}}) {
        stage().clockBase = session().simulatedClock - c.milliseconds;
        EXPECT_EQ(toInteger(the("ticks")), c.ticks) << c.milliseconds;
        stage().clockBase = session().simulatedClock - c.milliseconds;
        EXPECT_EQ(toInteger(the("milliseconds")), int32_t(c.milliseconds));
    }
}

TEST_F(ThePropertiesTest, FixedAndStateValuesByNameInAnyLetterCase) {
    StageState& state = stage();
    state.clickOn = 7;
    state.keyCode = 36;
    state.lastKey = 'q';
    state.lastClickH = 12;
    state.lastClickV = 34;
    state.doubleClick = true;
    state.stageContext.frame = 3;
    struct Case {
        const char* name;
        const char* literal;
    };
    const Case cases[] = {
        {"platform", "\"Windows,32\""},
        {"PLATFORM", "\"Windows,32\""},
        {"machineType", "256"},
        {"maxInteger", "2147483647"},
        {"colorDepth", "8"},
        {"stageLeft", "0"},
        {"stageTop", "0"},
        {"stageRight", "640"},
        {"stageBottom", "480"},
        {"paramCount", "0"},
        {"pathName", "\"C:\\Spel\\\""},
        {"moviePath", "\"C:\\Spel\\\""},
        {"movieName", "\"memory\""},
        {"movie", "\"memory\""},
        {"lastFrame", "0"},
        {"frame", "3"},
        {"clickOn", "7"},
        {"keyCode", "36"},
        {"key", "\"q\""},
        {"clickLoc", "point(12, 34)"},
        {"doubleClick", "1"},
        {"itemDelimiter", "\",\""},
        {"mouseUp", "1"},
        {"mouseDown", "0"},
        {"stillDown", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(theText(c.name), c.literal) << c.name;
}

TEST_F(ThePropertiesTest, MouseButtonPollsStepTheWaitLoopAndFollowTheButton) {
    int steps = 0;
    engineServices().presentation.waitLoopStep = [&] {
        ++steps;
        stage().mouseDown = true;  // the step delivered a press
    };
    EXPECT_EQ(toInteger(the("mouseUp")), 1);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(toInteger(the("stillDown")), 1);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(toInteger(the("mouseDown")), 1);
    EXPECT_EQ(toInteger(the("mouseUp")), 0);
    EXPECT_EQ(steps, 2);
}

// A script that reads input or the clock waits for the player or for time, and may loop on it for
// ever; other reads are work that counts towards the bound for a loop without end.
TEST_F(ThePropertiesTest, InputAndClockPollsRestartTheRunawayCount) {
    struct Case {
        const char* name;
        bool poll;
    };
    const Case byName[] = {
        {"mouseDown", true}, {"stillDown", true},  {"mouseUp", true},      {"mouseH", true},
        {"mouseV", true},    {"clickLoc", true},   {"clickOn", true},      {"doubleClick", true},
        {"rollOver", true},  {"mouseCast", true},  {"mouseMember", true},  {"key", true},
        {"keyCode", true},   {"ticks", true},      {"milliseconds", true}, {"frame", false},
        {"platform", false}, {"movieName", false}, {"result", false},
    };
    for (const Case& c : byName) {
        lingoRuntime().runawayWork = 7;
        the(c.name);
        EXPECT_EQ(lingoRuntime().runawayWork, c.poll ? 0 : 7) << c.name;
    }
    struct SystemCase {
        int32_t number;
        bool poll;
    };
    const SystemCase byNumber[] = {{13, true}, {14, true}, {16, true}, {34, true}, {6, false}, {26, false}};
    for (const SystemCase& c : byNumber) {
        lingoRuntime().runawayWork = 7;
        byId(7, c.number);
        EXPECT_EQ(lingoRuntime().runawayWork, c.poll ? 0 : 7) << c.number;
    }
}

TEST_F(ThePropertiesTest, MouseCoordinatesAreThoseOfTheCurrentContext) {
    MovieWindow& window = findOrCreateWindow("popup");
    window.left = 100;
    window.top = 50;
    window.right = 420;
    window.bottom = 290;
    window.context = std::make_unique<MovieContext>();
    stage().mouseH = 300;
    stage().mouseV = 200;
    int steps = 0;
    engineServices().presentation.waitLoopStep = [&] { ++steps; };

    EXPECT_EQ(toInteger(the("mouseH")), 300);
    EXPECT_EQ(toInteger(the("mouseV")), 200);
    {
        ScopedCurrentContext inWindow(*window.context);
        EXPECT_EQ(toInteger(the("mouseH")), 200);
        EXPECT_EQ(toInteger(the("mouseV")), 150);
    }
    EXPECT_EQ(steps, 2);  // mouseH steps the wait loop, mouseV does not
}

TEST_F(ThePropertiesTest, MouseMemberAndRollOverNameTheHighestSpriteUnderThePointer) {
    movies.movie.castLibs.push_back(std::make_unique<CastLib>());
    movies.movie.castLibs[1]->members.resize(8);
    movies.solidBitmap(5, 100, 100, 20);
    movies.solidBitmap(6, 100, 100, 30, 2);
    stage().mouseH = 50;
    stage().mouseV = 50;
    EXPECT_EQ(toInteger(the("mouseMember")), -1);
    EXPECT_EQ(toInteger(the("rollOver")), 0);

    sprite(3, 5, 0, 0);
    sprite(7, 6, 40, 40).castLib = 2;
    EXPECT_EQ(toInteger(the("mouseMember")), 6);  // without its cast library
    EXPECT_EQ(toInteger(the("mouseCast")), 6);
    EXPECT_EQ(toInteger(the("rollOver")), 7);

    stage().mouseH = 20;  // left of sprite 7
    EXPECT_EQ(toInteger(the("rollOver")), 3);
    EXPECT_EQ(toInteger(the("mouseMember")), 5);
}

TEST_F(ThePropertiesTest, TheResultIsACopyOfTheLastResult) {
    lingoRuntime().lastResult = LingoValue::string("klaar");
    EXPECT_EQ(theText("result"), "\"klaar\"");
}

TEST_F(ThePropertiesTest, AnUnknownNameIsLoggedAndReadsVoid) {
    LogCapture log;
    EXPECT_TRUE(the("fooBar").isVoid());
    EXPECT_EQ(log.text(), "[lingo] the fooBar: onbekend\n");
}

// ---- group 0: event scripts and last chunks -----------------------------------------------------

TEST_F(ThePropertiesTest, EventScriptsOfTheCurrentMovieAreReadAndReplaced) {
    const LingoValue MovieContext::*slots[] = {&MovieContext::mouseDownScript, &MovieContext::mouseUpScript,
                                               &MovieContext::keyDownScript, &MovieContext::keyUpScript};
    for (int32_t number = 1; number <= 4; ++number) {
        EXPECT_TRUE(byId(0, number).isVoid());
        setById(0, number, LingoValue::string("script" + std::to_string(number)));
        EXPECT_EQ(plainText(stage().stageContext.*slots[number - 1]), "script" + std::to_string(number));
        EXPECT_EQ(plainText(byId(0, number)), "script" + std::to_string(number));
    }
}

TEST_F(ThePropertiesTest, TheFloatPrecisionSetsTheDecimalsOfFloatsAsText) {
    EXPECT_EQ(literalText(byId(0, 0)), "4");
    EXPECT_EQ(theText("floatPrecision"), "4");
    struct Case {
        int32_t precision;
        int32_t stored;
        const char* text;
    };
    const Case cases[] = {
        {4, 4, "3.1416"},      {2, 2, "3.14"},  {0, 0, "3"},
        {-3, -3, "3.142"},     {-1, -1, "3.1"}, {20, 15, "3.141590000000000"},
        {-20, -15, "3.14159"},
    };
    for (const Case& c : cases) {
        setById(0, 0, LingoValue::integer(c.precision));
        EXPECT_EQ(literalText(byId(0, 0)), std::to_string(c.stored)) << c.precision;
        EXPECT_EQ(plainText(LingoValue::fromFloat(3.14159)), c.text) << c.precision;
    }
    setById(0, 0, LingoValue::integer(-4));
    EXPECT_EQ(plainText(LingoValue::fromFloat(2.0)), "2");
    resetLingoLayer();
    EXPECT_EQ(plainText(LingoValue::fromFloat(2.0)), "2.0000");
}

TEST_F(ThePropertiesTest, ThePauseStateFollowsPauseAndContinue) {
    EXPECT_EQ(theText("pauseState"), "0");
    stage().stageContext.paused = true;
    EXPECT_EQ(theText("pauseState"), "1");
    stage().stageContext.paused = false;
    EXPECT_EQ(theText("pauseState"), "0");
}

TEST_F(ThePropertiesTest, LastChunksOfTheOperand) {
    struct Case {
        int32_t number;
        const char* text;
        const char* last;
    };
    const Case cases[] = {
        {12, "abc", "c"},   {13, "een twee  ", "twee"}, {14, "a,b,", ""},
        {14, "a,b,c", "c"}, {15, "x\ry\r", "y"},        {16, "a b", ""},
        {12, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(literalText(byId(0, c.number, {LingoValue::string(c.text)})),
                  literalText(LingoValue::string(c.last)))
            << c.number << " " << c.text;
    EXPECT_TRUE(byId(0, 5).isVoid());
    EXPECT_TRUE(byId(0, 13).isVoid());  // no operand
    setById(0, 13, LingoValue::string("x"), {LingoValue::string("a b")});
}

// ---- group 1: chunk counts ----------------------------------------------------------------------

TEST_F(ThePropertiesTest, ChunkCountsOfTheOperandsText) {
    struct Case {
        int32_t number;
        LingoValue operand;
        int32_t count;
    };
    const Case cases[] = {
        {1, LingoValue::string("abcd"), 4},   {2, LingoValue::string(" een\ttwee  drie "), 3},
        {3, LingoValue::string("a,b,,c"), 4}, {3, LingoValue::string(""), 0},
        {4, LingoValue::string("a\rb\r"), 2}, {1, LingoValue::integer(1234), 4},
        {5, LingoValue::string("abc"), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toInteger(byId(1, c.number, {c.operand})), c.count) << c.number << plainText(c.operand);
    chunkSettings().itemDelimiter = ';';
    EXPECT_EQ(toInteger(byId(1, 3, {LingoValue::string("a;b,c")})), 2);
}

// ---- group 4: sound channel volumes -------------------------------------------------------------

TEST_F(ThePropertiesTest, TheVolumeOfASoundChannelGoesToTheAudioService) {
    std::vector<std::pair<int32_t, int32_t>> volumes;
    engineServices().audio.setChannelVolume = [&](int32_t channel, int32_t volume) {
        volumes.emplace_back(channel, volume);
    };
    engineServices().audio.getChannelVolume = [](int32_t channel) { return channel * 10; };

    EXPECT_EQ(toInteger(byId(4, 1, {LingoValue::integer(3)})), 30);
    EXPECT_EQ(toInteger(byId(4, 1, {LingoValue::string("2")})), 20);
    EXPECT_EQ(toInteger(byId(4, 2, {LingoValue::integer(3)})), 255);
    EXPECT_EQ(toInteger(byId(4, 1)), 255);

    setById(4, 1, LingoValue::string("128"), {LingoValue::integer(3)});
    setById(4, 2, LingoValue::integer(5), {LingoValue::integer(3)});
    EXPECT_EQ(volumes, (std::vector<std::pair<int32_t, int32_t>>{{3, 128}}));
}

// ---- group 7: system values ---------------------------------------------------------------------

TEST_F(ThePropertiesTest, SystemValuesByNumber) {
    StageState& state = stage();
    state.lastKey = 'z';
    state.keyCode = 6;
    state.soundLevel = 5;
    state.stageColor = 44;
    state.exitLock = 3;
    state.lastClickTime = session().simulatedClock - 1000;
    state.timerStart = session().simulatedClock - 2000;
    struct Case {
        int32_t number;
        const char* literal;
    };
    const Case cases[] = {{6, "8"},  {8, "3"},   {13, "\"z\""}, {14, "60"}, {16, "6"}, {25, "1"},
                          {26, "5"}, {27, "44"}, {34, "120"},   {36, "1"},  {1, "0"},  {99, "0"}};
    for (const Case& c : cases) {
        // The clock moves by one on every read; the ticks above stay whole.
        EXPECT_EQ(literalText(byId(7, c.number)), c.literal) << c.number;
    }
    // The same by name, as the older layout's compiler reads it.
    state.lastClickTime = session().simulatedClock - 1000;
    EXPECT_EQ(literalText(the("lastClick")), "60");
}

TEST_F(ThePropertiesTest, SystemValueWritesStoreOnlyWhereTheyMayAndTheSoundLevelReachesTheMixer) {
    std::vector<int32_t> levels;
    engineServices().audio.setSoundLevel = [&](int32_t level) { levels.push_back(level); };
    setById(7, 26, LingoValue::integer(9));
    EXPECT_EQ(toInteger(byId(7, 26)), 9);  // Lingo reads what it wrote; the mixer clamps
    EXPECT_EQ(levels, std::vector<int32_t>{9});

    setById(7, 8, LingoValue::string("12"));
    EXPECT_EQ(toInteger(byId(7, 8)), 12);
    setById(7, 27, LingoValue::integer(17));
    EXPECT_EQ(stage().stageColor, 17u);

    setById(7, 6, LingoValue::integer(32));
    setById(7, 16, LingoValue::integer(1));
    EXPECT_EQ(toInteger(byId(7, 6)), 8);
    EXPECT_EQ(toInteger(byId(7, 16)), 0);
}

// ---- group 8: cast counts -----------------------------------------------------------------------

TEST_F(ThePropertiesTest, CastCountsOfTheCurrentMovie) {
    auto second = std::make_unique<CastLib>();
    second->name = "Second";
    second->firstMember = 10;
    second->members.resize(5);
    movies.movie.castLibs.push_back(std::move(second));
    struct Case {
        int32_t number;
        std::vector<LingoValue> operands;
        int32_t value;
    };
    const Case cases[] = {
        {2, {}, 64},
        {2, {LingoValue::integer(0)}, 64},
        {2, {LingoValue::integer(2)}, 14},
        {2, {LingoValue::string("second")}, 14},
        {2, {LingoValue::castLib(2)}, 14},
        {2, {LingoValue::integer(5)}, 0},
        {2, {LingoValue::string("Nergens")}, 0},
        {4, {}, 2},
        {3, {}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toInteger(byId(8, c.number, c.operands)), c.value) << c.number;

    stage().stageContext.movie = nullptr;
    EXPECT_EQ(toInteger(byId(8, 4)), 0);
    EXPECT_EQ(toInteger(byId(8, 2)), 0);
}

TEST_F(ThePropertiesTest, GroupsWithoutPropertiesReadVoidAndIgnoreWrites) {
    for (int32_t group : {2, 3, 5, 12, 14, 99}) {
        EXPECT_TRUE(byId(group, 1, {LingoValue::integer(1)}).isVoid()) << group;
        setById(group, 1, LingoValue::integer(1), {LingoValue::integer(1)});
    }
}

// ---- movie properties ---------------------------------------------------------------------------

TEST_F(ThePropertiesTest, TheActorListIsAlwaysReadAsAList) {
    const int32_t actorList = intern("actorList");
    const LingoValue first = getMovieProperty(actorList);
    ASSERT_EQ(first.kind(), ValueKind::List);
    EXPECT_EQ(first.listSize(), 0u);
    EXPECT_EQ(getMovieProperty(intern("ACTORLIST")).blockIdentity(), first.blockIdentity());

    setMovieProperty(actorList, LingoValue::integer(5));
    EXPECT_EQ(stage().actorList.kind(), ValueKind::Integer);  // kept as written until it is read
    const LingoValue replaced = getMovieProperty(actorList);
    ASSERT_EQ(replaced.kind(), ValueKind::List);
    EXPECT_EQ(replaced.listSize(), 0u);

    LingoValue actors = LingoValue::newList(ValueKind::List);
    actors.append(LingoValue::integer(1));
    setMovieProperty(actorList, actors);
    EXPECT_EQ(getMovieProperty(actorList).blockIdentity(), actors.blockIdentity());
}

TEST_F(ThePropertiesTest, TheItemDelimiterIsTheFirstCharacterWrittenOrAComma) {
    const int32_t itemDelimiter = intern("itemDelimiter");
    setMovieProperty(itemDelimiter, LingoValue::string(";x"));
    EXPECT_EQ(chunkSettings().itemDelimiter, ';');
    EXPECT_EQ(literalText(getMovieProperty(itemDelimiter)), "\";\"");
    EXPECT_EQ(theText("itemDelimiter"), "\";\"");
    setMovieProperty(itemDelimiter, LingoValue::string(""));
    EXPECT_EQ(chunkSettings().itemDelimiter, ',');
    setMovieProperty(itemDelimiter, LingoValue::integer(7));
    EXPECT_EQ(chunkSettings().itemDelimiter, '7');
}

TEST_F(ThePropertiesTest, TheStageFramePaletteSearchPathAndOtherNames) {
    const LingoValue stageValue = getMovieProperty(intern("stage"));
    EXPECT_EQ(stageValue.kind(), ValueKind::Window);
    EXPECT_EQ(stageValue.movieWindow(), nullptr);

    stage().framePaletteId = 12;
    EXPECT_EQ(toInteger(getMovieProperty(intern("framePalette"))), 12);
    setMovieProperty(intern("framePalette"), LingoValue::integer(3));
    EXPECT_EQ(stage().framePaletteId, 12);

    const LingoValue searchPath = getMovieProperty(intern("searchPath"));
    EXPECT_EQ(searchPath.kind(), ValueKind::List);
    EXPECT_EQ(searchPath.listSize(), 0u);

    EXPECT_EQ(literalText(getMovieProperty(intern("platform"))), "\"Windows,32\"");
    setMovieProperty(intern("platform"), LingoValue::string("Mac"));
    EXPECT_EQ(literalText(getMovieProperty(intern("platform"))), "\"Windows,32\"");

    LogCapture log;
    EXPECT_TRUE(getMovieProperty(intern("nietBekend")).isVoid());
    EXPECT_EQ(log.text(), "[lingo] the nietBekend: onbekend\n");
}

}  // namespace
}  // namespace tovrank::rendertest
