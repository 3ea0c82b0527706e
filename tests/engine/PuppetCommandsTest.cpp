/*
 * Checks the puppetTransition and puppetPalette commands by the state they leave on the stage: the
 * pending transition request, the puppet palette's library and member number, and the running
 * palette fade. playCommands comes first in each test, as the commands work on the movie it plays.
 * The table tests call a command directly and put known values back before each call, so a command
 * that does nothing cannot pass on what the previous case left. Handlers run by runCommandText
 * cover the same commands from script, and the last test also moves the clock and the player to
 * see who owns the palette from frame to frame.
 */
#include "engine/PuppetCommands.h"

#include <gtest/gtest.h>

#include "engine/EngineCommandTestSupport.h"
#include "engine/PaletteFade.h"
#include "lingo/Literal.h"
#include "lingo/ValueOps.h"

namespace tovrank::playbacktest {
namespace {

class PuppetCommandsTest : public CommandTest {
  protected:
    // Loads the palette of the member "ramp" and returns a reference into that member, so it holds
    // as long as the member keeps its palette. EXPECT is used because gtest's ASSERT cannot stand
    // in a function that returns a value.
    static const PaletteTable& rampPalette() {
        CastLib* castLib = nullptr;
        CastMember* member = findMember(*stage().stageContext.movie, 1, memberNumber("ramp"), &castLib);
        EXPECT_TRUE(member && castLib && loadMemberPalette(*castLib, *member));
        return *member->palette;
    }
};

// Sixty ticks make a second. Multiplying before dividing keeps the fraction of a second: 254 ticks
// give 4233 ms, where dividing first would give 4000. The remainder is cut off.
int32_t ticksToMs(int32_t ticks) {
    return ticks * 1000 / 60;
}

// The second argument counts quarter seconds: 4 gives 1000 ms and 2 gives 500.
TEST_F(PuppetCommandsTest, PuppetTransitionRequests) {
    playCommands();
    struct Case {
        std::vector<LingoValue> arguments;
        TransitionRequest expected;
    };
    // Expected fields are pending, code, duration, chunk size and change area. Left out, the time
    // is 500 ms and the chunk size 4; zero and negative times become 100 ms, and INT32_MAX stays
    // at the limit instead of wrapping. A call without arguments still makes a request, with code
    // 0.
    const Case cases[] = {
        {{integer(12)}, {true, 12, 500, 4, false}},
        {{integer(12), integer(0)}, {true, 12, 100, 4, false}},
        {{integer(12), integer(-3)}, {true, 12, 100, 4, false}},
        {{integer(12), integer(4)}, {true, 12, 1000, 4, false}},
        {{integer(7), integer(2), integer(8)}, {true, 7, 500, 8, false}},
        {{integer(7), integer(2), integer(8), integer(1)}, {true, 7, 500, 8, true}},
        {{integer(7), integer(2), integer(8), integer(0)}, {true, 7, 500, 8, false}},
        {{text("12"), integer(INT32_MAX)}, {true, 12, INT32_MAX, 4, false}},
        {{}, {true, 0, 500, 4, false}},
    };
    for (const Case& c : cases) {
        stage().transition = {false, 99, 1, 1, true};  // a request before is replaced as a whole
        call("puppetTransition", c.arguments);
        const TransitionRequest& request = stage().transition;
        const std::string what = c.arguments.empty() ? "none" : literalText(c.arguments[0]);
        EXPECT_TRUE(request.pending) << what;
        EXPECT_EQ(request.code, c.expected.code) << what;
        EXPECT_EQ(request.duration, c.expected.duration) << what << " " << c.arguments.size();
        EXPECT_EQ(request.chunkSize, c.expected.chunkSize) << what << " " << c.arguments.size();
        EXPECT_EQ(request.changeArea, c.expected.changeArea) << what << " " << c.arguments.size();
    }

    // Cleared so that the request checked next has to come from the script's handler, not from the
    // last case.
    stage().transition = {};
    runCommandText("transitionCommand");
    EXPECT_TRUE(stage().transition.pending);
    EXPECT_EQ(stage().transition.code, 12);
    EXPECT_EQ(stage().transition.duration, 1000);
}

TEST_F(PuppetCommandsTest, PuppetPaletteSpeeds) {
    playCommands();
    struct Case {
        std::vector<LingoValue> arguments;
        int32_t fadeTicks;  // 0: at once
    };
    // Speeds 1 to 58 fade, and a higher speed fades faster: 1 and 2 share the longest fade, 57 and
    // 58 the shortest. No speed, zero, a negative one, 59 and 60 switch at once.
    const Case cases[] = {
        {{text("ramp")}, 0},
        {{text("ramp"), integer(59)}, 0},
        {{text("ramp"), integer(60)}, 0},
        {{text("ramp"), integer(0)}, 0},
        {{text("ramp"), integer(-4)}, 0},
        {{text("ramp"), integer(1)}, 494},
        {{text("ramp"), integer(2)}, 494},
        {{text("ramp"), integer(30)}, 254},
        {{text("ramp"), integer(57)}, 14},
        {{text("ramp"), integer(58), integer(10)}, 14},
        {{LingoValue::memberRef(1, memberNumber("ramp")), integer(3)}, 478},
    };
    for (const Case& c : cases) {
        const std::string what = literalText(c.arguments.size() > 1 ? c.arguments[1] : c.arguments[0]);
        // Starts each case from a palette other than ramp, so both a switch and a fade can be
        // seen.
        setPaletteAtOnce(systemPalette());
        stage().puppetPaletteCastLib = 0;
        stage().framePaletteId = 0;
        stageContext().dirty = false;
        call("puppetPalette", c.arguments);
        EXPECT_EQ(stage().puppetPaletteCastLib, 1) << what;
        EXPECT_EQ(stage().framePaletteId, memberNumber("ramp")) << what;
        EXPECT_TRUE(stageContext().dirty) << what;
        const PaletteFade& fade = stage().paletteFade;
        EXPECT_EQ(fade.active, c.fadeTicks != 0) << what;
        if (c.fadeTicks == 0) {
            EXPECT_EQ(stage().currentPalette, rampPalette()) << what;
        } else {
            // The command merely starts the fade: the clock has not moved, so the old palette is
            // still current and ramp is just the target.
            EXPECT_EQ(fade.duration, ticksToMs(c.fadeTicks)) << what;
            EXPECT_EQ(fade.target, rampPalette()) << what;
            EXPECT_EQ(stage().currentPalette, systemPalette()) << what;
        }
    }
}

TEST_F(PuppetCommandsTest, WhatIsNotAPaletteChangesNothing) {
    playCommands();
    const std::vector<LingoValue> cases[] = {
        {text("low")}, {text("no such member")}, {LingoValue::memberRef(1, 999)}, {integer(-1)}, {}};
    for (const std::vector<LingoValue>& arguments : cases) {
        stage().puppetPaletteCastLib = 0;
        // An arbitrary id that stands out from the 0 beside it, so a write to either field shows.
        stage().framePaletteId = 5;
        stageContext().dirty = false;
        // A copy, not a reference, or the comparison below would hold whatever the command did.
        const PaletteTable before = stage().currentPalette;
        call("puppetPalette", arguments);
        EXPECT_EQ(stage().puppetPaletteCastLib, 0);
        EXPECT_EQ(stage().framePaletteId, 5);
        EXPECT_FALSE(stageContext().dirty);
        EXPECT_EQ(stage().currentPalette, before);
    }
}

TEST_F(PuppetCommandsTest, ThePaletteGoesBackToTheScoreAfterPuppetPaletteZero) {
    playCommands();
    EXPECT_EQ(stage().currentPalette, windowsPalette());
    runCommandText("paletteOn");
    EXPECT_EQ(stage().paletteFade.duration, ticksToMs(254));
    // Moves the clock by the whole fade, 4233 ms, so that the tick after it ends on the full ramp
    // palette.
    advanceEngineClock(uint32_t(ticksToMs(254)));
    playerTick();  // the frame's own palette does not take over while the puppet palette holds
    EXPECT_EQ(stage().currentPalette, rampPalette());
    EXPECT_EQ(stage().framePaletteId, memberNumber("ramp"));

    runCommandText("paletteOff");
    EXPECT_EQ(stage().puppetPaletteCastLib, 0);
    EXPECT_EQ(stage().currentPalette, rampPalette());  // nothing changes until the next frame
    // With the puppet library back at 0, this tick lets the score's palette take over again, both
    // its id and its colours.
    playerTick();
    EXPECT_EQ(stage().framePaletteId, windowsPaletteId);
    EXPECT_EQ(stage().currentPalette, windowsPalette());
}

}  // namespace
}  // namespace tovrank::playbacktest
