// The mapping of controller input to pointer motion, clicks and keys, as tables over time steps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pad/PadMapping.h"

namespace tovrank {
namespace {

// Positive y points down, as on the screen.
PadState stick(float x, float y = 0) {
    PadState pad;
    pad.leftX = x;
    pad.leftY = y;
    return pad;
}

PadState buttons(uint32_t bits) {
    PadState pad;
    pad.buttons = bits;
    return pad;
}

// Runs polls `intervalMs` apart from the pointer at (x, y), following the pointer as the window
// layer would; gives the final pointer.
struct PointerRun {
    // Carries the exact position, the time of the last poll and the held buttons from one poll to
    // the next, so a run must keep using the same one.
    PadPointerState state;
    // The pointer in whole pixels. A test may change it between polls to play the part of the
    // mouse.
    int32_t x = 320, y = 240;
    uint32_t nowMs = 1000;

    PadPointerStep poll(const PadState& pad, uint32_t afterMs, bool foreground = true) {
        nowMs += afterMs;
        float seconds = 0;
        // A poll that is not due gives an empty step and leaves the buttons unexamined. The clock
        // has moved on all the same, so the skipped time counts towards the next poll.
        if (!padPollDue(state, nowMs, seconds)) return {};
        PadPointerStep step = stepPadPointer(state, pad, foreground, seconds, x, y);
        if (step.moved) {
            x = step.x;
            y = step.y;
        }
        return step;
    }
};

TEST(PadMapping, StickCurve) {
    struct Case {
        float in, out;
    };
    // Beyond the dead zone of 0.18 the rest is scaled and squared with the sign kept: (0.59 -
    // 0.18) / 0.82 = 0.5, and 0.5 squared is 0.25.
    const Case cases[] = {{0, 0},         {0.1f, 0},        {0.179f, 0}, {0.18f, 0},
                          {0.59f, 0.25f}, {-0.59f, -0.25f}, {1, 1},      {-1, -1}};
    for (const Case& c : cases)
        EXPECT_NEAR(padStickCurve(c.in), c.out, 1e-5) << c.in;
}

TEST(PadMapping, PointerSpeeds) {
    struct Case {
        const char* name;
        PadState pad;
        float pixelsPerSecondX, pixelsPerSecondY;
    };
    // Full deflection is 560 pixels a second, and 0.59 gives a quarter of it, 140. The d-pad moves
    // at 0.18 of full speed, 100.8, on each axis, without slowing down on a diagonal.
    const Case cases[] = {
        {"stick fully right", stick(1), 560, 0},
        {"stick at the dead zone", stick(0.18f), 0, 0},
        {"stick at 0.59", stick(0.59f), 140, 0},
        {"stick up", stick(0, -1), 0, -560},
        {"d-pad right", buttons(PadRight), 100.8f, 0},
        {"d-pad up-left", buttons(PadUp | PadLeft), -100.8f, -100.8f},
    };
    for (const Case& c : cases) {
        PointerRun run;
        // Far enough from the edges for half a second of travel: stick up covers 280 pixels and
        // ends at y 20, so clamping does not disturb the result.
        run.x = 100, run.y = 300;
        run.poll(c.pad, 0);  // the first poll has no elapsed time
        for (int index = 0; index < 10; ++index)
            run.poll(c.pad, 50);  // half a second
        EXPECT_NEAR(run.x, 100 + c.pixelsPerSecondX / 2, 1) << c.name;
        EXPECT_NEAR(run.y, 300 + c.pixelsPerSecondY / 2, 1) << c.name;
        if (c.pixelsPerSecondX == 0 && c.pixelsPerSecondY == 0) {
            // The exact position is negative until the first motion, which tells a pointer that
            // never moved from one that came back.
            EXPECT_LT(run.state.x, 0) << c.name;  // never moved
            continue;
        }
        // The state keeps fractions, so its tolerance can be much tighter than that of the
        // whole-pixel pointer.
        EXPECT_NEAR(run.state.x, 100 + c.pixelsPerSecondX / 2, 0.01) << c.name;
        EXPECT_NEAR(run.state.y, 300 + c.pixelsPerSecondY / 2, 0.01) << c.name;
    }
}

// 8 ms at 560 pixels a second is 4.48 pixels, so whole-pixel steps must alternate between 4 and 5.
// Dropping the fraction each time would cover 100 pixels in 25 polls instead of 112.
TEST(PadMapping, EightMillisecondPollsKeepTheFraction) {
    PointerRun run;
    run.x = 0, run.y = 0;
    run.poll(stick(1), 0);
    std::vector<int32_t> advances;
    for (int index = 0; index < 25; ++index) {
        const int32_t before = run.x;
        run.poll(stick(1), 8);
        advances.push_back(run.x - before);
    }
    for (int32_t advance : advances)
        EXPECT_TRUE(advance == 4 || advance == 5) << advance;
    EXPECT_NEAR(run.state.x, 25 * 4.48f, 0.01);
    EXPECT_NEAR(run.x, 112, 1);
}

TEST(PadMapping, PollsCloserThanEightMillisecondsAreSkipped) {
    PointerRun run;
    run.poll(stick(1), 0);
    EXPECT_FALSE(run.poll(stick(1), 7).moved);
    EXPECT_EQ(run.x, 320);
    // The interval runs from the last poll that counted; the skipped one at 7 ms does not restart
    // it.
    EXPECT_TRUE(run.poll(stick(1), 1).moved);  // 8 ms after the first poll
}

TEST(PadMapping, LongPauseMovesAtMostATenthOfASecond) {
    PointerRun run;
    run.poll(stick(1), 0);
    run.poll(stick(1), 2000);
    // The two seconds count as 0.1: 560 x 0.1 = 56. This keeps the pointer from leaping after a
    // stall.
    EXPECT_EQ(run.x, 320 + 56);
}

TEST(PadMapping, PointerStopsAtTheStageEdges) {
    PointerRun run;
    run.x = 630, run.y = 470;
    run.poll(stick(1, 1), 0);
    // One 100 ms step is 56 pixels, so the first already overshoots from 630; the others check
    // that the pointer stays on the last pixel, 639.
    for (int index = 0; index < 5; ++index)
        run.poll(stick(1, 1), 100);
    EXPECT_EQ(run.x, 639);
    EXPECT_EQ(run.y, 479);
    run.x = 5, run.y = 5;
    for (int index = 0; index < 5; ++index)
        run.poll(stick(-1, -1), 100);
    EXPECT_EQ(run.x, 0);
    EXPECT_EQ(run.y, 0);
}

TEST(PadMapping, MouseMovedMeanwhileRestartsFromThePointer) {
    PointerRun run;
    run.poll(stick(1), 0);
    run.poll(stick(1), 8);  // 324.48
    EXPECT_EQ(run.x, 324);
    // The pointer no longer matches the whole part of the stored 324.48, so the stored position is
    // given up: 100 + 4.48 = 104.48, not 328.96.
    run.x = 100;  // the mouse moved the pointer
    run.poll(stick(1), 8);
    EXPECT_EQ(run.x, 104);
    EXPECT_NEAR(run.state.x, 104.48f, 1e-3);
}

TEST(PadMapping, ButtonsQueueClicksAndKeys) {
    using E = PadEvent;
    struct Step {
        uint32_t buttons;
        bool foreground;
        std::vector<PadEvent> events;
    };
    // Events come from changes alone. South and the touchpad share one click, so the second press
    // adds nothing and the release comes when both are up. East and Start each queue their own
    // event, even for the same key. When one set of buttons replaces another, the releases come
    // before the presses.
    const std::vector<Step> steps = {
        {PadSouth, true, {E{E::mouseDown, 320, 240, 0, 0}}},
        {PadSouth | PadTouchpad, true, {}},
        {0, true, {E{E::mouseUp, 320, 240, 0, 0}}},
        {PadEast | PadStart, true, {E{E::keyDown, 0, 0, 53, 27}, E{E::keyDown, 0, 0, 53, 27}}},
        {0, true, {E{E::keyUp, 0, 0, 53, 27}, E{E::keyUp, 0, 0, 53, 27}}},
        {PadWest | PadNorth | PadBack,
         true,
         {E{E::keyDown, 0, 0, 96, 0}, E{E::keyDown, 0, 0, 97, 0}, E{E::keyDown, 0, 0, 122, 0}}},
        {PadLeftShoulder | PadRightShoulder | PadLeftTrigger | PadRightTrigger,
         true,
         {E{E::keyUp, 0, 0, 96, 0}, E{E::keyUp, 0, 0, 97, 0}, E{E::keyUp, 0, 0, 122, 0},
          E{E::keyDown, 0, 0, 120, 0}, E{E::keyDown, 0, 0, 99, 0}, E{E::keyDown, 0, 0, 125, 0},
          E{E::keyDown, 0, 0, 126, 0}}},
        {0,
         true,
         {E{E::keyUp, 0, 0, 120, 0}, E{E::keyUp, 0, 0, 99, 0}, E{E::keyUp, 0, 0, 125, 0},
          E{E::keyUp, 0, 0, 126, 0}}},
        // Holding A while another window takes the foreground releases the click.
        {PadSouth | PadEast, true, {E{E::mouseDown, 320, 240, 0, 0}, E{E::keyDown, 0, 0, 53, 27}}},
        {PadSouth | PadEast, false, {E{E::mouseUp, 320, 240, 0, 0}, E{E::keyUp, 0, 0, 53, 27}}},
        {PadSouth | PadEast, false, {}},
        {PadGuide | PadLeftStick | PadRightStick, true, {}},
    };
    PointerRun run;
    for (size_t index = 0; index < steps.size(); ++index) {
        const PadPointerStep step = run.poll(buttons(steps[index].buttons), 10, steps[index].foreground);
        EXPECT_EQ(step.events, steps[index].events) << "step " << index;
    }
}

TEST(PadMapping, ClickFollowsTheMovedPointer) {
    PointerRun run;
    run.poll(PadState{}, 0);
    PadState pad = stick(1);
    pad.buttons = PadSouth;
    // Motion is applied before the buttons: 100 ms at full speed takes x from 320 to 376, and the
    // click lands there. The empty poll before it starts the clock.
    const PadPointerStep step = run.poll(pad, 100);
    ASSERT_TRUE(step.moved);
    ASSERT_EQ(step.events.size(), 1u);
    EXPECT_EQ(step.events[0], (PadEvent{PadEvent::mouseDown, 376, 240, 0, 0}));
    EXPECT_TRUE(step.clickChanged);
    EXPECT_TRUE(step.clickDown);
}

TEST(PadMapping, NoMotionOutOfTheForeground) {
    PointerRun run;
    run.poll(stick(1), 0);
    EXPECT_FALSE(run.poll(stick(1), 100, false).moved);
    EXPECT_EQ(run.x, 320);
}

TEST(PadMapping, XboxReadingAndMerge) {
    const PadInput xbox =
        decodeXboxReading(XboxPadReading{0x1000 | 0x0400 | 0x0008, 64, 63, 32767, 32767, -32768, -32768});
    EXPECT_EQ(xbox.buttons, PadSouth | PadGuide | PadRight | PadLeftTrigger);
    EXPECT_FLOAT_EQ(xbox.leftX, 1);
    EXPECT_FLOAT_EQ(xbox.leftY, -1);  // XInput's y points up
    EXPECT_FLOAT_EQ(xbox.rightX, -1);
    EXPECT_FLOAT_EQ(xbox.rightY, 1);

    PadInput sony;
    sony.buttons = PadEast;
    sony.leftX = 0.5f;
    sony.rightX = 0.1f;
    sony.leftTrigger = 0.9f;
    PadInput other;
    other.leftX = -0.6f;
    const PadInput pads[] = {sony, other};
    // Sticks go by size and keep their sign: -0.6 beats 0.5. The right stick is still taken from
    // the first pad, so no single pad wins as a whole.
    const PadState merged = mergePads(pads);
    EXPECT_EQ(merged.buttons, PadEast);
    EXPECT_FLOAT_EQ(merged.leftX, -0.6f);
    EXPECT_FLOAT_EQ(merged.rightX, 0.1f);
    EXPECT_FLOAT_EQ(merged.leftTrigger, 0.9f);
}

}  // namespace
}  // namespace tovrank
