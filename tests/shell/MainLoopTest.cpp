/*
 * Drives single steps of the main loop and checks which movie, frame, pointer position or picture
 * comes out. The tests start a fixture movie with play, plant values in the process-wide state
 * behind accessors such as runState, stage and headlessInput, call one step function and read the
 * same state back. Order matters within a test, since each call moves that state on for the next
 * one.
 */
#include "shell/MainLoop.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/Session.h"
#include "engine/EngineState.h"
#include "engine/Input.h"
#include "engine/PlaybackFixture.h"
#include "engine/Renderer.h"
#include "lingo/Symbols.h"
#include "lingo/ValueOps.h"
#include "shell/HeadlessInput.h"
#include "shell/InputQueue.h"
#include "shell/Presentation.h"
#include "shell/ProcessState.h"
#include "shell/StartupServices.h"
#include "support/LogCapture.h"

namespace tovrank::playbacktest {
namespace {

// Both overrides replace the base fixture's hooks without calling them. The reset afterwards
// matters as much as the one before: tests leave lambdas in process-wide services, and those
// capture test locals by reference.
class MainLoopTest : public PlaybackTest {
  protected:
    // The whole program's reset, the engine's included.
    void SetUp() override { resetProcessState(); }
    void TearDown() override { resetProcessState(); }
};

TEST_F(MainLoopTest, TheStartMovieIsSkippedOnlyWhileItWaitsWithSkipIntro) {
    play("start", "game");
    std::vector<int32_t> stopped;
    engineServices().audio.stopChannel = [&](int32_t channel) { stopped.push_back(channel); };
    stageContext().mouseDownScript = LingoValue::string("go to frame 1");
    // Being in the start movie is not enough: with another mouseDownScript the call refuses and
    // changes nothing that the later checks rely on.
    EXPECT_FALSE(trySkipStartMovie());
    stageContext().mouseDownScript = LingoValue::string("SkipIntro");
    EXPECT_TRUE(trySkipStartMovie());
    // The skip only requests the jump, through the pending movie and frame. It also empties
    // mouseDownScript, so the repeated call below no longer meets its condition.
    EXPECT_EQ(stageContext().pendingMovie, "INTRO");
    EXPECT_EQ(stageContext().pendingFrame, 1);
    EXPECT_EQ(plainText(stageContext().mouseDownScript), "");
    EXPECT_EQ(stopped, std::vector<int32_t>{1});
    EXPECT_FALSE(trySkipStartMovie());
}

TEST_F(MainLoopTest, TheIntroIsSkippedOnceToItsEndLabel) {
    play("INTRO", "game");
    runState().introPreference = 1;
    std::vector<int32_t> stopped;
    engineServices().audio.stopChannel = [&](int32_t channel) { stopped.push_back(channel); };
    LogCapture log;
    EXPECT_FALSE(introAllowsPresenting());
    // State 1 means the jump has been requested but not settled, so nothing may be presented yet.
    // The next playerTick carries out the jump to frame 6, and the following call moves the state
    // to 2.
    EXPECT_EQ(runState().introState, 1);
    EXPECT_EQ(log.text(), "[start] intro overgeslagen\n");
    playerTick();
    EXPECT_EQ(frame(), 6);
    stage().transition.pending = true;
    EXPECT_FALSE(introAllowsPresenting());  // the end frame shows without transition or voice
    EXPECT_FALSE(stage().transition.pending);
    EXPECT_EQ(stopped, std::vector<int32_t>{2});
    EXPECT_EQ(runState().introState, 2);
    EXPECT_TRUE(introAllowsPresenting());
}

// The preference asks for a skip, but without labels there is no target frame. The intro then
// plays normally and goes straight to state 2.
TEST_F(MainLoopTest, AnIntroWithoutTheEndLabelIsNotSkipped) {
    play("INTRO", "game");
    stageContext().movie->labels.clear();
    runState().introPreference = 1;
    EXPECT_TRUE(introAllowsPresenting());
    EXPECT_EQ(runState().introState, 2);
}

TEST_F(MainLoopTest, OtherMoviesSettleTheIntro) {
    play("main", "game");
    EXPECT_TRUE(introAllowsPresenting());
    EXPECT_EQ(runState().introState, 2);
}

TEST_F(MainLoopTest, AHeadlessDragMovesThePointerInTwelveSteps) {
    play("clicks");
    handleMouseButton(500, 300, true, false, false);
    ASSERT_EQ(stage().dragChannel, 5);
    stage().mouseDown = true;
    HeadlessInput& input = headlessInput();
    // The path is 24 across and 12 down, so step n lands on 500 + 2n, 300 + n; step 6 gives 512,
    // 306. The button stays down through step 12, and only the thirteenth call releases it and
    // ends the drag.
    input.drag = HeadlessInput::Drag{true, 500, 300, 524, 312, 0};
    for (int32_t n = 1; n <= 12; ++n) {
        headlessWaitLoopStep();
        EXPECT_EQ(stage().mouseH, 500 + 24 * n / 12);
        EXPECT_EQ(stage().mouseV, 300 + 12 * n / 12);
        EXPECT_TRUE(stage().mouseDown);
    }
    EXPECT_EQ(stageContext().channels[5].locH, 524);
    headlessWaitLoopStep();
    EXPECT_FALSE(stage().mouseDown);
    EXPECT_FALSE(input.drag.active);
}

TEST_F(MainLoopTest, APollingLoopTakesTheNextScriptedClickEvery1001Calls) {
    play("clicks");
    HeadlessInput& input = headlessInput();
    input.iteration = 4;
    // The third number is the frame of a click. With iteration at 4 the click for 3 has passed,
    // and 6 comes before 9 although 9 is listed earlier. The two clicks for 6 go in list order,
    // and a used one is marked with iteration -1.
    input.clicks = {{1, 1, 3}, {30, 40, 9}, {50, 60, 6}, {70, 80, 6}};
    LogCapture log;
    for (int i = 0; i < 1000; ++i)
        headlessWaitLoopStep();
    EXPECT_FALSE(stage().mouseDown);
    headlessWaitLoopStep();
    EXPECT_EQ(log.text(), "[headless] klik 50,60 (frame 6) in een wachtlus\n");
    EXPECT_TRUE(stage().mouseDown);
    EXPECT_EQ(stage().mouseH, 50);
    EXPECT_EQ(input.clicks[2].iteration, -1);
    headlessWaitLoopStep();  // the release
    EXPECT_FALSE(stage().mouseDown);
    for (int i = 0; i < 1001; ++i)
        headlessWaitLoopStep();
    EXPECT_EQ(input.clicks[3].iteration, -1);
}

TEST_F(MainLoopTest, PollingTheMouseButtonStepsTheWaitLoop) {
    play("clicks");
    installPresentation();
    session().headlessMode = true;
    headlessInput().releasePending = true;
    stage().mouseDown = true;
    // Reading stillDown runs a wait loop step first, which carries out the pending release, so the
    // answer is already 0. Without that step a script polling the button in a headless run would
    // never see it go up.
    EXPECT_EQ(toInteger(engineHooks().getTheProperty(intern("stillDown"))), 0);
    EXPECT_FALSE(headlessInput().releasePending);
}

// With a window and a texture pack's scale the window is given the high-resolution stage as it was
// composed (the window scales it once, to its own size); a headless run composes the 1x stage only.
TEST_F(MainLoopTest, AWindowIsGivenTheHighResolutionStage) {
    renderer().hooks.stageScale = [] { return 2; };
    std::vector<ConstImageView> shown;
    std::vector<uint32_t> pixels;
    startupServices().blitStage = [&](ConstImageView picture) {
        shown.push_back(picture);
        // The view does not own its pixels, so they are copied while the callback runs. The count
        // uses stride, not width, to take in whole rows.
        pixels.assign(picture.pixels, picture.pixels + size_t(picture.stride) * size_t(picture.height));
    };
    session().headlessMode = false;
    presentFrame();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].width, stageWidth * 2);
    EXPECT_EQ(shown[0].height, stageHeight * 2);
    EXPECT_EQ(pixels, stage().hiResBuffer);

    session().headlessMode = true;
    presentFrame();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].width, stageWidth);
    EXPECT_EQ(shown[1].height, stageHeight);
}

// Codes 0 to 299 are posted; 0 to 254 come out in order and the last 45 are dropped, so a full
// queue keeps its oldest events. Once drained it accepts events again. This test has no fixture
// and therefore resets the state itself at both ends.
TEST(InputQueue, HoldsAtMost255Events) {
    resetProcessState();
    for (int i = 0; i < 300; ++i)
        postInputEvent(InputEvent::keyDown, 0, 0, i, 0);
    int taken = 0;
    while (auto event = takeInputEvent()) {
        EXPECT_EQ(event->code, taken);
        ++taken;
    }
    EXPECT_EQ(taken, 255);
    postInputEvent(InputEvent::mouseDown, 3, 4, 1, 0);
    auto event = takeInputEvent();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, InputEvent::mouseDown);
    EXPECT_EQ(event->y, 4);
    resetProcessState();
}

}  // namespace
}  // namespace tovrank::playbacktest
