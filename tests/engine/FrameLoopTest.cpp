/*
 * Plays small test movies and checks what one tick of the frame loop does. play shows frame 1; a
 * playerTick then sends exitFrame, moves to the next or requested frame, sends enterFrame and
 * returns the milliseconds to wait. Scripts leave their traces in notes(), so the order of the
 * notes is the order of the events. The tests steer the loop by changing the shared stage state or
 * making a request between ticks, and the next tick acts on it.
 */
#include "engine/FrameLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/Input.h"
#include "engine/PaletteFade.h"
#include "engine/PlaybackFixture.h"
#include "lingo/Literal.h"
#include "lingo/Objects.h"
#include "lingo/Symbols.h"
#include "support/LogCapture.h"

namespace tovrank::playbacktest {
namespace {

using Notes = std::vector<std::string>;

class FrameLoopTest : public PlaybackTest {};

TEST_F(FrameLoopTest, EventsTempoAndTheEndOfTheScore) {
    play("events");
    // play has already started the movie and entered frame 1, so the first tick begins with the
    // exit from frame 1.
    EXPECT_EQ(notes(), (Notes{"start", "enter1"}));
    EXPECT_EQ(stageContext().tempo, 10);

    // Frame 2 asks for tempo 121 (ignored), frame 3 jumps to 5 during enterFrame, frame 5 asks for 120
    // and frame 6 for 0 (ignored).
    const std::vector<int32_t> expectedDelays = {100, 100, 8, 8, 8};
    // Tempo 10 gives 1000 / 10 = 100 ms, and 120 gives 1000 / 120 = 8.33, cut to 8. Frame 6
    // appears twice because it is the last frame: the fifth tick leaves it and has nowhere to go.
    const std::vector<int32_t> expectedFrames = {2, 3, 5, 6, 6};
    for (size_t i = 0; i < expectedDelays.size(); ++i) {
        EXPECT_EQ(playerTick(), expectedDelays[i]) << "tick " << i;
        EXPECT_EQ(frame(), expectedFrames[i]) << "tick " << i;
    }
    // There is no "exit3": the jump made while entering frame 3 suppresses its exitFrame.
    EXPECT_EQ(notes(), (Notes{"start", "enter1", "exit1", "enter2", "exit2", "enter3", "enter5", "exit5",
                              "enter6", "exit6"}));
    EXPECT_EQ(stage().quitState, 2);
    // Once the run has ended, a tick asks for a 100 ms wait and sends nothing, so the ten notes
    // stay ten.
    EXPECT_EQ(playerTick(), 100);
    EXPECT_EQ(notes().size(), 10u);
}

TEST_F(FrameLoopTest, IdleGoesToMovieScriptsUntilTheRunEnds) {
    play("events");
    sendIdle();
    sendIdle();
    EXPECT_EQ(globalText("gIdle"), "2");
    // The counter stays at 2 below because idle events are no longer delivered in this state.
    stage().quitState = 2;
    sendIdle();
    EXPECT_EQ(globalText("gIdle"), "2");
}

TEST_F(FrameLoopTest, WithoutAMovieTheTickWaits100Milliseconds) {
    startEngine();
    EXPECT_EQ(playerTick(), 100);
    // Nothing is compared here: the call just has to return when there is no movie to send to.
    sendIdle();
}

TEST_F(FrameLoopTest, PassInAMovieScriptEndsTheDispatch) {
    play("events");
    clearNotes();
    // The handler ran and noted A, yet the result is false, because pass leaves the event
    // unhandled. No later movie script adds a note.
    EXPECT_FALSE(sendFrameEvent(events::keyDown()));
    EXPECT_EQ(notes(), Notes{"A"});
}

TEST_F(FrameLoopTest, FrameScriptThatPassesHandsTheEventToTheMovieScripts) {
    play("events");
    clearNotes();
    // The result is true because the movie script, reached second, handled the event without
    // passing it on.
    EXPECT_TRUE(sendFrameEvent(events::mouseUp()));
    EXPECT_EQ(notes(), (Notes{"frameUp", "movieUp"}));
    EXPECT_FALSE(sendSpriteEvent(49, intern("noSuchEvent")));
}

TEST_F(FrameLoopTest, AnAbortedHandlerDoesNotStopTheNextEvents) {
    play("events");
    clearNotes();
    // The handler for this press notes "md" and aborts. If the abort request outlived the
    // dispatch, the exit and enter handlers of the next tick would be cut off too.
    handleMouseButton(600, 400, true, false, false);
    EXPECT_FALSE(abortRequested());
    playerTick();
    EXPECT_EQ(notes(), (Notes{"md", "exit1", "enter2"}));
}

// Exit handlers that end inside a tell (by a return, as a loop without end, at an unknown opcode),
// and a compiled `repeat while TRUE`: each tick still runs the next frame, on the stage, and the
// saved contexts are as before.
TEST_F(FrameLoopTest, HandlersEndingInsideATellOrLoopingForEverLeaveTheNextFrameOnTheStage) {
    play("runaway", "windows");
    runCommandText("openPopup");
    ASSERT_EQ(stage().windows.size(), 1u);
    // A small budget makes the endless loops end quickly. It has to be set before the ticks that
    // run them.
    lingoRuntime().runawayBudget = 1000;
    clearNotes();
    LogCapture log;
    for (int tick = 0; tick < 4; ++tick) {
        playerTick();
        // An entry left here would mean that a tell had ended without putting the earlier context
        // back.
        EXPECT_TRUE(stage().contextStack.empty()) << tick;
        EXPECT_FALSE(abortRequested()) << tick;
    }
    Notes stageEntries;
    for (const std::string& note : notes())
        if (note.rfind("enter", 0) == 0) stageEntries.push_back(note);
    // Four ticks from frame 1 enter frames 2 to 5. The ending is the name of the movie on the
    // stage, which shows where the handlers ran.
    EXPECT_EQ(stageEntries, (Notes{"enter2runaway", "enter3runaway", "enter4runaway", "enter5runaway"}));
    const std::string text = log.text();
    // The log is in Dutch and is matched literally: "afgebroken: oneindige lus" means aborted
    // because of an endless loop, and "onbekende opcode" means unknown opcode.
    EXPECT_NE(text.find("[lingo] handler tellAndSpin afgebroken: oneindige lus\n"), std::string::npos);
    EXPECT_NE(text.find("[lingo] onbekende opcode 20 in tellAndStumble"), std::string::npos);
    const std::string spinAborted = "[lingo] handler spin afgebroken: oneindige lus\n";
    const size_t first = text.find(spinAborted);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(text.find(spinAborted, first + 1), std::string::npos);  // logged once
}

// A loop that waits for a click polls the button, which gives the engine its turn: it runs far past
// the bound for loops that poll nothing.
TEST_F(FrameLoopTest, AWaitLoopThatPollsTheMouseIsNotARunaway) {
    play("runaway", "windows");
    lingoRuntime().runawayBudget = 100;
    int steps = 0;
    // Runs once per poll. The 5000th poll presses the button, which ends the wait after fifty
    // times the budget of 100.
    engineServices().presentation.waitLoopStep = [&] {
        if (++steps == 5000) stage().mouseDown = true;
    };
    clearNotes();
    LogCapture log;
    runCommandText("waitForClick");
    EXPECT_EQ(steps, 5000);
    EXPECT_EQ(notes(), Notes{"clicked"});
    EXPECT_EQ(log.text().find("afgebroken"), std::string::npos);
    EXPECT_FALSE(abortRequested());
}

TEST_F(FrameLoopTest, GoRequests) {
    using Arguments = std::vector<LingoValue>;
    struct Case {
        const char* what;
        // Made after the engine's reset, which empties the symbol table.
        std::function<Arguments()> arguments;
        int32_t frameAfterTick;
        bool logsMissingLabel;
    };
    // Frames 0 and 999 are brought into the range 1 to 6, but -3 counts as a label that was not
    // found. A failed request ends in frame 2, just as a tick without a request would. Labels
    // match whatever their case: "FIVE" and five both lead to frame 5.
    const Case cases[] = {
        {"frame 0", [] { return Arguments{LingoValue::integer(0)}; }, 1, false},
        {"frame 999", [] { return Arguments{LingoValue::integer(999)}; }, 6, false},
        {"frame -3", [] { return Arguments{LingoValue::integer(-3)}; }, 2, true},
        {"label string", [] { return Arguments{LingoValue::string("FIVE")}; }, 5, false},
        {"label symbol", [] { return Arguments{LingoValue::symbol(intern("five"))}; }, 5, false},
        {"missing label", [] { return Arguments{LingoValue::string("nope")}; }, 2, true},
        {"missing symbol", [] { return Arguments{LingoValue::symbol(intern("nope"))}; }, 2, true},
        {"no argument", [] { return Arguments{}; }, 1, false},
    };
    for (const Case& c : cases) {
        // A fresh engine for each case keeps the request, notes and frame of one case out of the
        // next.
        resetEngineLayer();
        play("events");
        clearNotes();
        LogCapture log;
        const Arguments arguments = c.arguments();
        requestGo(arguments);
        playerTick();
        EXPECT_EQ(frame(), c.frameAfterTick) << c.what;
        EXPECT_EQ(log.text().find("label niet gevonden") != std::string::npos, c.logsMissingLabel) << c.what;
        // A request made during the frame suppresses its exitFrame.
        const Notes seen = notes();
        const bool exited = std::find(seen.begin(), seen.end(), "exit1") != seen.end();
        // logsMissingLabel serves twice: a failed request leaves nothing pending, so frame 1 gets
        // its normal exitFrame in exactly those cases.
        EXPECT_EQ(exited, c.logsMissingLabel) << c.what;
    }
}

TEST_F(FrameLoopTest, GoToAnotherMovieStartsItAtTheLabel) {
    play("events");
    // The label comes first and the movie second. Neither the folder nor the .dxr ending becomes
    // part of the movie's name, "typing".
    const LingoValue toLabel[] = {LingoValue::symbol(intern("Second")),
                                  LingoValue::string("C:\\TOVRANK\\typing.dxr")};
    requestGo(toLabel);
    playerTick();
    ASSERT_NE(stageContext().movie, nullptr);
    EXPECT_EQ(stageContext().movie->name, "typing");
    EXPECT_EQ(frame(), 2);
    EXPECT_EQ(notes().back(), "stop");  // stopMovie went to the old movie's scripts only
}

TEST_F(FrameLoopTest, GoToAMovieThatHasNotTheLabelStartsAtFrameOne) {
    play("events");
    // An unknown label does not hold back the change of movie, unlike a jump within one movie,
    // where it cancels the jump.
    const LingoValue arguments[] = {LingoValue::string("nowhere"), LingoValue::string("clicks")};
    requestGo(arguments);
    playerTick();
    EXPECT_EQ(stageContext().movie->name, "clicks");
    EXPECT_EQ(frame(), 1);
}

TEST_F(FrameLoopTest, GoToAMissingMovieLeavesTheCurrentMoviePlaying) {
    play("events");
    LogCapture log;
    const LingoValue arguments[] = {LingoValue::integer(3), LingoValue::string("missing")};
    requestGo(arguments);
    playerTick();
    EXPECT_EQ(stageContext().movie->name, "events");
    // Frame 2 is the normal next frame. The 3 belonged to the missing movie and must not be
    // applied to the current one.
    EXPECT_EQ(frame(), 2);
    EXPECT_NE(log.text().find("film niet gevonden: missing"), std::string::npos);
    EXPECT_TRUE(stageContext().pendingMovie.empty());
}

TEST_F(FrameLoopTest, ActorListObjectsGetStepFrameAtEveryStageFrame) {
    play("events");
    // The key holds the cast library in its high 16 bits and the member number in the low 16:
    // 65541 is library 1, member 5.
    const int32_t key = findMemberByName(*stageContext().movie, "Stepper", 0);
    CastMember* member = findMember(*stageContext().movie, key >> 16, key & 0xFFFF);
    ASSERT_TRUE(member && member->script);
    LingoValue actors = LingoValue::newList(ValueKind::List);
    actors.append(newInstance(member->script, nullptr, 0));
    actors.append(LingoValue::integer(5));  // not an object: skipped
    stage().actorList = actors;
    clearNotes();
    playerTick();
    playerTick();
    // stepFrame comes between the exit from the old frame and the entry into the new one, and
    // already sees the new frame number.
    EXPECT_EQ(notes(), (Notes{"exit1", "step2", "enter2", "exit2", "step3", "enter3"}));
}

TEST_F(FrameLoopTest, PausedStageDoesNotAdvance) {
    play("events");
    stageContext().paused = true;
    playerTick();
    EXPECT_EQ(frame(), 1);
}

// Records the score's sound calls.
struct SoundCalls {
    std::vector<std::string> calls;
    // The hooks keep this object's address, so it must stay in place while ticks can reach them.
    // Both tests make it after play, so sound calls from showing frame 1 are not recorded.
    SoundCalls() {
        AudioService& audio = engineServices().audio;
        audio.playMemberSound = [this](int32_t channel, int32_t castLib, int32_t member) {
            calls.push_back("play " + std::to_string(channel) + " " + std::to_string(castLib) + ":" +
                            std::to_string(member));
        };
        audio.stopChannel = [this](int32_t channel) { calls.push_back("stop " + std::to_string(channel)); };
    }
};

TEST_F(FrameLoopTest, ScoreSoundsPlayOnceAndStopAtAnEmptyChannel) {
    play("channels");
    SoundCalls sounds;
    const int32_t beep = findMemberByName(*stageContext().movie, "beep", 0) & 0xFFFF;
    playerTick();  // frame 2: the sound starts
    playerTick();  // frame 3: the same member keeps playing
    playerTick();  // frame 4: the channel is empty
    // Three ticks give two calls: the unchanged member in frame 3 neither restarts nor stops the
    // sound.
    EXPECT_EQ(sounds.calls, (std::vector<std::string>{"play 1 1:" + std::to_string(beep), "stop 1"}));
}

TEST_F(FrameLoopTest, APuppetSoundIsNotStoppedByTheScore) {
    play("channels");
    SoundCalls sounds;
    playerTick();
    // Called after frame 2 has started the sound. The score then no longer counts channel 1 as its
    // own, so the empty channel in frame 4 sends no stop, and the one call is the start.
    releaseScoreSound(1);
    playerTick();
    playerTick();
    EXPECT_EQ(sounds.calls.size(), 1u);
}

TEST_F(FrameLoopTest, TransitionChannelIsSkippedOnTheFirstFrame) {
    play("channels");
    // No request is pending after frame 1 has been shown; the tick into frame 2 fills one in.
    EXPECT_FALSE(stage().transition.pending);
    playerTick();
    const TransitionRequest& transition = stage().transition;
    EXPECT_TRUE(transition.pending);
    EXPECT_EQ(transition.code, 7);
    EXPECT_EQ(transition.duration, 600);
    EXPECT_EQ(transition.chunkSize, 4);
    EXPECT_FALSE(transition.changeArea);
}

TEST_F(FrameLoopTest, PaletteFadeHoldsTheFrame) {
    play("channels");
    EXPECT_EQ(playerTick(), 50);  // tempo 20
    playerTick();
    playerTick();
    const int32_t delay = playerTick();  // frame 5: a change at speed 10 fades over 340 ticks
    EXPECT_EQ(frame(), 5);
    // At 60 ticks a second this is 5666 ms. Multiplying first matters: 340 / 60 * 1000 would give
    // 5000.
    const int32_t fadeMs = 340 * 1000 / 60;
    EXPECT_TRUE(stage().paletteFade.active);
    EXPECT_LE(delay, fadeMs);
    // The delay is the time the fade has left, so the few milliseconds the tick itself takes may
    // be missing: 5647 to 5666 pass.
    EXPECT_GT(delay, fadeMs - 20);
    const int32_t ramp = findMemberByName(*stageContext().movie, "ramp", 0) & 0xFFFF;
    EXPECT_EQ(stage().framePaletteId, ramp);

    // Moving the clock past the fade lets the next tick finish it without a real wait.
    advanceEngineClock(uint32_t(fadeMs));
    EXPECT_EQ(playerTick(), 50);  // frame 6: the fade is over, the palette stays
    EXPECT_FALSE(stage().paletteFade.active);
    EXPECT_EQ(stage().currentPalette[3], 1);
    EXPECT_EQ(stage().currentPalette[4], 254);

    playerTick();  // frame 7: a built-in palette at a rate of 30 or more changes at once
    EXPECT_FALSE(stage().paletteFade.active);
    EXPECT_EQ(stage().framePaletteId, windowsPaletteId);
    EXPECT_EQ(stage().currentPalette, windowsPalette());
}

TEST_F(FrameLoopTest, APuppetPaletteKeepsTheScoreFromChangingThePalette) {
    play("channels");
    for (int i = 0; i < 4; ++i)
        playerTick();
    // The four ticks end in frame 5, where a fade of 5666 ms begins. Ten seconds put it in the
    // past, so it cannot interfere with the values set below.
    advanceEngineClock(10000);
    stage().puppetPaletteCastLib = 1;
    // 999 is a marker: it survives the next tick only if the score leaves the palette alone.
    stage().framePaletteId = 999;
    setPaletteAtOnce(systemPalette());
    playerTick();
    EXPECT_EQ(stage().framePaletteId, 999);
    stage().puppetPaletteCastLib = 0;
    playerTick();  // frame 7's own palette comes back
    EXPECT_EQ(stage().framePaletteId, windowsPaletteId);
}

TEST_F(FrameLoopTest, ChannelRefreshKeepsPuppetsButTakesTheirScripts) {
    play("clicks");
    SpriteChannel& sprite = stageContext().channels[2];
    sprite.puppet = 1;
    sprite.locH = 123;
    sprite.visible = 0;
    sprite.scriptMember = 77;
    playerTick();
    // While the sprite is a puppet its own position stays, but the script number is still taken
    // from the score, which has 0 here.
    EXPECT_EQ(sprite.locH, 123);
    EXPECT_EQ(sprite.visible, 0);
    EXPECT_EQ(sprite.scriptMember, 0);
    EXPECT_EQ(sprite.framesSinceMemberChange, 1);
    sprite.puppet = 0;
    playerTick();
    // Without the puppet flag the score's position replaces the 123 set above.
    EXPECT_EQ(sprite.locH, 20);
    EXPECT_EQ(sprite.visible, 0);  // only a change of movie makes it visible again
}

TEST_F(FrameLoopTest, FollowDragMovesTheSpriteWithThePointer) {
    play("clicks");
    // No channel is being dragged yet, so nothing moves and the result is false.
    EXPECT_FALSE(followDrag());
    stage().dragChannel = 5;
    stage().dragContext = &stageContext();
    stage().dragOffsetH = -5;
    stage().dragOffsetV = -7;
    stage().mouseH = 100;
    stage().mouseV = 200;
    EXPECT_TRUE(followDrag());
    // The offsets are added to the pointer: 100 - 5 = 95 and 200 - 7 = 193.
    EXPECT_EQ(stageContext().channels[5].locH, 95);
    EXPECT_EQ(stageContext().channels[5].locV, 193);
    // The pointer has not moved since the last call. The result tells whether the sprite changed
    // place, not whether a drag is going on.
    EXPECT_FALSE(followDrag());
}

}  // namespace
}  // namespace tovrank::playbacktest
