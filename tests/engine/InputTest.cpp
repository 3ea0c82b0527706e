/*
 * Sends mouse and key events to the engine's input handlers and checks which scripts ran and what
 * stage state was left behind. A test plays a fixture movie whose scripts record short notes,
 * feeds it presses, releases, moves or keys, and compares the notes in order. Stage, clock, notes
 * and call tracing are shared state, so tests clear the notes before the part they check and move
 * the clock forward where a quick second press could count as a double click.
 */
#include "engine/Input.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/PlaybackFixture.h"
#include "engine/SpriteHitTest.h"
#include "lingo/Literal.h"
#include "lingo/ValueOps.h"
#include "support/LogCapture.h"

namespace tovrank::playbacktest {
namespace {

using Notes = std::vector<std::string>;

class InputTest : public PlaybackTest {
  protected:
    // The flags of handleMouseButton are pressed, released and right button; with the first two
    // false the call is a plain pointer move.
    static void click(int32_t x, int32_t y, bool right = false) {
        handleMouseButton(x, y, true, false, right);
        handleMouseButton(x, y, false, true, right);
    }
    static void type(int32_t keyCode, int32_t character) {
        handleKey(keyCode, character, true);
        handleKey(keyCode, character, false);
    }
    static void typeText(const std::string& text) {
        // The cast to uint8_t keeps characters above 127 positive where char is signed.
        for (char c : text)
            type(0, uint8_t(c));
    }
    // Returns the field's cached text itself, so a test can overwrite it as well as read it. The
    // channel must hold a member with text.
    static DecodedText& fieldText(int32_t channel) {
        CastLib* castLib = nullptr;
        CastMember* member = channelMember(stage().stageContext, channel, &castLib);
        return *decodeText(*castLib, *member);
    }
};

TEST_F(InputTest, ClicksReachTheSpritesThatReact) {
    struct Case {
        const char* what;
        int32_t x, y;
        int32_t clickOn;
        Notes notes;
    };
    // clickOn names the sprite that was hit even when the frame script takes the press: the button
    // gives frameDown3, then its own btnUp. Where no sprite reacts, clickOn is 0.
    const Case cases[] = {
        {"sprite script", 150, 150, 1, {"bgDown1/0", "bgUp"}},
        {"a sprite without scripts is passed over", 30, 30, 1, {"bgDown1/0", "bgUp"}},
        {"button with a member script", 310, 30, 3, {"frameDown3", "btnUp"}},
        {"matte sprite on a coloured pixel", 402, 102, 4, {"ringDown"}},
        {"matte sprite on its enclosed white", 415, 115, 0, {"frameDown0"}},
        {"empty stage", 600, 450, 0, {"frameDown0"}},
        {"moveable sprite", 505, 305, 5, {"frameDown5", "moverUp500,300"}},
    };
    play("clicks");
    for (const Case& c : cases) {
        clearNotes();
        // A full second is past the double-click limit, so no case depends on its distance from
        // the previous click.
        advanceEngineClock(1000);
        click(c.x, c.y);
        EXPECT_EQ(stage().clickOn, c.clickOn) << c.what;
        EXPECT_EQ(notes(), c.notes) << c.what;
        EXPECT_EQ(stage().mouseH, c.x);
        EXPECT_TRUE(isStageContext(currentContext()));
    }
}

TEST_F(InputTest, DoubleClicksDependOnTimeAndDistance) {
    struct Case {
        uint32_t gap;
        int32_t dx, dy;
        bool right;
        bool doubleClick;
    };
    // A double click needs less than 500 ms and at most 4 pixels on either axis: 499 ms at -4,4
    // passes, while 500 ms on the same spot or an offset of 5 fails. The last row shows a right
    // press completing a left one.
    const Case cases[] = {
        {400, 3, 3, false, true},  {499, -4, 4, false, true},  {500, 0, 0, false, false},
        {100, 5, 0, false, false}, {100, 0, -5, false, false}, {100, 1, 1, true, true},
    };
    for (const Case& c : cases) {
        // Without the reset, the last press of the previous case could pair with the first press
        // of this one.
        resetEngineLayer();
        play("clicks");
        handleMouseButton(100, 100, true, false, false);
        EXPECT_FALSE(stage().doubleClick);
        advanceEngineClock(c.gap - 1);  // every read of the clock adds one
        handleMouseButton(100 + c.dx, 100 + c.dy, true, false, c.right);
        EXPECT_EQ(stage().doubleClick, c.doubleClick) << c.gap << " ms, " << c.dx << "," << c.dy;
    }
}

TEST_F(InputTest, RightClicksSendTheirOwnEventsAndSkipTheMouseDownScript) {
    play("clicks");
    stageContext().mouseDownScript = LingoValue::string("note \"mds\"");
    clearNotes();
    click(150, 150, true);
    EXPECT_EQ(notes(), Notes{"bgRight"});
    click(150, 150);  // right after the right press: a double click
    // Notes were not cleared in between, so bgRight is still the first entry. The 1 after the
    // slash marks the double click; a single click gives bgDown1/0.
    EXPECT_EQ(notes(), (Notes{"bgRight", "mds", "bgDown1/1", "bgUp"}));
}

TEST_F(InputTest, AMouseDownScriptThatCallsDontPassEventStopsTheEvent) {
    play("clicks");
    stageContext().mouseDownScript = LingoValue::string("dontPassEvent");
    stageContext().mouseUpScript = LingoValue::string("note \"up script\"");
    clearNotes();
    click(150, 150);
    // The press leaves no bgDown note, but the release still reaches bgUp, because the request not
    // to pass is cleared once it has stopped its own event.
    EXPECT_EQ(notes(), (Notes{"up script", "bgUp"}));
    EXPECT_EQ(stage().clickOn, 1);
    EXPECT_FALSE(stage().dontPassRequested);
}

TEST_F(InputTest, DraggingKeepsTheOffsetBetweenPointerAndSprite) {
    play("clicks");
    clearNotes();
    // The sprite stands at 500,300, so this press fixes an offset of 5,7. The move to 300,200 then
    // puts it at 295,193.
    handleMouseButton(505, 307, true, false, false);
    EXPECT_EQ(stage().dragChannel, 5);
    handleMouseButton(300, 200, false, false, false);
    const SpriteChannel& mover = stageContext().channels[5];
    EXPECT_EQ(mover.locH, 295);
    EXPECT_EQ(mover.locV, 193);
    // Changes the pointer without sending an event, so the new position 320 - 5 = 315 can come
    // only from followDrag.
    stage().mouseH = 320;
    EXPECT_TRUE(followDrag());
    EXPECT_EQ(mover.locH, 315);
    handleMouseButton(310, 210, false, true, false);
    EXPECT_EQ(mover.locH, 305);
    EXPECT_EQ(mover.locV, 203);
    EXPECT_EQ(stage().dragChannel, 0);
    EXPECT_EQ(notes(), (Notes{"frameDown5", "moverUp305,203"}));
    EXPECT_FALSE(followDrag());
}

TEST_F(InputTest, TypingEditsTheFocusedField) {
    play("typing");
    EXPECT_EQ(focusedFieldChannel(), 2);  // the lowest editable field; channel 1 is not editable
    typeText("ab");
    type(51, 8);  // Backspace
    typeText("c");
    type(117, 0);  // Delete does nothing
    type(36, 13);
    EXPECT_EQ(fieldText(2).text, "ac\r");
    EXPECT_TRUE(fieldText(2).decoded);
    EXPECT_TRUE(stageContext().dirty);
    EXPECT_EQ(fieldText(1).text, "fixed");
    EXPECT_EQ(notes().front(), "upa");  // the movie script's keyUp sees every key
    EXPECT_EQ(stage().keyCode, 36);

    fieldText(2).text = std::string(254, 'q');
    // A field holds at most 255 characters: the x fills the last place and the y is dropped.
    typeText("xy");
    EXPECT_EQ(fieldText(2).text, std::string(254, 'q') + "x");
}

TEST_F(InputTest, AFieldsSpriteScriptSeesKeysBeforeTheFieldDoes) {
    play("typing");
    advanceEngineClock(1000);
    click(20, 105);  // focuses the field in channel 3
    EXPECT_EQ(focusedFieldChannel(), 3);
    clearNotes();
    typeText("xy");
    // The sprite's script notes the x and keeps it from the field, while the y passes. Both key
    // releases are still noted.
    EXPECT_EQ(fieldText(3).text, "y");
    EXPECT_EQ(notes(), (Notes{"fieldX", "upx", "upy"}));
    EXPECT_EQ(fieldText(2).text, "");

    stageContext().channels[3].visible = 0;  // the focus falls back to the lowest editable field
    EXPECT_EQ(focusedFieldChannel(), 2);
}

TEST_F(InputTest, AKeyDownScriptThatCallsDontPassEventStopsTheKey) {
    play("typing");
    stageContext().keyDownScript = LingoValue::string("dontPassEvent");
    typeText("a");
    EXPECT_EQ(fieldText(2).text, "");
}

TEST_F(InputTest, AModalWindowTakesEveryClickAndKey) {
    play("winstage", "windows");
    runCommandText("openPopup");
    runCommandText("makeModal");
    clearNotes();
    // An arbitrary value that must survive the click at 10,10, showing that the stage never
    // handled it.
    stage().clickOn = 7;
    traceCalls() = true;
    LogCapture log;
    click(10, 10);
    EXPECT_EQ(stage().clickOn, 7);
    EXPECT_TRUE(notes().empty());
    EXPECT_NE(log.text().find("[muis 10,10] venster popup open 1 modal 1 rect 160,120-480,360 \n"),
              std::string::npos);

    handleKey(0, 'a', true);
    EXPECT_NE(log.text().find("[toets 0 'a' neer] popup keyDownScript \"\" keyUpScript \"\"\n"),
              std::string::npos);

    // This point is inside the window, and its scripts see it relative to the window's corner: 200
    // - 160 = 40 and 130 - 120 = 10.
    click(200, 130);
    EXPECT_NE(log.text().find("venster popup open 1 modal 1 rect 160,120-480,360 (geraakt)\n"),
              std::string::npos);
    EXPECT_EQ(notes(), (Notes{"popupDown40,10", "popupStop"}));
    EXPECT_EQ(stage().clickOn, 1);
    EXPECT_TRUE(stage().windows.empty());
    traceCalls() = false;
}

TEST_F(InputTest, WithoutAModalWindowClicksOutsideWindowsGoToTheStage) {
    play("winstage", "windows");
    runCommandText("openPopup");
    clearNotes();
    click(100, 50);
    // The last pixel inside the window, since its right and bottom edges at 480 and 360 are
    // excluded.
    click(479, 359);
    EXPECT_EQ(notes(), (Notes{"stageDown100,50", "popupDown319,239", "popupStop"}));
}

TEST_F(InputTest, TheCursorComesFromTheTopmostPointerTarget) {
    play("clicks");
    EXPECT_TRUE(cursorUnderPointer(30, 30).cursor.isVoid());
    stageContext().channels[1].cursor = LingoValue::integer(4);
    PointerCursor under = cursorUnderPointer(30, 30);
    EXPECT_EQ(toInteger(under.cursor), 4);
    EXPECT_EQ(under.movie, stageContext().movie);
    stageContext().channels[2].cursor = LingoValue::integer(200);  // now a pointer target itself
    EXPECT_EQ(toInteger(cursorUnderPointer(30, 30).cursor), 200);
    stageContext().channels[2].cursor = LingoValue::integer(0);  // 0 is no cursor
    EXPECT_EQ(toInteger(cursorUnderPointer(30, 30).cursor), 4);
    EXPECT_TRUE(cursorUnderPointer(600, 450).cursor.isVoid());
}

TEST_F(InputTest, PointsFarOutsideTheStageAreHandled) {
    play("winstage", "windows");
    runCommandText("openPopup");
    MovieWindow& window = *stage().windows.front();
    // The width from INT32_MIN to INT32_MAX does not fit in 32 bits. Top and bottom stay at 120
    // and 360, so y = 130 still hits, and x = INT32_MIN becomes 0 in the window.
    window.left = INT32_MIN;
    window.right = INT32_MAX;
    clearNotes();
    for (int32_t x : {INT32_MIN, -1, INT32_MAX}) {
        for (int32_t y : {INT32_MIN, 130, INT32_MAX}) {
            advanceEngineClock(1000);
            click(x, y);
            handleMouseButton(x, y, false, false, false);
            cursorUnderPointer(x, y);
        }
    }
    // The first click lands on the window's panel at its left edge; its mouseUp forgets the window,
    // so the later clicks go to the stage.
    ASSERT_FALSE(notes().empty());
    EXPECT_EQ(notes().front(), "popupDown0,10");
    EXPECT_TRUE(stage().windows.empty());
}

TEST_F(InputTest, HitTestsIgnoreChannelsThatShowNothing) {
    play("clicks");
    MovieContext& context = stageContext();
    EXPECT_TRUE(hitTestSprite(1, 10, 10));
    EXPECT_FALSE(hitTestSprite(1, 200, 10));  // the right edge is outside
    EXPECT_FALSE(hitTestSprite(0, 10, 10));
    // Channel numbers outside the valid range, here 0 and 49, give false.
    EXPECT_FALSE(hitTestSprite(49, 10, 10));
    context.channels[1].hidden = 1;
    EXPECT_FALSE(hitTestSprite(1, 10, 10));
    context.channels[1].hidden = 0;
    context.channels[1].visible = 0;
    EXPECT_FALSE(hitTestSprite(1, 10, 10));
    EXPECT_EQ(topmostPointerTarget(10, 10), 0);
    // Being moveable is enough to make the scriptless sprite a pointer target.
    context.channels[2].moveable = 1;
    EXPECT_EQ(topmostPointerTarget(30, 30), 2);
    context.channels[2].member = 0;
    EXPECT_FALSE(hitTestSprite(2, 30, 30));
}

}  // namespace
}  // namespace tovrank::playbacktest
