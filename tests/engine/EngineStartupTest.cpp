/*
 * Checks three things: which library names are read from lingo.ini text, what state initEngine
 * leaves behind, and the bytes of a written BMP. The first two are linked, since the names
 * declaredXLibs finds are the ones initEngine hands to the openXLib hook. The hook and headless
 * mode are therefore set before initEngine runs.
 */
#include "engine/EngineStartup.h"

#include <gtest/gtest.h>

#include "engine/PlaybackFixture.h"
#include "engine/StageImage.h"
#include "lingo/Symbols.h"
#include "lingo/ValueOps.h"
#include "support/TempFolder.h"

namespace tovrank::playbacktest {
namespace {

using Names = std::vector<std::string>;

TEST(LingoIni, DeclaringLinesNameTheirQuotedText) {
    // Three of the eight lines count. The keyword may follow blanks, in mixed case, and needs no
    // space before the quote. A missing quote, an unclosed one or a longer word gives nothing.
    const std::string text =
        "; comment\r\n"
        "  OpenXLib \"FileIO.dll\"\r\n"
        "\topenxlib \"C:\\xobj\\Print.DLL\" extra \"ignored\"\n"
        "openxlib FILEIO.DLL\n"
        "openxlib \"unterminated\n"
        "closexlib \"x\"\n"
        "xopenxlib \"x\"\n"
        "openXLib\"tight\"";
    EXPECT_EQ(declaredXLibs(text), (Names{"FileIO.dll", "C:\\xobj\\Print.DLL", "tight"}));
}

TEST(LingoIni, LongLinesAreReadInPiecesOf255Characters) {
    // 250 spaces leave room for "openx" in the first piece, so the keyword is split and neither
    // half declares anything.
    const std::string longLine = std::string(250, ' ') + "openxlib \"cut\"\n";
    // Here 255 filler characters use up the first piece, so the second begins with the keyword and
    // counts.
    const std::string continued = std::string(255, 'x') + "openxlib \"second piece\"\n";
    EXPECT_EQ(declaredXLibs(longLine + continued), Names{"second piece"});
}

class EngineStartupTest : public PlaybackTest {};

TEST_F(EngineStartupTest, InitEngineOpensDeclaredXLibsAndSetsTheCdDrive) {
    TempFolder folder;
    folder.write("lingo.ini", "  openXlib \"FILEIO.DLL\"\r\nopenxlib \"Other\"\r\n");
    Names opened;
    engineServices().extensions.openXLib = [&](const LingoValue& path) { opened.push_back(plainText(path)); };
    session().headlessMode = true;
    initEngine(folder.path());
    EXPECT_EQ(opened, (Names{"FILEIO.DLL", "Other"}));
    EXPECT_EQ(globalText("gCDDrive"), "CD");
    EXPECT_EQ(stage().gameFolder, folder.path());
    EXPECT_EQ(stage().soundLevel, 7);
    EXPECT_EQ(stage().stageContext.tempo, 15);
    EXPECT_EQ(stage().currentPalette, systemPalette());
    EXPECT_TRUE(isStageContext(currentContext()));
    EXPECT_NE(findBuiltin(intern("go")), nullptr);
    EXPECT_NE(findBuiltin(intern("count")), nullptr);
}

TEST_F(EngineStartupTest, WithoutLingoIniTheEngineStartsNormally) {
    TempFolder folder;
    session().headlessMode = true;
    initEngine(folder.path());
    EXPECT_EQ(globalText("gCDDrive"), "CD");
    EXPECT_EQ(stage().clockBase, stage().timerStart);
}

TEST(StageImage, BmpFilesHaveTheFixedHeaderAndTopDownRows) {
    const uint32_t pixels[] = {0xFF102030, 0x00ABCDEF, 0x80000001, 0xFFFFFFFF, 0, 1};
    const std::vector<uint8_t> bmp = encodeBmp(ConstImageView(pixels, 3, 2));
    // A 54-byte header (14 + 40), then 3 x 2 pixels of 4 bytes. Such rows need no padding.
    ASSERT_EQ(bmp.size(), 54u + 24u);
    auto u32 = [&](size_t at) {
        return uint32_t(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24);
    };
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(u32(2), 78u);
    EXPECT_EQ(u32(6), 0u);
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 3u);
    // A negative height marks the rows as stored from the top down.
    EXPECT_EQ(int32_t(u32(22)), -2);
    EXPECT_EQ(bmp[26] | bmp[27] << 8, 1);
    EXPECT_EQ(bmp[28] | bmp[29] << 8, 32);
    for (size_t at = 30; at < 54; ++at)
        EXPECT_EQ(bmp[at], 0) << at;
    EXPECT_EQ(u32(54), 0xFF102030u);
    EXPECT_EQ(bmp[54], 0x30);  // blue, green, red, alpha
    // Pixel 5 ends the second row. Stored bottom up, it would sit at index 2 instead.
    EXPECT_EQ(u32(54 + 4 * 5), 1u);
}

TEST(StageImage, AFileThatCannotBeCreatedWritesNothing) {
    TempFolder folder;
    const uint32_t pixel = 0;
    // The parent folders do not exist and saveBmp does not make them. The same image then saves in
    // an existing folder, so the path causes the failure.
    EXPECT_FALSE(saveBmp(folder.path() + "/missing/folder/shot.bmp", ConstImageView(&pixel, 1, 1)));
    EXPECT_TRUE(saveBmp(folder.path() + "/shot.bmp", ConstImageView(&pixel, 1, 1)));
}

}  // namespace
}  // namespace tovrank::playbacktest
