// Controller input entering the engine: the pointer it moves, the button state and the queued events.
#include "shell/GamePadInput.h"

#include <gtest/gtest.h>

#include "engine/EngineState.h"
#include "shell/InputQueue.h"
#include "shell/ProcessState.h"

namespace tovrank {
namespace {

class GamePadInputTest : public testing::Test {
  protected:
    void SetUp() override { resetProcessState(); }
    void TearDown() override { resetProcessState(); }
};

TEST_F(GamePadInputTest, AStepMovesThePointerPressesTheButtonAndQueuesEvents) {
    PadPointerState pointer;
    PadState pad;
    pad.leftX = 1;
    pad.buttons = PadSouth | PadStart;
    stage().mouseH = 100;
    stage().mouseV = 50;
    applyPadStep(stepPadPointer(pointer, pad, true, 0.1f, stage().mouseH, stage().mouseV));
    EXPECT_EQ(stage().mouseH, 156);
    EXPECT_EQ(stage().mouseV, 50);
    EXPECT_TRUE(stage().mouseDown);
    std::optional<InputEvent> click = takeInputEvent();
    ASSERT_TRUE(click);
    EXPECT_EQ(click->kind, InputEvent::mouseDown);
    EXPECT_EQ(click->x, 156);
    EXPECT_EQ(click->y, 50);
    std::optional<InputEvent> key = takeInputEvent();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->kind, InputEvent::keyDown);
    EXPECT_EQ(key->code, 53);
    EXPECT_EQ(key->charCode, 27);
    EXPECT_FALSE(takeInputEvent());

    // Out of the foreground the click and the key are let go; the pointer stays.
    applyPadStep(stepPadPointer(pointer, pad, false, 0.1f, stage().mouseH, stage().mouseV));
    EXPECT_EQ(stage().mouseH, 156);
    EXPECT_FALSE(stage().mouseDown);
    EXPECT_EQ(takeInputEvent()->kind, InputEvent::mouseUp);
    EXPECT_EQ(takeInputEvent()->kind, InputEvent::keyUp);
}

}  // namespace
}  // namespace tovrank
