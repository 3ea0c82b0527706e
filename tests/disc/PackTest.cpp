// The pack on the program file read back through the engine's file helpers, and the raw DEFLATE
// decoder against streams made by zlib.
#include "disc/Pack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/Files.h"
#include "disc/DiscLayer.h"
#include "disc/DiscTestImages.h"
#include "disc/PackInflate.h"
#include "disc/PackTestSupport.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace tovrank {
namespace {

using testing::readBytes;

std::string packFixture(const std::string& name) {
    return generatedFixturePath("packs/" + name);
}

std::vector<uint8_t> bytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The loaded pack is shared by the whole process, so each test starts and ends with the layer
// reset.
class PackTest : public ::testing::Test {
  protected:
    void SetUp() override { resetDiscLayer(); }
    void TearDown() override { resetDiscLayer(); }
    // `base` is the folder under which the packed names appear; it need not be where the fixture
    // lies.
    bool loadFixturePack(std::string_view base = "C:\\Games\\Eng") {
        return loadProgramPackFrom(packFixture("tovrank.exe"), base);
    }
};

// The whole log is compared, so an extra line from the second load would fail the test as well.
TEST_F(PackTest, LoadsOnceAndLogsTheFileCount) {
    LogCapture log;
    EXPECT_TRUE(loadFixturePack());
    EXPECT_EQ(log.text(), "[pack] 5 bestanden in de exe\n");
    // A second pack is not read: the first stays.
    EXPECT_TRUE(loadProgramPackFrom(packFixture("START32.EXE"), "D:\\Other"));
    // START32.EXE carries no pack, as the next test shows, so the true result above means that a
    // pack is present, not that this file was read.
    EXPECT_EQ(log.text(), "[pack] 5 bestanden in de exe\n");
    EXPECT_TRUE(findPackEntry("C:\\Games\\Eng\\Tralum.dxr"));
    // The base folder passed with the second call is dropped too: the names stay under the first
    // one.
    EXPECT_FALSE(findPackEntry("D:\\Other\\Tralum.dxr"));
}

// A program without a pack and a program that does not exist give the same result, and neither is
// worth a log line.
TEST_F(PackTest, ProgramWithoutPackLoadsNothing) {
    LogCapture log;
    EXPECT_FALSE(loadProgramPackFrom(packFixture("START32.EXE"), "C:\\Games\\Eng"));
    EXPECT_FALSE(loadProgramPackFrom(packFixture("missing.exe"), "C:\\Games\\Eng"));
    EXPECT_FALSE(programPackLoaded());
    EXPECT_FALSE(findPackEntry("C:\\Games\\Eng\\Tralum.dxr"));
    EXPECT_EQ(log.text(), "");
}

TEST_F(PackTest, PackedFilesReadBackByteForByte) {
    ASSERT_TRUE(loadFixturePack());
    struct Case {
        const char* path;
        // The null pointer stands for "expect zero bytes", which saves having an empty fixture
        // file.
        const char* original;  // fixture file with the same bytes; nullptr for an empty file
    };
    const Case cases[] = {
        {"C:\\Games\\Eng\\Tralum.dxr", "tralum.dxr"},       // deflated
        {"C:\\Games\\Eng\\Video\\intro.bin", "intro.bin"},  // stored
        {"C:\\Games\\Eng\\Data\\noise.bin", "noise.bin"},   // deflated, output grows past 64 KiB
        {"C:\\Games\\Eng\\Empty.txt", nullptr},             // stored, empty
        {"C:\\Games\\Eng\\Data\\empty.bin", nullptr},       // deflated, empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_TRUE(dataFileExists(c.path));
        auto data = readDataFile(c.path);
        // Separates a missing file from an empty one: an empty packed file must still give a
        // value, holding no bytes.
        ASSERT_TRUE(data);
        EXPECT_EQ(*data, c.original ? readBytes(packFixture(c.original)) : std::vector<uint8_t>{});
    }
}

TEST_F(PackTest, NamesMatchAfterNormalisingSeparatorsAndCase) {
    ASSERT_TRUE(loadFixturePack("C:/Games/Eng/"));  // the base folder is normalised as well
    // Runs of separators collapse to one and case is ignored, but ".." is not resolved, so a path
    // through it is not found even though it names the same file. Folders are not entries, and
    // "Eng2" shows that the base must match as a whole folder name and not as a prefix.
    const std::pair<const char*, bool> cases[] = {
        {"C:\\Games\\Eng\\Tralum.dxr", true},
        {"C:/Games/Eng//TRALUM.DXR", true},
        {"c:\\games\\eng\\video/INTRO.bin", true},
        {"C:\\Games\\Eng\\\\\\Data\\\\noise.bin", true},
        {"C:\\Games\\Eng2\\Tralum.dxr", false},
        {"C:\\Games\\Tralum.dxr", false},
        {"C:\\Games\\Eng", false},
        {"C:\\Games\\Eng\\", false},
        {"Tralum.dxr", false},
        {"C:\\Games\\Eng\\Video", false},
        {"C:\\Games\\Eng\\..\\Eng\\Tralum.dxr", false},
        {"C:\\Games\\Eng\\Tralum.dxr.bak", false},
    };
    for (const auto& [path, found] : cases) {
        EXPECT_EQ(findPackEntry(path).has_value(), found) << path;
        // Both calls must agree, because the file helper falls back on the pack when the disk has
        // no such file.
        EXPECT_EQ(dataFileExists(path), found) << path;
    }
    auto entry = findPackEntry("C:/Games/Eng//TRALUM.DXR");
    ASSERT_TRUE(entry);
    // The entry keeps the spelling from the table, not that of the request.
    EXPECT_EQ(entry->name, "Tralum.dxr");
    EXPECT_EQ(entry->method, 1);
    // `originalSize` is the size after unpacking, hence the comparison with the plain fixture
    // file.
    EXPECT_EQ(entry->originalSize, readBytes(packFixture("tralum.dxr")).size());
}

TEST_F(PackTest, FileOnDiskWinsOverThePack) {
    TempFolder game;
    game.write("Tralum.dxr", "from disk");
    // Here the base is a real folder holding one of the packed names, so disk and pack compete for
    // it.
    ASSERT_TRUE(loadFixturePack(game.path()));
    // The disk is searched without regard to letter case too; otherwise this request would fall
    // through to the packed file.
    EXPECT_EQ(*readDataFile(game.path() + "/TRALUM.DXR"), bytesOf("from disk"));
    // Not on disk, so the pack still answers for this one: the disk wins file by file, not for the
    // folder as a whole.
    EXPECT_EQ(*readDataFile(game.path() + "/Video/intro.bin"), readBytes(packFixture("intro.bin")));
    // A file on disk is used where it is, and the path comes back as given with no copy made.
    EXPECT_EQ(materializeDataFile(game.path() + "/Tralum.dxr"), game.path() + "/Tralum.dxr");
}

TEST_F(PackTest, MaterializeCopiesPackedFilesIntoTheTemporaryFolder) {
    // Must come before the first copy, as it redirects the system's temporary folder for its
    // lifetime.
    testing::ScopedTempFolder temp;
    ASSERT_TRUE(loadFixturePack());
    const std::string copy = materializeDataFile("C:\\Games\\Eng\\video\\Intro.BIN");
    // The copy takes its name from the table, "intro.bin", not from the request's "Intro.BIN", and
    // the "Video" folder is left out.
    EXPECT_EQ(copy, joinPath(joinPath(temp.path(), "TovrankRE"), "intro.bin"));
    EXPECT_EQ(readBytes(copy), readBytes(packFixture("intro.bin")));
    // Written again on every call.
    std::filesystem::resize_file(copy, 3);
    EXPECT_EQ(materializeDataFile("C:\\Games\\Eng\\Video\\intro.bin"), copy);
    EXPECT_EQ(readBytes(copy), readBytes(packFixture("intro.bin")));
    // Neither on disk nor packed: the name itself.
    EXPECT_EQ(materializeDataFile("C:\\Games\\Eng\\missing.ini"), "C:\\Games\\Eng\\missing.ini");
}

TEST_F(PackTest, MaterializeKeepsThePathWhenTheCopyCannotBeWritten) {
    testing::ScopedTempFolder temp;
    // A file where the copy folder should be.
    std::FILE* blocker = std::fopen(joinPath(temp.path(), "TovrankRE").c_str(), "wb");
    ASSERT_NE(blocker, nullptr);
    std::fclose(blocker);
    ASSERT_TRUE(loadFixturePack());
    // The failure is not reported to the caller other than by the original path coming back.
    EXPECT_EQ(materializeDataFile("C:\\Games\\Eng\\Tralum.dxr"), "C:\\Games\\Eng\\Tralum.dxr");
}

// The file helpers consult the pack through the layer, so after a reset they must stop finding its
// files, not just report that no pack is loaded.
TEST_F(PackTest, ResetTakesThePackOutOfTheFileHelpers) {
    ASSERT_TRUE(loadFixturePack());
    resetDiscLayer();
    EXPECT_FALSE(programPackLoaded());
    EXPECT_FALSE(dataFileExists("C:\\Games\\Eng\\Tralum.dxr"));
    EXPECT_FALSE(readDataFile("C:\\Games\\Eng\\Tralum.dxr"));
}

// ---- raw DEFLATE ----------------------------------------------------------------------------

std::vector<uint8_t> sampleText(size_t size) {
    std::vector<uint8_t> text(size);
    // Repeats an 18-letter phrase and shifts it by 0, 1 or 2 per block of 1000, so the text packs
    // well without being one plain repetition. At i = 1000 the index is 10, a space, and the shift
    // is 1, giving '!'.
    for (size_t i = 0; i < size; ++i)
        text[i] = uint8_t(size_t("tovrank en plimbo "[i % 18]) + (i / 1000) % 3);
    return text;
}

TEST(InflateRaw, ResultsForCompleteCappedAndBrokenStreams) {
    // Long enough that the output passes 64 KiB, so the decoder has to refer back and grow its
    // output many times.
    const std::vector<uint8_t> original = sampleText(150000);
    const std::vector<uint8_t> stream = testing::deflateRawWithZlib(original);
    ASSERT_FALSE(stream.empty());
    std::vector<uint8_t> garbage(64, 0xFF);  // block type 3 does not exist
    struct Case {
        const char* name;
        std::vector<uint8_t> input;
        size_t cap;
        InflateStatus status;
        size_t size;
    };
    // Reaching the cap counts as complete when the stream ends right there, and as `CapReached`
    // when more would follow. The same rule makes an empty stream with cap 0 complete. Level 0
    // gives stored blocks, which take another path through the decoder than compressed ones.
    const Case cases[] = {
        {"complete with room to spare", stream, 1 << 20, InflateStatus::Complete, original.size()},
        {"complete at exactly the cap", stream, original.size(), InflateStatus::Complete, original.size()},
        {"cap reached first", stream, 1000, InflateStatus::CapReached, 1000},
        {"two bytes", stream, 2, InflateStatus::CapReached, 2},
        {"truncated", std::vector<uint8_t>(stream.begin(), stream.begin() + ptrdiff_t(stream.size() / 2)),
         1 << 20, InflateStatus::Malformed, 0},
        {"invalid block type", garbage, 1 << 20, InflateStatus::Malformed, 0},
        {"empty input", {}, 100, InflateStatus::Malformed, 0},
        {"empty stream, cap 0", testing::deflateRawWithZlib({}), 0, InflateStatus::Complete, 0},
        {"stored block", testing::deflateRawWithZlib(original, 0), 1 << 20, InflateStatus::Complete,
         original.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InflateResult result = inflateRaw(c.input, c.cap);
        EXPECT_EQ(result.status, c.status);
        // A malformed stream may hand out bytes decoded before the error, so the 0 in those cases
        // is not compared.
        if (c.status != InflateStatus::Malformed) {
            // Has to stop the test on a mismatch, since the comparison below relies on the result
            // being no longer than `original`.
            ASSERT_EQ(result.bytes.size(), c.size);
            EXPECT_TRUE(std::equal(result.bytes.begin(), result.bytes.end(), original.begin()));
        }
        // Holds for the malformed cases as well: the cap limits the output whatever the outcome.
        EXPECT_LE(result.bytes.size(), c.cap);
    }
}

TEST(InflateRaw, TruncatedStreamHandsOutWhatWasDecoded) {
    const std::vector<uint8_t> original = sampleText(5000);
    std::vector<uint8_t> stream = testing::deflateRawWithZlib(original, 0);  // stored: bytes map 1:1
    // Takes away the end of the stream, so the last stored block announces more bytes than remain.
    stream.resize(stream.size() - 100);
    InflateResult result = inflateRaw(stream, 1 << 20);
    EXPECT_EQ(result.status, InflateStatus::Malformed);
    EXPECT_GT(result.bytes.size(), 0u);
    // Compares as far as the result goes: what came out before the break must be a true beginning
    // of the text.
    EXPECT_TRUE(std::equal(result.bytes.begin(), result.bytes.end(), original.begin()));
}

TEST(InflateRaw, OneDecoderRunsManyStreams) {
    // One object for both runs, so whatever it keeps between them is put to the test.
    RawInflater inflater;
    const std::vector<uint8_t> original = sampleText(3000);
    const std::vector<uint8_t> stream = testing::deflateRawWithZlib(original);
    // The failing stream goes first on purpose: leftovers of an aborted run would spoil the good
    // one after it.
    EXPECT_EQ(inflater.run(std::vector<uint8_t>(16, 0xFF), 10).status, InflateStatus::Malformed);
    InflateResult result = inflater.run(stream, 1 << 20);
    EXPECT_EQ(result.status, InflateStatus::Complete);
    EXPECT_EQ(result.bytes, original);
}

}  // namespace
}  // namespace tovrank
