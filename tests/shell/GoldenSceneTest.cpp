// Complete scenes played headless and compared pixel for pixel with golden images under
// tests/golden/. TOVRANK_BLESS=1 writes the current images over the goldens instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Files.h"
#include "base/Png.h"
#include "base/Text.h"
#include "engine/PlaybackFixture.h"
#include "platform/Platform.h"
#include "shell/HeadlessInput.h"
#include "shell/InputQueue.h"
#include "shell/MainLoop.h"
#include "shell/ProcessState.h"
#include "shell/Startup.h"
#include "shell/StartupServices.h"
#include "support/Environment.h"
#include "support/GoldenImage.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace tovrank::playbacktest {
namespace {

using testing::ArgbImage;

// The movie name also names the shot file, the golden image and the test case, so it has to be
// unique and made of letters, digits or underscores.
struct Scene {
    const char* movie;
    int shotIteration;  // the film loop's second frame shows from the second iteration on
    bool needsFonts;
};

// A new entry needs a golden image of the same name, which a run with TOVRANK_BLESS=1 writes.
const Scene scenes[] = {
    {"bitmaps", 1, false},
    {"shapes", 3, false},
    {"text", 1, true},
};

class GoldenSceneTest : public ::testing::TestWithParam<Scene> {
  protected:
    void SetUp() override { resetProcessState(); }
    void TearDown() override { resetProcessState(); }

    // The stage of the scene after `shotIteration` iterations, as the shot file has it.
    std::optional<ArgbImage> play(const Scene& scene) {
        const std::string shot = out.path() + "/" + scene.movie + ".bmp";
        // Holds the program's log back and shows it only when the exit status is wrong.
        LogCapture capture;
        const int status = runTovrank({"--shot", std::to_string(scene.shotIteration), shot, "--movie",
                                       scene.movie, generatedFixturePath("golden")});
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The empty optional below tells the caller to stop.
        EXPECT_EQ(status, 0) << capture.text();
        const auto bytes = testing::readImageFile(shot);
        if (!bytes) return std::nullopt;
        return testing::decodeArgbBmp(*bytes);
    }

    TempFolder out;
    // Must stay declared before the two environment members: they take its path when they are
    // built, and are destroyed before it. Setting both variables keeps the program's data out of
    // the user's own folders.
    TempFolder save;
    ScopedEnvironment xdg{"XDG_DATA_HOME", save.path()};
    ScopedEnvironment appData{"APPDATA", save.path()};
};

// Compares `actual` with the golden image `name`.bmp (or writes it when blessing).
void expectGolden(const std::string& name, const ArgbImage& actual) {
    // Encoding comes first in both modes, so a scene with too many colours fails when blessing
    // too, not at the next comparison.
    const auto encoded = testing::encodeRle8Bmp(actual);
    ASSERT_TRUE(encoded) << name << " has more than 256 colours";

    const std::string goldenPath = std::string(TOVRANK_GOLDEN_DIR) + "/" + name + ".bmp";
    if (testing::blessingGoldenImages()) {
        ASSERT_TRUE(testing::writeImageFile(goldenPath, *encoded));
        std::printf("blessed %s\n", goldenPath.c_str());
        // A blessing run compares nothing and passes.
        return;
    }
    const auto goldenBytes = testing::readImageFile(goldenPath);
    ASSERT_TRUE(goldenBytes) << "no golden image " << goldenPath << " (TOVRANK_BLESS=1 writes it)";
    const std::optional<ArgbImage> golden = testing::decodeRle8Bmp(*goldenBytes);
    ASSERT_TRUE(golden) << goldenPath << " is not an RLE8 BMP";

    const std::string difference = testing::firstDifference(*golden, actual);
    if (!difference.empty()) {
        const std::string actualPath = std::string(TOVRANK_TEST_OUTPUT_DIR) + "/golden/" + name + ".bmp";
        // These are the same bytes that blessing would write, so the file can be opened beside the
        // golden image or copied over it.
        testing::writeImageFile(actualPath, *encoded);
        ADD_FAILURE() << name << " differs from " << goldenPath << " at " << difference
                      << "\nactual image: " << actualPath;
    }
}

TEST_P(GoldenSceneTest, TheStageMatchesTheGoldenImage) {
    const Scene& scene = GetParam();
#ifdef _WIN32
    // Glyphs come from the system's fonts; the goldens are drawn with FreeType.
    if (scene.needsFonts) GTEST_SKIP() << "text scenes are compared with FreeType only";
#endif
    const std::optional<ArgbImage> actual = play(scene);
    ASSERT_TRUE(actual) << "no screenshot of " << scene.movie;
    // The size is checked ahead of the comparison, so a wrong stage size is reported as such, and
    // a blessing run cannot store it.
    ASSERT_EQ(actual->width, 640);
    ASSERT_EQ(actual->height, 480);
    expectGolden(scene.movie, *actual);
}

INSTANTIATE_TEST_SUITE_P(Scenes, GoldenSceneTest, ::testing::ValuesIn(scenes),
                         [](const auto& test) { return std::string(test.param.movie); });

// The bitmaps scene with a texture pack written here: the tile (drawn in eight inks and stretched) is
// replaced by a picture of `scale` times its size with detail finer than a stage pixel, a
// see-through corner and a disc in its white middle; the backdrop and the 1-bit stripes keep their
// own pixels. The pack's size sets the scale, and the high-resolution shot is compared.
class GoldenHighResolutionTest : public ::testing::TestWithParam<int32_t> {
  protected:
    void SetUp() override { resetProcessState(); }
    void TearDown() override { resetProcessState(); }

    int run(const std::vector<std::string>& extra, const std::string& shot) {
        std::vector<std::string> arguments = {"--shot", "1", shot, "--movie", "bitmaps"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        // The fixture folder goes last, after the extra options.
        arguments.push_back(generatedFixturePath("golden"));
        LogCapture capture;
        const int status = runTovrank(arguments);
        // A test runs the program twice in one process, so the state has to be cleared between the
        // runs for the second to start fresh.
        resetProcessState();
        EXPECT_EQ(status, 0) << capture.text();
        return status;
    }

    // The tile's dumped picture, and its file name.
    std::optional<std::pair<std::string, ArgbPicture>> dumpedTile() {
        const std::string folder = save.path() + "/TovrankRE/mods/dump/bitmaps";
        for (const std::string& name : platform::listFolder(folder)) {
            // True unless the name starts with this prefix. The rest of the name is left open and
            // returned whole, because the replacement picture must be saved under exactly that
            // name.
            if (name.rfind("tile_40x40_", 0) != 0) continue;
            const auto bytes = readWholeFile(folder + "/" + name);
            if (!bytes) return std::nullopt;
            // A match that does not decode is skipped and the listing goes on, whereas an
            // unreadable one ends the search above.
            if (auto picture = decodePng(*bytes)) return std::make_pair(name, std::move(*picture));
        }
        return std::nullopt;
    }

    static ArgbPicture finer(const ArgbPicture& tile, int32_t scale) {
        ArgbPicture out{tile.width * scale, tile.height * scale, {}};
        const int32_t centre = out.width / 2;
        for (int32_t y = 0; y < out.height; ++y)
            for (int32_t x = 0; x < out.width; ++x) {
                // Integer division spreads each tile pixel over a block of scale by scale. With
                // scale 2 and a tile 40 wide, x = 5 and y = 3 read tile pixel (2, 1), which is
                // index 1 * 40 + 2 = 42.
                uint32_t color = tile.pixels[size_t(y / scale) * size_t(tile.width) + size_t(x / scale)];
                // Read before the colour changes and without the alpha byte. It keeps the next two
                // rules apart: the diagonal lines fall on coloured pixels, the disc on white ones.
                const bool white = (color & 0xFFFFFF) == 0xFFFFFF;
                const int32_t dx = x - centre, dy = y - centre;
                if (!white && (x + y) % 3 == 0) color = 0xFF2040A0;
                // The radius is 11 tile pixels at either scale: with scale 2 it is 22, so the
                // squared distance must be below 484.
                if (white && dx * dx + dy * dy < 11 * 11 * scale * scale) color = 0xFF20A040;
                // Comes last so that it overrides the lines and the disc. Its alpha of 0x40 is
                // about a quarter opaque, and with scale 2 it covers 12 by 4 pixels.
                if (x < 6 * scale && y < 2 * scale) color = 0x40FF0000;
                out.pixels.push_back(color);
            }
        return out;
    }

    TempFolder out;
    TempFolder save;
    ScopedEnvironment xdg{"XDG_DATA_HOME", save.path()};
    ScopedEnvironment appData{"APPDATA", save.path()};
};

TEST_P(GoldenHighResolutionTest, TheHighResolutionShotMatchesTheGoldenImage) {
    const int32_t scale = GetParam();
    // The first run only serves to dump the bitmaps, which gives the tile's file name and pixels
    // for building the pack. The second run, without the option, draws with that pack.
    ASSERT_EQ(run({"--dumptex"}, out.path() + "/dump.bmp"), 0);
    const auto tile = dumpedTile();
    ASSERT_TRUE(tile) << "no dump of the tile";
    const ArgbPicture picture = finer(tile->second, scale);
    const std::vector<uint8_t> png = encodeArgbPng(picture.pixels.data(), picture.width, picture.height);
    const std::string textures = save.path() + "/TovrankRE/mods/textures";
    // u8path reads the string as UTF-8 whatever the system's own encoding is.
    std::filesystem::create_directories(std::filesystem::u8path(textures));
    ASSERT_TRUE(testing::writeImageFile(textures + "/" + tile->first, png));

    const std::string shot = out.path() + "/scene.bmp";
    ASSERT_EQ(run({}, shot), 0);
    // The high-resolution shot lies beside the normal one, with .hd.bmp added to the full name:
    // scene.bmp.hd.bmp.
    const auto bytes = testing::readImageFile(shot + ".hd.bmp");
    ASSERT_TRUE(bytes) << "no high-resolution shot";
    const std::optional<ArgbImage> actual = testing::decodeArgbBmp(*bytes);
    ASSERT_TRUE(actual);
    ASSERT_EQ(actual->width, 640 * scale);
    ASSERT_EQ(actual->height, 480 * scale);
    // Each scale has its own golden image, bitmaps-2x for 1280 by 960 and bitmaps-4x for 2560 by
    // 1920.
    expectGolden(formatText("bitmaps-%dx", scale), *actual);
}

INSTANTIATE_TEST_SUITE_P(Scales, GoldenHighResolutionTest, ::testing::Values(2, 4),
                         [](const auto& test) { return formatText("x%d", test.param); });

// The golden image format itself: exact round trips through every RLE8 coding path.
TEST(GoldenImageTest, EncodingRoundTripsExactly) {
    // Builds a picture row by row from a colour function and forces the alpha to opaque, since the
    // encoder refuses anything else.
    auto image = [](int32_t width, int32_t height, auto colorAt) {
        ArgbImage made{width, height, {}};
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                made.pixels.push_back(0xFF000000 | uint32_t(colorAt(x, y)));
        return made;
    };
    struct Case {
        const char* name;
        ArgbImage image;
    };
    // Each picture aims at one edge of the format. A run's length is one byte, so 600 equal pixels
    // need at least three runs (255 + 255 + 90), and 256 colours fill the palette exactly.
    const Case cases[] = {
        {"one colour", image(640, 480, [](int, int) { return 0x336699; })},
        {"runs longer than 255", image(700, 3, [](int x, int) { return x < 600 ? 0x10 : 0x20; })},
        {"odd literal stretches", image(7, 5, [](int x, int y) { return x * 31 + y * 7; })},
        {"single pixels between runs", image(9, 2, [](int x, int) { return x % 3 == 0 ? 1 : 2 + x; })},
        {"one pixel", image(1, 1, [](int, int) { return 0xFFFFFF; })},
        {"256 colours", image(16, 16, [](int x, int y) { return (y * 16 + x) * 0x010101; })},
    };
    for (const Case& c : cases) {
        const auto encoded = testing::encodeRle8Bmp(c.image);
        ASSERT_TRUE(encoded) << c.name;
        // The compression field starts at byte 30: 14 bytes of file header, then 16 into the info
        // header.
        EXPECT_EQ((*encoded)[30], 1) << c.name;  // BI_RLE8
        const auto decoded = testing::decodeRle8Bmp(*encoded);
        ASSERT_TRUE(decoded) << c.name;
        EXPECT_EQ(decoded->width, c.image.width) << c.name;
        EXPECT_EQ(decoded->height, c.image.height) << c.name;
        EXPECT_EQ(decoded->pixels, c.image.pixels) << c.name;
    }
    const ArgbImage flat = image(640, 480, [](int x, int y) {
        return x < 320 ? 0xFF0000 : y < 240 ? 0x00FF00 : 0;
    });
    // Shows that runs are really used. A row needs two runs for each half, 8 bytes with a 2-byte
    // row end, so 480 rows take about 4800 bytes besides header and palette; uncompressed it would
    // be 307200.
    EXPECT_LT(testing::encodeRle8Bmp(flat)->size(), 8000u);
}

TEST(GoldenImageTest, RefusesWhatItCannotHoldAndDamagedFiles) {
    // One colour more than an 8-bit palette can hold.
    ArgbImage manyColours{257, 1, {}};
    for (uint32_t k = 0; k < 257; ++k)
        manyColours.pixels.push_back(0xFF000000 | k);
    EXPECT_FALSE(testing::encodeRle8Bmp(manyColours));
    // The format stores no alpha, so a half-transparent pixel is refused and not silently made
    // opaque.
    EXPECT_FALSE(testing::encodeRle8Bmp(ArgbImage{1, 1, {0x80FFFFFF}}));

    const std::vector<uint8_t> good =
        *testing::encodeRle8Bmp(ArgbImage{4, 2, std::vector<uint32_t>(8, 0xFF123456)});
    std::vector<uint8_t> truncated(good.begin(), good.end() - 2);  // no end-of-bitmap marker
    EXPECT_FALSE(testing::decodeRle8Bmp(truncated));
    std::vector<uint8_t> overlong = good;
    // Counts on the data ending in a run, an end-of-row pair and the end marker, two bytes each.
    // The byte changed is the last run's length, 4 in a row of 4 pixels.
    overlong[overlong.size() - 6] = 9;  // a run past the row's end
    EXPECT_FALSE(testing::decodeRle8Bmp(overlong));
    // Twenty bytes end inside the headers, so the decoder has to check the length before it reads
    // the fields.
    EXPECT_FALSE(testing::decodeRle8Bmp(std::vector<uint8_t>(good.begin(), good.begin() + 20)));
}

}  // namespace
}  // namespace tovrank::playbacktest
