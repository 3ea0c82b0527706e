// Movies written by moviekit (tests/moviefiles/fixtures/member_kinds.py, built into the build
// tree): every member kind must decode exactly as written, in both byte orders and both layouts.
// The pixel, sample and level formulas are those of the description.
#include <gtest/gtest.h>

#include "moviefiles/Movie.h"
#include "moviefiles/Sound.h"
#include "support/Fixtures.h"

namespace tovrank {
namespace {

// Loads one movie in four variants and compares each decoded member and score frame with expected
// values, the larger pictures and sounds through the small formulas below. The fixture's SetUp
// opens the variant's movie and keeps plain pointers to its two cast libraries, so the test bodies
// start from a movie that is known to have loaded. They fetch a member by number, pass it with its
// owning library to a decoder, and assert sizes before indexing into the result. Where the two
// layouts store different things, older() picks the expected value.
int gradient(int x, int y) {
    return (x * 7 + y * 13) % 256;
}
// The strict comparison leaves out points exactly 7 away from the centre (8, 8). In row 8 the set
// pixels run from x = 2 to x = 14, while x = 1 gives 49 and stays clear.
bool disc(int x, int y) {
    return (x - 8) * (x - 8) + (y - 8) * (y - 8) < 49;
}
// Spans the signed 8-bit range, -128 to 127. Sample 4 is 148 - 128 = 20.
int chimeSample(int i) {
    return (i * 37) % 256 - 128;
}
// The remainder is taken before the multiplication by 8, so values run from -16000 to 15992. That
// leaves room for the right channel to hold the exact negative in 16 bits.
int stereoLeft(int i) {
    return (i * 97) % 4000 * 8 - 16000;
}
// Climbs in steps of 50 from -10000 to 9950 and starts again every 400 samples.
int littleSample(int i) {
    return (i * 50) % 20000 - 10000;
}
// Gives levels 0 to 15. Level 0 also occurs inside the picture, as at (7, 3), where 7 + 9 = 16
// wraps round, so transparent pixels are tested away from the corner too.
int richLevel(int x, int y) {
    return (x + 3 * y) % 16;
}
// The parts are joined with OR and not masked, so each must fit in a byte. The 12 by 5 picture
// reaches 220 for red and 160 for green; an x above 12 or a y above 6 would spill into the
// neighbouring bits.
uint32_t richColor(int x, int y) {
    return uint32_t(x * 20) << 16 | uint32_t(y * 40) << 8 | 100;
}

// One row of the test matrix. The folder selects the movie to load, and the two flags state what
// the loader must detect in it by itself.
struct Variant {
    const char* folder;
    bool olderLayout;
    bool littleEndian;
};

// Owns the movie for the length of one test. The two library pointers point into it and are valid
// only while it lives.
class MoviekitKinds : public ::testing::TestWithParam<Variant> {
  protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no test runs with the library
    // pointers still null. The count must be checked before castLibs[1] is read.
    void SetUp() override {
        movie =
            loadMovie(generatedFixturePath(std::string("moviefiles/") + GetParam().folder + "/kinds.dir"));
        ASSERT_TRUE(movie) << "built by moviekit at build time";
        ASSERT_EQ(movie->castLibCount(), 2);
        internal = movie->castLibs[0].get();
        shared = movie->castLibs[1].get();
    }

    // Library numbers start at 1, so lib 1 is castLibs[0]. The check is an EXPECT because ASSERT
    // macros can only be used in functions returning void.
    CastMember& member(int number, int lib = 1) {
        CastMember* found = findMember(*movie, lib, number);
        EXPECT_TRUE(found) << lib << ":" << number;
        return *found;
    }

    bool older() const { return GetParam().olderLayout; }

    std::unique_ptr<Movie> movie;
    CastLib* internal = nullptr;
    CastLib* shared = nullptr;
};

TEST_P(MoviekitKinds, MovieAndLibraries) {
    EXPECT_EQ(movie->file->littleEndian, GetParam().littleEndian);
    EXPECT_EQ(movie->file->usesOlderLayout(), older());
    EXPECT_EQ(movie->stageWidth, 512);
    EXPECT_EQ(movie->stageHeight, 384);
    EXPECT_EQ(movie->stageColor, 7u);
    EXPECT_EQ(movie->tempo, 12);
    // Compares addresses, not colours: the movie's default palette must resolve to the very same
    // built-in table.
    EXPECT_EQ(&builtInPalette(defaultPaletteLookupId(movie->defaultPalette)), &windowsPalette());

    EXPECT_EQ(internal->name, "Internal");
    EXPECT_EQ(shared->name, "Shared");
    ASSERT_TRUE(shared->file);
    // The shared library must be backed by a chunk file of its own, not by the movie's.
    EXPECT_NE(shared->file.get(), internal->file.get());
    // A found member comes back as one number, the library in the high 16 bits and the member in
    // the low 16, so member 2 of library 2 is 131074. Both lookups pass 0 as the library and still
    // reach different libraries. "Gradient" finds the member named "gradient", so case must not
    // matter.
    EXPECT_EQ(findMemberByName(*movie, "SHARED_TEXT", 0), 2 << 16 | 2);
    EXPECT_EQ(findMemberByName(*movie, "Gradient", 0), 1 << 16 | 1);

    struct Expected {
        int number;
        int32_t type;
        const char* name;
    } expected[] = {{1, MemberType::bitmap, "gradient"},     {2, MemberType::bitmap, "gradient_stored"},
                    {3, MemberType::bitmap, "disc"},         {4, MemberType::bitmap, "nibbles"},
                    {5, MemberType::palette, "ramp"},        {6, MemberType::sound, "chime"},
                    {7, MemberType::sound, "stereo"},        {8, MemberType::sound, "little"},
                    {9, MemberType::field, "title"},         {10, MemberType::button, "ok"},
                    {11, MemberType::richText, "rich"},      {12, MemberType::shape, "shape"},
                    {13, MemberType::filmLoop, "loop"},      {14, MemberType::digitalVideo, "video"},
                    {15, MemberType::script, "frame_script"}};
    for (const Expected& e : expected) {
        EXPECT_EQ(member(e.number).type, e.type) << e.number;
        EXPECT_EQ(member(e.number).name, e.name) << e.number;
    }
    EXPECT_EQ(member(15).scriptType, 1) << "a score script";
    // The file name is optional. Falling back to an empty string turns a missing name into an
    // ordinary failed comparison.
    EXPECT_EQ(member(14).fileName.value_or(""), "INTRO.AVI");
    EXPECT_EQ(member(14).rectRight, 320);
    EXPECT_EQ(member(14).rectBottom, 240);
    // The rectangle is 100 wide and 50 high, the same size that the score test expects for the
    // sprite showing this member.
    const CastMember& shape = member(12);
    EXPECT_EQ(shape.shapeType, 3);
    EXPECT_EQ(shape.rectLeft, 10);
    EXPECT_EQ(shape.rectTop, 20);
    EXPECT_EQ(shape.rectRight, 110);
    EXPECT_EQ(shape.rectBottom, 70);
    EXPECT_EQ(shape.shapeForeColor, 35);
    EXPECT_EQ(shape.shapeBackColor, 36);
    EXPECT_EQ(shape.shapeFillType, 1);
    EXPECT_EQ(shape.shapeLineSize, 3);
    EXPECT_TRUE(member(6).infoFlags & soundPlaysOnceFlag) << "chime plays once";
}

TEST_P(MoviekitKinds, BitmapsPixelForPixel) {
    // Both members hold the same picture, so one formula checks the two of them.
    for (int number : {1, 2}) {
        const DecodedBitmap* bitmap = decodeBitmap(*internal, member(number));
        ASSERT_TRUE(bitmap) << number;
        EXPECT_EQ(bitmap->bitDepth, 8);
        // The size is asserted first because the loop indexes with it. Rows follow each other
        // without padding even though the width is odd: row 1 starts at index 37, not 38.
        ASSERT_EQ(bitmap->width, 37);
        ASSERT_EQ(bitmap->height, 23);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                ASSERT_EQ(bitmap->pixels[size_t(y * 37 + x)], gradient(x, y))
                    << number << " at " << x << "," << y;
    }
    const DecodedBitmap* gradientBitmap = decodeBitmap(*internal, member(1));
    EXPECT_EQ(gradientBitmap->left, 10);
    EXPECT_EQ(gradientBitmap->top, 20);
    EXPECT_EQ(gradientBitmap->regX, 5);
    EXPECT_EQ(gradientBitmap->regY, 6);
    // A negative id names a built-in palette. A positive one, such as the 5 below, is the number
    // of a palette member, here "ramp".
    EXPECT_EQ(gradientBitmap->paletteId, -101);
    const DecodedBitmap* stored = decodeBitmap(*internal, member(2));
    EXPECT_EQ(stored->paletteId, 5);
    // The older layout records no library for the palette, so 0 is expected there.
    EXPECT_EQ(stored->paletteCastLib, older() ? 0 : 1);

    const DecodedBitmap* discBitmap = decodeBitmap(*internal, member(3));
    ASSERT_TRUE(discBitmap);
    EXPECT_EQ(discBitmap->bitDepth, 1);
    ASSERT_EQ(discBitmap->width, 16);
    ASSERT_EQ(discBitmap->height, 16);
    // One-bit pixels are widened to a whole byte each, 0xFF for a set bit and 0x00 for a clear
    // one.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(discBitmap->pixels[size_t(y * 16 + x)], disc(x, y) ? 0xFF : 0x00) << x << "," << y;

    const DecodedBitmap* nibbles = decodeBitmap(*internal, member(4));
    ASSERT_TRUE(nibbles);
    EXPECT_EQ(nibbles->bitDepth, 4);
    EXPECT_EQ(nibbles->width, 9);
    EXPECT_EQ(nibbles->height, 7);
    // One byte per pixel: 9 x 7 = 63.
    EXPECT_EQ(nibbles->pixels, std::vector<uint8_t>(63, 0)) << "4-bit pictures decode blank";

    // The decoder is given the library that owns the member, so the lookup in library 2 goes
    // together with the shared pointer.
    const DecodedBitmap* sharedPicture = decodeBitmap(*shared, member(1, 2));
    ASSERT_TRUE(sharedPicture);
    ASSERT_EQ(sharedPicture->width, 5);
    ASSERT_EQ(sharedPicture->height, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(sharedPicture->pixels[size_t(y * 5 + x)], x * 50 + y);
}

TEST_P(MoviekitKinds, PaletteMember) {
    CastMember& ramp = member(5);
    // Loading comes first, since the loop dereferences the member's palette.
    ASSERT_TRUE(loadMemberPalette(*internal, ramp));
    // Each entry takes three bytes in the order red, green, blue. Entry 100 must be 100, 155 and
    // 300 % 256 = 44.
    for (size_t i = 0; i < 256; ++i) {
        EXPECT_EQ((*ramp.palette)[3 * i], i) << i;
        EXPECT_EQ((*ramp.palette)[3 * i + 1], 255 - i) << i;
        EXPECT_EQ((*ramp.palette)[3 * i + 2], (i * 3) % 256) << i;
    }
}

TEST_P(MoviekitKinds, SoundsSampleForSample) {
    const SoundSample* chime = decodeSound(*internal, member(6));
    ASSERT_TRUE(chime);
    EXPECT_EQ(chime->sampleRate, 11025);
    EXPECT_EQ(chime->bitsPerSample, 8);
    EXPECT_EQ(chime->channelCount, 1);
    EXPECT_FALSE(chime->loops);
    ASSERT_EQ(chime->frameCount, 3000);
    ASSERT_EQ(chime->samples.size(), 3000u);
    // Eight-bit samples are scaled to 16 bits by 256. Sample 0 becomes -128 * 256 = -32768, the
    // lowest 16-bit value, and sample 4 becomes 20 * 256 = 5120.
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(chime->samples[size_t(i)], chimeSample(i) * 256) << i;

    const SoundSample* stereo = decodeSound(*internal, member(7));
    ASSERT_TRUE(stereo);
    EXPECT_EQ(stereo->sampleRate, 22050);
    EXPECT_EQ(stereo->bitsPerSample, 16);
    EXPECT_EQ(stereo->channelCount, 2);
    EXPECT_TRUE(stereo->loops);
    ASSERT_EQ(stereo->frameCount, 2000);
    // A frame holds one sample per channel, so 2000 stereo frames make 4000 samples, left before
    // right. Frame 1 puts -15224 at index 2 and 15224 at index 3.
    ASSERT_EQ(stereo->samples.size(), 4000u);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(stereo->samples[size_t(2 * i)], stereoLeft(i)) << i;
        ASSERT_EQ(stereo->samples[size_t(2 * i + 1)], -stereoLeft(i)) << i;
    }

    const SoundSample* little = decodeSound(*internal, member(8));
    ASSERT_TRUE(little);
    EXPECT_EQ(little->sampleRate, 8000);
    ASSERT_EQ(little->frameCount, 3000);
    // Bytes read in the wrong order would show at once: sample 1 is -9950, or 0xD922, which
    // swapped would be 8921.
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(little->samples[size_t(i)], littleSample(i)) << i;
}

TEST_P(MoviekitKinds, FieldsAndButtons) {
    const DecodedText* title = decodeText(*internal, member(9));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text, "Hallo Zwindorp!\rTweede regel");
    EXPECT_EQ(title->fontName, "Comic Sans MS");
    EXPECT_EQ(title->fontSize, 18);
    EXPECT_EQ(title->fontStyle, 3);
    // The low three bytes are the colour 10, 20, 30, and a 1 sits above them in bit 24. Compare
    // text colours with plain RGB values only after masking; the back colour below has no such
    // extra bit.
    EXPECT_EQ(title->textColor, 0x10A141Eu);
    EXPECT_EQ(title->alignment, 1);
    EXPECT_EQ(title->backColor, 0xC8D2DCu);
    EXPECT_EQ(title->boxLeft, 4);
    EXPECT_EQ(title->boxTop, 6);
    EXPECT_EQ(title->boxWidth, 240);
    EXPECT_EQ(title->boxHeight, 40);
    EXPECT_EQ(title->borderSize, 2);
    EXPECT_EQ(title->margin, 3);
    EXPECT_EQ(title->boxShadow, 1);
    EXPECT_EQ(title->textShadow, 4);
    EXPECT_EQ(title->boxType, 2);

    const DecodedText* button = decodeText(*internal, member(10));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text, "OK");
    EXPECT_EQ(button->fontName, "Times New Roman");
    EXPECT_EQ(button->fontSize, 10);
    // The negative value shows that alignment must be kept as a signed number.
    EXPECT_EQ(button->alignment, -1);
    EXPECT_EQ(button->borderSize, 1);

    const DecodedText* sharedText = decodeText(*shared, member(2, 2));
    ASSERT_TRUE(sharedText);
    EXPECT_EQ(sharedText->text, "Gedeeld");
    EXPECT_EQ(sharedText->fontName, "Arial") << "from the cast file's own font map";
}

TEST_P(MoviekitKinds, RichTextPicture) {
    CastMember& rich = member(11);
    const std::vector<uint32_t>* picture = decodeRichText(*internal, rich);
    ASSERT_TRUE(picture);
    EXPECT_EQ(rich.richTextPlain, "Rijke tekst");
    EXPECT_EQ(rich.richTextBackColor, 0xFAF0E6u);
    ASSERT_EQ(rich.richTextWidth, 12);
    ASSERT_EQ(rich.richTextHeight, 5);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 12; ++x) {
            const int level = richLevel(x, y);
            // Levels 0 to 15 are stretched to 0 to 255, which is exactly 17 per level: level 7
            // gives alpha 119.
            const uint32_t alpha = level == 0 ? 0 : uint32_t(level * 255 / 15);
            const uint32_t pixel = (*picture)[size_t(y * 12 + x)];
            EXPECT_EQ(pixel >> 24, alpha) << x << "," << y;
            // Colour is compared only where something is visible, so the decoder may leave any
            // colour in a fully transparent pixel.
            if (alpha > 0) {
                EXPECT_EQ(pixel & 0xFFFFFF, richColor(x, y)) << x << "," << y;
            }
        }
    }
}

TEST_P(MoviekitKinds, ScoreFrameByFrame) {
    ASSERT_EQ(movie->score.frameCount(), 3);
    ASSERT_EQ(movie->labels.size(), 2u);
    EXPECT_EQ(labelFrame(*movie, "START"), 1);
    EXPECT_EQ(labelFrame(*movie, "einde"), 3);

    const uint16_t lib = older() ? 0 : 1;  // the older layout has no library fields
    // Labels count frames from 1 but the vector counts from 0, so the label at frame 1 refers to
    // frames[0].
    const ScoreFrame& first = movie->score.frames[0];
    EXPECT_EQ(first.tempo, 10);
    EXPECT_EQ(first.scriptMember, 15);
    EXPECT_EQ(first.scriptCastLib, lib);
    EXPECT_EQ(first.sound1Member, 6);
    EXPECT_EQ(first.sound1CastLib, lib);
    EXPECT_EQ(first.sound2Member, 0);
    struct Sprite {
        int channel, member, locH, locV, width, height, ink, blend, trails;
    } sprites[] = {{1, 1, 100, 120, 37, 23, 0, 0, 0},
                   {2, 3, 300, 200, 16, 16, 8, 0, 0},
                   {4, 12, 60, 45, 100, 50, 0, 50, 1}};
    for (const Sprite& s : sprites) {
        // The table numbers channels from 1, so channel 4 is channels[3].
        const ScoreChannel& channel = first.channels[size_t(s.channel - 1)];
        EXPECT_EQ(channel.member, s.member) << s.channel;
        EXPECT_EQ(channel.castLib, lib) << s.channel;
        EXPECT_EQ(channel.spriteType, 1) << s.channel;
        EXPECT_EQ(channel.locH, s.locH) << s.channel;
        EXPECT_EQ(channel.locV, s.locV) << s.channel;
        EXPECT_EQ(channel.width, s.width) << s.channel;
        EXPECT_EQ(channel.height, s.height) << s.channel;
        EXPECT_EQ(channel.ink, s.ink) << s.channel;
        EXPECT_EQ(channel.blend, s.blend) << s.channel;
        EXPECT_EQ(channel.trails, s.trails) << s.channel;
    }
    EXPECT_EQ(first.channels[1].foreColor, 255);
    EXPECT_EQ(first.channels[2].member, 9);
    // Channel 5 shows a member of library 2. Without a library field the older layout cannot refer
    // to it, so the channel is empty there.
    if (older()) {
        EXPECT_EQ(first.channels[4].member, 0);
    } else {
        EXPECT_EQ(first.channels[4].castLib, 2);
        EXPECT_EQ(first.channels[4].member, 1);
    }

    const ScoreFrame& second = movie->score.frames[1];
    EXPECT_EQ(second.tempo, 0) << "tempo is a one-frame setting";
    // Sprite 2 has moved from 300 to 310, while channel 1 still shows member 1 from the frame
    // before.
    EXPECT_EQ(second.channels[1].locH, 310);
    EXPECT_EQ(second.channels[0].member, 1);
    // The older layout keeps the transition's settings in the frame itself. The newer one refers
    // to a transition member, number 16 in library 1.
    if (older()) {
        EXPECT_EQ(second.transitionType, 7);
        EXPECT_EQ(second.transitionDuration, 1000);
        EXPECT_EQ(second.transitionChunkSize, 4);
        EXPECT_EQ(second.transitionChangeArea, 0);
    } else {
        EXPECT_EQ(second.transitionCastLib, 1);
        EXPECT_EQ(second.transitionMember, 16);
    }

    const ScoreFrame& third = movie->score.frames[2];
    EXPECT_EQ(third.channels[0].member, 0) << "cleared";
    EXPECT_EQ(third.channels[1].member, 3);
    EXPECT_EQ(third.paletteId, 5);
    EXPECT_EQ(third.paletteCastLib, lib);
    EXPECT_EQ(third.paletteRate, 10);
    // The palette change belongs to the third frame alone and must not show up one frame early.
    EXPECT_EQ(second.paletteId, 0);
}

TEST_P(MoviekitKinds, FilmLoopScore) {
    CastMember& loop = member(13);
    EXPECT_EQ(loop.rectRight, 24);
    EXPECT_EQ(loop.rectBottom, 16);
    const Score* score = filmLoopScore(*internal, loop);
    ASSERT_TRUE(score);
    ASSERT_EQ(score->frameCount(), 2);
    // Sprites inside a film loop carry 0xFFFF as their library in the newer layout, where the
    // movie's own score has 1. Code that looks up loop sprites must handle that value.
    const uint16_t ownLibrary = older() ? 0 : 0xFFFF;
    const int locH[] = {8, 12};
    for (size_t f = 0; f < 2; ++f) {
        const ScoreChannel& channel = score->frames[f].channels[0];
        EXPECT_EQ(channel.member, 3) << f;
        EXPECT_EQ(channel.castLib, ownLibrary) << f;
        EXPECT_EQ(channel.locH, locH[f]) << f;
        EXPECT_EQ(channel.locV, 8) << f;
        EXPECT_EQ(channel.width, 16) << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, MoviekitKinds,
                         ::testing::Values(Variant{"rifx-newer", false, false},
                                           Variant{"xfir-newer", false, true},
                                           Variant{"rifx-older", true, false},
                                           Variant{"xfir-older", true, true}),
                         [](const auto& test) {
                             std::string name = test.param.folder;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "rifx-newer" becomes "rifxnewer". Each folder name needs
                             // exactly one dash: without one, erase would throw, and a second one
                             // would remain in the name.
                             name.erase(name.find('-'), 1);
                             return name;
                         });

}  // namespace
}  // namespace tovrank
