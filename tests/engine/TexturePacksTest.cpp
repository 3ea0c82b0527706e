// Texture packs written by the tests into temporary save and program folders: the names that
// qualify, the stage scale they give, the hash, replacements drawn by the renderer and dumps.
#include "engine/TexturePacks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "base/Files.h"
#include "base/Png.h"
#include "base/Text.h"
#include "engine/RenderFixture.h"
#include "engine/StageDamage.h"
#include "platform/Platform.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace tovrank::rendertest {
namespace {

// The hash folded one byte at a time, written out here on its own as the reference.
uint64_t bytewiseHash(const DecodedBitmap& bitmap) {
    uint64_t state = 0x14650FB0739D0383ull;
    // The byte is mixed in before the multiplication, and the product wraps at 64 bits. The order
    // of the bytes therefore matters.
    auto fold = [&](uint8_t byte) { state = (state ^ byte) * 0x100000001B3ull; };
    // Twelve bytes precede the pixels: width, height and depth as 32-bit values, lowest byte
    // first. A width of 258 is folded as 2, 1, 0, 0.
    for (int32_t value : {bitmap.width, bitmap.height, bitmap.bitDepth})
        for (int shift = 0; shift < 32; shift += 8)
            fold(uint8_t(uint32_t(value) >> shift));
    for (uint8_t p : bitmap.pixels)
        fold(p);
    return state;
}

std::string pngBytes(int32_t width, int32_t height, uint32_t color = 0xFF336699) {
    // One colour throughout, so a single pixel on the stage is enough to tell that this picture
    // was drawn.
    const std::vector<uint32_t> pixels(size_t(width) * size_t(height), color);
    const std::vector<uint8_t> png = encodeArgbPng(pixels.data(), width, height);
    return std::string(png.begin(), png.end());
}

std::string hashName(const char* prefix, uint64_t hash) {
    // The hash is padded to 16 digits, the length a name must have to qualify. The size of the
    // original, where wanted, goes into the prefix.
    return formatText("%s_%016llx.png", prefix, static_cast<unsigned long long>(hash));
}

class TexturePacksTest : public RenderTest {
  protected:
    // Writes a PNG of the given size into the save folder's texture folder.
    void pack(const std::string& relative, int32_t width, int32_t height, uint32_t color = 0xFF336699) {
        save.write("mods/textures/" + relative, pngBytes(width, height, color));
    }
    void init(bool dump = false, int32_t option = 0) {
        // Files have to be written before this call, because it is what scans the folders. An
        // option of 0 lets the pack decide the scale.
        initTexturePacks(save.path(), program.path(), dump, option);
    }

    // Two separate folders, since packs are looked for in both. pack() writes to this one; tests
    // write to the other directly.
    TempFolder save;
    TempFolder program;
};

TEST(BitmapHash, EqualsFoldingByteByByteForEveryRemainder) {
    // A constant seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int32_t depth : {1, 8})
        for (int32_t width = 1; width <= 9; ++width)
            for (int32_t height = 1; height <= 3; ++height) {
                DecodedBitmap bitmap;
                bitmap.width = width;
                bitmap.height = height;
                bitmap.bitDepth = depth;
                for (int32_t i = 0; i < width * height; ++i)
                    bitmap.pixels.push_back(uint8_t(random()));
                EXPECT_EQ(bitmapHash(bitmap), bytewiseHash(bitmap)) << width << "x" << height;
            }
    // Size and depth are part of the hash: the same bytes in another shape differ.
    DecodedBitmap wide, tall;
    // The two shapes are 4 x 1 and 1 x 4 with the same four bytes, so only the size in front of
    // the pixels can separate their hashes.
    wide.width = tall.height = 4;
    wide.height = tall.width = 1;
    wide.bitDepth = tall.bitDepth = 8;
    wide.pixels = tall.pixels = {1, 2, 3, 4};
    EXPECT_NE(bitmapHash(wide), bitmapHash(tall));
    // The empty fold of a 0 x 0 bitmap: the seed through twelve bytes only.
    DecodedBitmap empty;
    empty.bitDepth = 8;
    EXPECT_EQ(bitmapHash(empty), bytewiseHash(empty));
}

TEST(TextureNames, QualifyOnlyWithTheHashAtTheEnd) {
    struct Case {
        const char* name;
        bool qualifies;
        uint64_t hash;
        int32_t width, height;
    };
    // A name needs an underscore, exactly 16 hex digits in either case and .png at the end; 15 or
    // 17 digits fail. The size is optional and read leniently: "64X32" yields width 64 and height
    // 0 because the x must be lower case, and "x32" yields nothing. Neither stops the name from
    // qualifying.
    const Case cases[] = {
        {"door_64x32_00000000DEADBEEF.png", true, 0xDEADBEEF, 64, 32},
        {"door_00000000deadbeef.png", true, 0xDEADBEEF, 0, 0},
        {"DOOR_64x32_FFFFFFFFFFFFFFFF.PNG", true, ~uint64_t(0), 64, 32},
        {"a_b_3x4_0123456789abcdef.png", true, 0x0123456789ABCDEF, 3, 4},
        {"_0000000000000001.png", true, 1, 0, 0},
        {"big_64X32_0000000000000001.png", true, 1, 64, 0},
        {"odd_x32_0000000000000001.png", true, 1, 0, 0},
        {"0000000000000001.png", false, 0, 0, 0},
        {"door_0000000DEADBEEF.png", false, 0, 0, 0},
        {"door_000000000DEADBEEF.png", false, 0, 0, 0},
        {"door_64x32_00000000DEADBEEG.png", false, 0, 0, 0},
        {"door_64x32_00000000DEADBEEF.jpg", false, 0, 0, 0},
        {"door_64x32_00000000DEADBEEF.png.txt", false, 0, 0, 0},
        {"door-64x32-00000000DEADBEEF.png", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto parsed = parseTextureName(c.name);
        // Asserted, because the checks below read the parsed value and must not run on an empty
        // one.
        ASSERT_EQ(parsed.has_value(), c.qualifies) << c.name;
        if (!parsed) continue;
        EXPECT_EQ(parsed->hash, c.hash) << c.name;
        EXPECT_EQ(parsed->sourceWidth, c.width) << c.name;
        EXPECT_EQ(parsed->sourceHeight, c.height) << c.name;
    }
}

TEST(TextureNames, DumpNamesReplaceCharactersFilesCannotCarry) {
    const std::string named = "my pic.big";
    // The dot is replaced as well as the space, although a file name could carry both.
    EXPECT_EQ(dumpNamePart(&named), "my_pic_big");
    const std::string awkward = "a-b\\c/d:e*f?g\"h<i>j|k";
    EXPECT_EQ(dumpNamePart(&awkward), "a_b_c_d_e_f_g_h_i_j_k");
    const std::string longName(50, 'n');
    // Long names are cut to 40 characters, which leaves room for the size and the hash that
    // follow.
    EXPECT_EQ(dumpNamePart(&longName), std::string(40, 'n'));
    const std::string empty;
    // An empty name and a missing one both get the stand-by name, so a dump never starts with a
    // bare underscore.
    EXPECT_EQ(dumpNamePart(&empty), "bitmap");
    EXPECT_EQ(dumpNamePart(nullptr), "bitmap");
}

TEST_F(TexturePacksTest, TheStageScaleFollowsThePicturesOrTheOption) {
    struct File {
        const char* name;
        int32_t width, height;
    };
    struct Case {
        const char* what;
        std::vector<File> files;
        int32_t option;
        int32_t scale;
    };
    // A picture's factor is its width and height against the size in its name: 300 / 64 is about
    // 4.7, rounds to 5 and is capped at 4, while 95 / 64 is about 1.5 but below the half and gives
    // 1. A name without a size has no say. An option other than 0 overrides the pack and is capped
    // at 4 too.
    const Case cases[] = {
        {"named sizes and unnamed sizes both load",
         {{"door_64x32_00000000DEADBEEF.png", 64, 32}, {"door_00000000deadbeef.png", 640, 320}},
         0,
         1},
        {"twice the named size", {{"door_64x32_0000000000000001.png", 128, 64}}, 0, 2},
        {"rounded factor 5 capped at 4", {{"tree_64x64_0000000000000002.png", 300, 300}}, 0, 4},
        {"rounding down", {{"tree_64x64_0000000000000002.png", 95, 95}}, 0, 1},
        {"the largest factor wins",
         {{"a_10x10_0000000000000003.png", 30, 30}, {"b_10x10_0000000000000004.png", 20, 20}},
         0,
         3},
        {"option 3 over a pack of 2", {{"door_64x32_0000000000000001.png", 128, 64}}, 3, 3},
        {"option 1 over a pack of 2", {{"door_64x32_0000000000000001.png", 128, 64}}, 1, 1},
        {"option 9 gives 4", {}, 9, 4},
        {"no pack, no option", {}, 0, 1},
    };
    for (const Case& c : cases) {
        // The cases share one save folder, so files of the previous case would be counted again.
        std::filesystem::remove_all(std::filesystem::u8path(save.path() + "/mods"));
        for (const File& file : c.files)
            pack(file.name, file.width, file.height);
        LogCapture log;
        init(false, c.option);
        EXPECT_EQ(stageScale(), c.scale) << c.what;
        EXPECT_EQ(texturePacks().entries.size(), c.files.size()) << c.what;
        // The log line is expected only when something was loaded; an option by itself stays
        // silent.
        const std::string expected = c.files.empty()
                                         ? std::string()
                                         : formatText("[texpack] %d vervangende plaatjes, beeld op %dx\n",
                                                      int(c.files.size()), c.scale);
        EXPECT_EQ(log.text(), expected) << c.what;
        // The renderer asks for the scale through this hook, so it has to give the same answer as
        // stageScale().
        EXPECT_EQ(renderer().hooks.stageScale(), c.scale) << c.what;
    }
}

TEST_F(TexturePacksTest, FoldersAreScannedToDepthEightWithoutDotEntries) {
    pack("d0_1x1_0000000000000010.png", 1, 1);
    // Eight folders down is the last level scanned; the file one level deeper is left out.
    pack("1/2/3/4/5/6/7/8/deep_1x1_0000000000000011.png", 1, 1);
    pack("1/2/3/4/5/6/7/8/9/deeper_1x1_0000000000000012.png", 1, 1);
    // A leading dot excludes a whole folder here and a single file in the next line, though both
    // files are otherwise valid.
    pack(".hidden/x_1x1_0000000000000013.png", 1, 1);
    pack(".dot_1x1_0000000000000014.png", 1, 1);
    // The content is a real PNG, so it is the name that keeps this file out.
    pack("notes.txt", 1, 1);
    program.write("mods/textures/prog_1x1_000000000000000f.png", pngBytes(1, 1));
    init();
    std::vector<uint64_t> hashes;
    for (const TextureEntry& entry : texturePacks().entries)
        hashes.push_back(entry.hash);
    // The order is part of the check: the program folder's 0x0F comes before the two from the save
    // folder.
    EXPECT_EQ(hashes, (std::vector<uint64_t>{0x0F, 0x10, 0x11}));
    EXPECT_EQ(fileNameOf(texturePacks().entries[0].path), "prog_1x1_000000000000000f.png");
    EXPECT_EQ(texturePacks().entries[0].pngWidth, 1);
}

TEST_F(TexturePacksTest, TheSameFolderIsScannedOnceAndMissingFoldersAreSilent) {
    pack("d_1x1_0000000000000010.png", 1, 1);
    LogCapture log;
    // Save and program folder are the same here. Scanning it twice would give two entries for one
    // file.
    initTexturePacks(save.path(), save.path(), false, 0);
    EXPECT_EQ(texturePacks().entries.size(), 1u);
    // A new call replaces the entries of the last one, even when it finds no folder at all.
    initTexturePacks(save.path() + "/nowhere", program.path() + "/nowhere", false, 0);
    EXPECT_TRUE(texturePacks().entries.empty());
    // The whole log is compared, so the second call is shown to have added no line.
    EXPECT_EQ(log.text(), "[texpack] 1 vervangende plaatjes, beeld op 1x\n");
}

TEST_F(TexturePacksTest, FilesThatAreNotPngOrTooLargeAreLeftOutWithALogLine) {
    std::string absurd = pngBytes(2, 2);
    // In a PNG the width starts at byte 16, after the 8-byte signature and the length and type of
    // the first chunk. Changing its highest byte is enough to make it absurd.
    absurd[16] = 0x7F;  // width 0x7F000002
    save.write("mods/textures/text_1x1_0000000000000001.png", "just some text");
    save.write("mods/textures/huge_1x1_0000000000000002.png", absurd);
    // Twenty bytes end right after the width, so the height is missing and the header cannot be
    // read whole.
    save.write("mods/textures/cut_1x1_0000000000000003.png", pngBytes(2, 2).substr(0, 20));
    pack("fine_1x1_0000000000000004.png", 2, 2);
    LogCapture log;
    init();
    ASSERT_EQ(texturePacks().entries.size(), 1u);
    EXPECT_EQ(texturePacks().entries[0].hash, 4u);
    // Each line is searched for on its own, so the order in which the folder is read does not
    // matter.
    for (const char* name :
         {"text_1x1_0000000000000001.png", "huge_1x1_0000000000000002.png", "cut_1x1_0000000000000003.png"}) {
        const std::string line =
            formatText("[texpack] geen PNG: %s\n",
                       joinPath(joinPath(joinPath(save.path(), "mods"), "textures"), name).c_str());
        EXPECT_NE(log.text().find(line), std::string::npos) << log.text();
    }
}

TEST_F(TexturePacksTest, AReplacementIsLoadedOnceAndDrawnInsteadOfTheBitmap) {
    DecodedBitmap& bitmap = movies.solidBitmap(1, 2, 2, 100);
    // The name says 2 x 2 and the picture is 4 x 4, which is where the scale of 2 comes from. The
    // hash must be taken from the bitmap as it will be drawn.
    pack(hashName("door_2x2", bitmapHash(bitmap)), 4, 4, 0xFF00FF00);
    init();
    EXPECT_EQ(stageScale(), 2);
    sprite(1, 1, 10, 10);
    // Composing triggers the lookup; until then the entry is just a path and a size.
    composeStage();
    EXPECT_TRUE(bitmap.replacementLookedUp);
    EXPECT_EQ(bitmap.bitmapHash, bitmapHash(bitmap));
    EXPECT_EQ(bitmap.replacementWidth, 4);
    EXPECT_EQ(pixel(10, 10), 0xFF00FF00);
    // Removing the file changes nothing: the picture is kept with the bitmap.
    std::filesystem::remove_all(std::filesystem::u8path(save.path() + "/mods"));
    const uint32_t* hiRes = composeHiRes();
    ASSERT_NE(hiRes, nullptr);
    // At scale 2 the stage pixel 10, 10 covers 20 and 21 in both directions. Reading the far
    // corner shows that the block is filled.
    EXPECT_EQ(pixelAt(hiRes, 2, 21, 21), 0xFF00FF00);
}

TEST_F(TexturePacksTest, APictureThatCannotBeReadLeavesTheBitmapDrawn) {
    DecodedBitmap& bitmap = movies.solidBitmap(1, 2, 2, 100);
    const std::string whole = pngBytes(4, 4);
    // Cutting the end leaves the header whole, so the scan accepts the file and the failure comes
    // later, when the picture is decoded.
    const std::string path = save.write("mods/textures/" + hashName("door_2x2", bitmapHash(bitmap)),
                                        whole.substr(0, whole.size() - 20));
    init();
    sprite(1, 1, 10, 10);
    LogCapture log;
    composeStage();
    // Composed a second time to show that the failure is remembered: the log must hold one line,
    // not two.
    composeStage();
    EXPECT_EQ(log.text(), formatText("[texpack] kan %s niet lezen\n", path.c_str()));
    EXPECT_EQ(pixel(10, 10), grey(100));
    EXPECT_TRUE(bitmap.replacementPixels.empty());
}

TEST_F(TexturePacksTest, IdenticalBitmapsShareAReplacementWhateverTheirPalette) {
    DecodedBitmap& first = movies.solidBitmap(1, 3, 1, 7);
    DecodedBitmap& second = movies.solidBitmap(2, 3, 1, 7);
    // The palette number is not part of the hash, so both bitmaps find the same file.
    second.paletteId = 5;
    DecodedBitmap& other = movies.solidBitmap(3, 3, 1, 8);
    EXPECT_EQ(bitmapHash(first), bitmapHash(second));
    pack(hashName("x_3x1", bitmapHash(first)), 3, 1, 0xFFABCDEF);
    init();
    // Even a palette that shows index 7 in another colour leads to the same replacement, because
    // the lookup goes by the stored pixels.
    ArgbPalette changed = stage().argbPalette;
    changed[7] = 0xFF010101;
    EXPECT_TRUE(lookupReplacement(first, stage().argbPalette, "m"));
    EXPECT_TRUE(lookupReplacement(second, changed, "m"));
    EXPECT_EQ(second.replacementPixels, first.replacementPixels);
    // One pixel value higher gives another hash, and no file carries it.
    EXPECT_FALSE(lookupReplacement(other, stage().argbPalette, "m"));
    // Empty bitmaps have none.
    DecodedBitmap empty;
    empty.bitDepth = 8;
    EXPECT_FALSE(lookupReplacement(empty, stage().argbPalette, "m"));
    // The lookup counts as done even without a result, so it is not repeated at each drawing.
    EXPECT_TRUE(empty.replacementLookedUp);
}

std::string dumpPath(const TempFolder& save, const char* movie, const std::string& file) {
    return joinPath(joinPath(joinPath(joinPath(save.path(), "mods"), "dump"), movie), file);
}

TEST_F(TexturePacksTest, DumpsAreNamedByMemberSizeAndHashAndWrittenOnce) {
    DecodedBitmap& bitmap = movies.bitmap(1, {{red, green, 7}, {blue, black, white}});
    // The member's name goes into the file name, with its space and dot replaced as in my_pic_big.
    movies.movie.castLibs[0]->members[0].name = "my pic.big";
    sprite(1, 1, 0, 0);
    LogCapture log;
    init(true);
    EXPECT_EQ(log.text(), formatText("[texpack] bitmaps naar %s\n",
                                     joinPath(joinPath(save.path(), "mods"), "dump").c_str()));
    // The dump is written while the sprite is drawn, not by the init call above.
    composeStage();
    const std::string file = hashName("my_pic_big_3x2", bitmapHash(bitmap));
    const auto bytes = readWholeFile(dumpPath(save, "memory", file));
    ASSERT_TRUE(bytes) << file;
    const auto picture = decodePng(*bytes);
    ASSERT_TRUE(picture);
    // The dump holds the colours the palette gives, row by row, and not the palette indices.
    EXPECT_EQ(picture->pixels, (std::vector<uint32_t>{argbOf(red), argbOf(green), argbOf(7), argbOf(blue),
                                                      argbOf(black), argbOf(white)}));

    // Without a movie name the folder is "film"; a file already there is left as it is.
    DecodedBitmap& unnamed = movies.solidBitmap(2, 1, 1, 9);
    // Placed under the exact name the dump would use, with content that would be lost if the file
    // were written again.
    save.write("mods/dump/film/" + hashName("bitmap_1x1", bitmapHash(unnamed)), "kept");
    // This bitmap was looked up during the drawing. Without clearing the mark the next lookup
    // would end early and write nothing into the second folder.
    bitmap.replacementLookedUp = false;
    lookupReplacement(unnamed, stage().argbPalette, "");
    lookupReplacement(bitmap, stage().argbPalette, "");
    EXPECT_EQ(*readWholeFile(dumpPath(save, "film", hashName("bitmap_1x1", bitmapHash(unnamed)))),
              std::vector<uint8_t>({'k', 'e', 'p', 't'}));
    EXPECT_TRUE(readWholeFile(dumpPath(save, "film", file)));
}

TEST_F(TexturePacksTest, ADumpedPicturePutBackGivesTheSameStage) {
    // Bitmaps in inks that copy, leave pixels out and combine with the stage.
    movies.bitmap(1, {{0, 0, 0, 0}, {0, red, green, 0}, {0, blue, 90, 0}, {0, 0, 0, 0}});
    movies.bitmap(2, {{30, 60, 90}, {120, 0, 180}});
    movies.movie.castLibs[0]->members[0].name = "ring";
    movies.movie.castLibs[0]->members[1].name = "tones";
    sprite(1, 1, 5, 5, 0);
    sprite(2, 1, 15, 5, 8);
    // The back colours 30 here and 60 in the next line are values that occur in this bitmap, so
    // inks that treat the back colour specially have pixels to act on.
    sprite(3, 2, 25, 5, 1).backColor = 30;
    sprite(4, 2, 35, 5, 36).backColor = 60;
    sprite(5, 2, 45, 5, 32).blend = 40;
    sprite(6, 1, 55, 5, 39);
    // Stretching from 3 x 2 to 13 x 7 is no whole factor, so the choice of source pixels has to
    // agree for the bitmap and its replacement.
    SpriteChannel& stretched = sprite(7, 2, 5, 20, 34);
    stretched.stretch = 1;
    stretched.width = 13;
    stretched.height = 7;

    init(true);
    const uint32_t* composed = composeStage();
    // Copied because the pointer leads to the renderer's own buffer, which the later composition
    // may write over.
    const std::vector<uint32_t> original(composed, composed + size_t(stageWidth) * stageHeight);
    // Set after init, which installs a hook of its own. Without a pack that one would answer 1.
    renderer().hooks.stageScale = [] { return 3; };
    const uint32_t* hiRes = composeHiRes();
    const std::vector<uint32_t> originalHiRes(hiRes, hiRes + stage().hiResBuffer.size());

    // The dumps become the pack.
    const std::string dumped = joinPath(joinPath(joinPath(save.path(), "mods"), "dump"), "memory");
    // The names are taken over unchanged. They carry size and hash, so each picture finds its
    // bitmap again and gives a factor of 1.
    for (const std::string& name : platform::listFolder(dumped)) {
        const std::vector<uint8_t> bytes = *readWholeFile(joinPath(dumped, name));
        save.write("mods/textures/" + name, std::string(bytes.begin(), bytes.end()));
    }
    // Drops the hook with scale 3 and whatever the first drawing left, so that the comparison does
    // not reuse old results. The next composition then has to draw the full stage.
    renderer() = RendererState{};
    drawWholeStageNext();
    // The first drawing found no replacements and recorded that in the bitmaps. These marks must
    // go, or the new pack would not be consulted.
    for (int32_t member : {1, 2})
        movies.movie.castLibs[0]->members[size_t(member - 1)].bitmapCache->replacementLookedUp = false;
    LogCapture log;
    init();
    EXPECT_EQ(log.text(), "[texpack] 2 vervangende plaatjes, beeld op 1x\n");
    const uint32_t* replaced = composeStage();
    // Without this check the test would also pass if the pack were ignored and the bitmaps simply
    // drawn again.
    EXPECT_FALSE(movies.movie.castLibs[0]->members[0].bitmapCache->replacementPixels.empty());
    EXPECT_EQ(std::vector<uint32_t>(replaced, replaced + original.size()), original);
    // The init above put its own hook back, so the scale of 3 is set again to compare like with
    // like.
    renderer().hooks.stageScale = [] { return 3; };
    hiRes = composeHiRes();
    EXPECT_EQ(std::vector<uint32_t>(hiRes, hiRes + originalHiRes.size()), originalHiRes);
}

}  // namespace
}  // namespace tovrank::rendertest
