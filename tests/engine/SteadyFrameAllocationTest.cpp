// A steady frame allocates nothing: once every picture, mask, text image and scratch row exists,
// composing the same stage again must not touch the heap. The global allocation functions of this
// test program count the allocations (not under the sanitizers, which own those functions).
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "engine/Inks.h"
#include "engine/RenderFixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define TOVRANK_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Tested in a nested condition because a preprocessor without __has_feature could not parse the
// call, even behind a defined check on the same line.
#define TOVRANK_COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef TOVRANK_COUNTS_ALLOCATIONS
#define TOVRANK_COUNTS_ALLOCATIONS 1
#endif

#if TOVRANK_COUNTS_ALLOCATIONS
namespace {
// Counts from program start, including what runs before main, so the test compares two readings
// instead of expecting a fixed number.
size_t allocationCount = 0;

// Uses malloc because calling operator new here would recurse. A size of 0 asks for one byte,
// since malloc(0) may return null while operator new must return a usable pointer or throw.
void* countedAllocation(size_t size) {
    ++allocationCount;
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(size_t size) {
    return countedAllocation(size);
}
void* operator new[](size_t size) {
    return countedAllocation(size);
}
// The blocks come from malloc, so the replaced delete forms must all hand them to free.
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
// Compilers may call this sized form instead of the plain one; free does not need the size.
void operator delete(void* block, size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, size_t) noexcept {
    std::free(block);
}
#endif

namespace tovrank::rendertest {
namespace {

class SteadyFrameAllocationTest : public RenderTest {};

TEST_F(SteadyFrameAllocationTest, ComposingTheSameStageAgainAllocatesNothing) {
#if !TOVRANK_COUNTS_ALLOCATIONS
    GTEST_SKIP() << "the sanitizers own the allocation functions";
#else
    std::vector<std::vector<uint8_t> > rows(30, std::vector<uint8_t>(40, 9));
    rows[0][0] = 0;
    movies.bitmap(1, rows);
    movies.bitmap(2, {{1, 0}, {0, 1}}, 1);
    DecodedText& text = movies.field(3, "two words\nand more", 40, 10);
    text.boxType = 0;
    text.borderSize = 1;
    text.boxShadow = 2;
    movies.shape(4, 0);
    CastMember& rich = movies.member(5, MemberType::richText);
    rich.richTextWidth = 2;
    rich.richTextHeight = 1;
    rich.richTextImage = {0xFF000000, 0x80000000};
    ScoreFrame loopFrame;
    loopFrame.channels[0].member = 1;
    movies.filmLoop(6, {loopFrame}, {0, 0, 40, 30});

    const int32_t inks[] = {Ink::copy,  Ink::transparent,           Ink::matte,
                            Ink::blend, Ink::backgroundTransparent, Ink::darkest};
    int32_t channel = 1;
    for (int32_t ink : inks) {
        // The six inks fill channels 1 to 6 with the same bitmap, so the sprites below start at
        // channel 7.
        sprite(channel, 1, 10 * channel, 5 * channel, ink);
        ++channel;
    }
    sprite(channel++, 2, 300, 10);
    sprite(channel++, 3, 300, 100);
    sprite(channel++, 4, 400, 10).width = 20;
    sprite(channel++, 5, 400, 100).width = 5;
    sprite(channel++, 6, 500, 200);
    SpriteChannel& stretched = sprite(channel++, 1, 0, 300);
    stretched.stretch = 1;
    stretched.width = 97;
    stretched.height = 13;
    // Channel 8 is the field, member 3: six inks, then member 2 in channel 7. Adding an ink above
    // moves the field, and this number has to follow.
    renderer().hooks.focusedFieldChannel = [](const MovieContext&) { return 8; };

    auto window = std::make_unique<MovieWindow>();
    window->left = 320;
    window->top = 240;
    window->right = 400;
    window->bottom = 300;
    window->open = true;
    window->context = std::make_unique<MovieContext>();
    window->context->movie = &movies.movie;
    // Copies the sprite as set up above, so it has to come after the loop over the inks.
    window->context->channels[1] = stage().stageContext.channels[1];
    stage().windows.push_back(std::move(window));

    std::vector<uint32_t> scaled(size_t(stageWidth * 2) * size_t(stageHeight * 2));
    // Frames within one caret phase (a blink renders the focused field's image again).
    for (int warmUp = 0; warmUp < 2; ++warmUp) {
        composeStage();
        composeScaled(scaled.data(), 2);
    }
    const size_t before = allocationCount;
    // If the replaced operators were not in use the count would stay 0, and the comparison at the
    // end would pass without testing anything.
    ASSERT_GT(before, 0u) << "allocations are not counted";
    // composeStage may find nothing to draw in an unchanged frame, while composeScaled composes
    // the whole stage and so runs through the drawing of all the sprites.
    for (int frame = 0; frame < 4; ++frame) {
        composeStage();
        composeScaled(scaled.data(), 2);
    }
    // Taken before the check, so that nothing the check itself allocates is counted.
    const size_t allocations = allocationCount - before;
    EXPECT_EQ(allocations, 0u);
#endif
}

}  // namespace
}  // namespace tovrank::rendertest
