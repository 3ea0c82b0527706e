// Composing only what changed: after every kind of change the stage must equal a composition of the
// whole stage, and what did not change is not drawn again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/Inks.h"
#include "engine/RenderFixture.h"

namespace tovrank::rendertest {
namespace {

// Written straight into the stage buffer as a marker. It is not a grey, so a pixel that still
// holds it was not drawn again.
constexpr uint32_t poison = 0xFF123456;

// Starts from five sprites of different kinds. Sprites 1 and 2 overlap, and 2 is blended: drawing
// it again without first restoring what lies below would blend it twice.
class StageDamageTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        stage().stageColor = 200;
        movies.solidBitmap(1, 40, 30, 10);
        movies.solidBitmap(2, 60, 20, 20);
        movies.bitmap(3, {{0, 30, 30, 0}, {30, 30, 30, 30}, {0, 30, 30, 0}});
        movies.shape(4, 1);
        movies.field(5, "abc", 50, 12);
        sprite(1, 1, 10, 10);
        sprite(2, 2, 30, 20, Ink::blend).blend = 50;
        sprite(3, 3, 200, 200, Ink::backgroundTransparent);
        SpriteChannel& shape = sprite(4, 4, 300, 100);
        shape.width = 50;
        shape.height = 40;
        shape.foreColor = 40;
        sprite(5, 5, 400, 300);
    }

    // The stage buffer against a composition of the whole stage made now.
    void expectWholeComposition() const {
        // Composed into a buffer of its own, so the stage buffer under test stays as it is. Scale
        // 1 gives both buffers the same layout, and an index can be compared directly.
        std::vector<uint32_t> whole(size_t(stageWidth) * stageHeight);
        composeScaled(whole.data(), 1);
        const std::vector<uint32_t>& composed = stage().stageBuffer;
        for (size_t i = 0; i < whole.size(); ++i) {
            // Stops at the first difference, since one bad area could otherwise report thousands
            // of pixels. The index gives the place: 641 is pixel 1,1 on a stage 640 wide.
            if (composed[i] != whole[i]) {
                ADD_FAILURE() << "pixel " << i % stageWidth << "," << i / stageWidth << " is " << std::hex
                              << composed[i] << ", the whole stage has " << whole[i];
                return;
            }
        }
    }

    MovieWindow& openWindow() {
        auto window = std::make_unique<MovieWindow>();
        window->left = 100;
        window->top = 100;
        window->right = 300;
        window->bottom = 250;
        window->open = true;
        window->context = std::make_unique<MovieContext>();
        window->context->movie = &windowMovie.movie;
        stage().windows.push_back(std::move(window));
        return *stage().windows.back();
    }

    // Kept in the fixture because the windows hold just a pointer to its movie and stay in the
    // stage after openWindow returns.
    MemoryMovie windowMovie;
};

TEST_F(StageDamageTest, EveryChangeComposesLikeTheWholeStage) {
    // Indexed by channel number, the same numbers that SetUp passes to sprite.
    SpriteChannel* channels = stage().stageContext.channels.data();
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on one another and must run in this order: a sprite is hidden before it
    // shows again, and closing the window needs the one opened two steps earlier. A new step has
    // to fit the state left by those before it.
    const std::vector<Step> steps = {
        {"nothing", [] {}},
        {"a sprite moves", [&] { channels[1].locH += 7; }},
        {"a sprite moves under a blended one", [&] { channels[1].locV += 5; }},
        {"two sprites far apart move", [&] { channels[1].locH = 500, channels[3].locV = 20; }},
        {"an ink changes", [&] { channels[3].ink = Ink::copy; }},
        {"a colour changes", [&] { channels[4].foreColor = 60; }},
        {"a blend changes", [&] { channels[2].blend = 20; }},
        {"a sprite is hidden", [&] { channels[2].visible = 0; }},
        {"a sprite shows again", [&] { channels[2].visible = 1; }},
        {"a member changes", [&] { channels[1].member = 2; }},
        {"a channel empties", [&] { channels[3].member = 0; }},
        {"a sprite leaves the stage", [&] { channels[4].locH = 700; }},
        {"a sprite is stretched", [&] { channels[1].stretch = 1, channels[1].width = 90; }},
        {"the field's text changes",
         [&] {
             // Member 5 is at index 4. Setting decoded reports that text was put into the field,
             // whether or not it differs from the old one.
             DecodedText& text = *movies.movie.castLibs[0]->members[4].textCache;
             text.text = "abcdef";
             text.decoded = true;
         }},
        {"the same text is put into the field again",
         [&] { movies.movie.castLibs[0]->members[4].textCache->decoded = true; }},
        {"the field's border changes",
         [&] {
             DecodedText& text = *movies.movie.castLibs[0]->members[4].textCache;
             text.borderSize = 2;
             text.decoded = true;
         }},
        {"the stage colour changes", [] { stage().stageColor = 90; }},
        {"the palette changes", [] { stage().currentPalette[30] = 0xFF; }},  // entry 10
        {"a window opens", [&] { openWindow(); }},
        {"a sprite moves under the window", [&] { channels[1].locH = 150, channels[1].locV = 150; }},
        {"the window closes", [] { stage().windows.back()->open = false; }},
        {"a sprite moves after the window", [&] { channels[1].locH = 20; }},
    };
    // Gives the first step an earlier frame to differ from; without it that step would test a
    // first composition instead of an unchanged one.
    composeStage();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        composeStage();
        expectWholeComposition();
    }
}

TEST_F(StageDamageTest, OnlyTheAreasOfChangedSpritesAreDrawnAgain) {
    composeStage();
    std::vector<uint32_t>& buffer = stage().stageBuffer;
    // Goes round the renderer, which therefore does not know that the pixel changed. The index is
    // y * 640 + x, so (12, 12) is 7692.
    auto mark = [&](int32_t x, int32_t y) { buffer[size_t(y) * stageWidth + size_t(x)] = poison; };
    mark(600, 20);   // far from every sprite
    mark(12, 12);    // inside sprite 1
    mark(402, 302);  // inside the field
    composeStage();
    EXPECT_EQ(pixel(600, 20), poison) << "an unchanged frame draws nothing";
    EXPECT_EQ(pixel(12, 12), poison);
    EXPECT_EQ(pixel(402, 302), poison);

    // The marks are set once and followed through the rest of the test, so each change below must
    // come after the checks that its area is still untouched.
    DecodedText& text = *movies.movie.castLibs[0]->members[4].textCache;
    text.decoded = true;  // the same text put into the field again
    composeStage();
    EXPECT_EQ(pixel(402, 302), poison) << "a field whose picture is the same is not drawn again";
    text.text = "xyz";
    text.decoded = true;
    composeStage();
    EXPECT_NE(pixel(402, 302), poison);

    // The sprite's area goes from x 10 to 49 to x 11 to 50. The mark at (12, 12) lies in both, the
    // one at (600, 20) in neither.
    stage().stageContext.channels[1].locH += 1;  // its old and new areas are drawn
    composeStage();
    EXPECT_EQ(pixel(600, 20), poison);
    EXPECT_NE(pixel(12, 12), poison);

    // No sprite covers (600, 20), so its mark goes away only when the bare stage is painted again.
    stage().stageColor = 100;  // the whole stage
    composeStage();
    EXPECT_NE(pixel(600, 20), poison);
}

}  // namespace
}  // namespace tovrank::rendertest
