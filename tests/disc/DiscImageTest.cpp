// Images of a real folder tree made by genisoimage, in every layout the reader accepts, unpacked and
// compared with the tree byte for byte.
#include "disc/DiscImage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "disc/DiscTestImages.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace tovrank {
namespace {

namespace fs = std::filesystem;
using testing::ImageBytes;
using testing::portablePath;
using testing::rawImageOf;
using testing::readBytes;
using testing::writeBytes;

std::string discFixture(const std::string& name) {
    return generatedFixturePath("disc/" + name);
}

// generic_string puts "/" between folders on every system, which the prefix tests in expectedFiles
// and the literal names in these tests rely on.
std::string relativeName(const fs::path& path, const fs::path& root) {
    return fs::relative(path, root).generic_string();
}

// Every file under `root` by its relative name ("/" between folders).
std::map<std::string, ImageBytes> filesUnder(const fs::path& root) {
    std::map<std::string, ImageBytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Folders are left out of the map, so an empty or missing folder has to be checked on its
        // own.
        if (entry.is_regular_file())
            files[relativeName(entry.path(), root)] = readBytes(entry.path().string());
    }
    return files;
}

// The files of the source tree an unpacked image must hold: everything but the skipped folders and
// the folder nine levels deep.
std::map<std::string, ImageBytes> expectedFiles() {
    std::map<std::string, ImageBytes> files = filesUnder(discFixture("tree"));
    // The closing slash ties each prefix to a whole folder name: files directly in D8 stay in the
    // map, those in D9 and below go.
    std::erase_if(files, [](const auto& file) {
        const std::string& name = file.first;
        return name.starts_with("Catalog/") || name.starts_with("vfw/") ||
               name.starts_with("D1/D2/D3/D4/D5/D6/D7/D8/D9/");
    });
    return files;
}

// ASSERT in this helper ends only the helper; the calling test runs on after a failure here.
void expectUnpackedTree(const std::string& dest) {
    std::map<std::string, ImageBytes> expected = expectedFiles();
    std::map<std::string, ImageBytes> actual = filesUnder(dest);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(expected.count("README") && expected.count("TRALUM.DXR") && expected.count("EMPTY.TXT"));
    // Equal counts together with the loop below mean equal sets of names, so a file too many fails
    // as well as a missing one.
    EXPECT_EQ(actual.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
        auto found = actual.find(name);
        ASSERT_NE(found, actual.end()) << name << " was not unpacked";
        // Compared inside EXPECT_TRUE so that a difference does not print whole file contents.
        EXPECT_TRUE(found->second == bytes) << name << " differs";
    }
    EXPECT_FALSE(fs::exists(fs::path(dest) / "CATALOG"));
    EXPECT_FALSE(fs::exists(fs::path(dest) / "VFW"));
    EXPECT_TRUE(fs::is_directory(fs::path(dest) / "D1/D2/D3/D4/D5/D6/D7/D8"));
    EXPECT_FALSE(fs::exists(fs::path(dest) / "D1/D2/D3/D4/D5/D6/D7/D8/D9"));
}

class DiscImageTest : public ::testing::Test {
  protected:
    void SetUp() override {
#ifndef TOVRANK_DISC_IMAGES
        GTEST_SKIP() << "genisoimage was not found when the build was configured";
#endif
        cooked = readBytes(discFixture("tree.iso"));
        cookedAt10 = readBytes(discFixture("tree-at-10.iso"));
    }
    std::string dest() const {
        return temp.path() + "/data";
    }
    std::string put(const std::string& name, const ImageBytes& bytes) {
        std::string path = temp.path() + "/" + name;
        writeBytes(path, bytes);
        return path;
    }
    std::string putText(const std::string& name, const std::string& text) {
        return temp.write(name, text);
    }

    TempFolder temp;
    // cookedAt10 is used only where ten sectors precede the data track, cooked where the track
    // starts at sector 0.
    ImageBytes cooked, cookedAt10;
};

TEST_F(DiscImageTest, CookedImageIsRecognisedByItsDescriptorWithoutAScan) {
    std::string image = put("tovrank.iso", cooked);
    // A marker instead of an empty string, so that even clearing the path would be noticed: a
    // cooked image must leave it as it was.
    std::string rawPath = "untouched";
    LogCapture log;
    ASSERT_TRUE(extractDiscImage(image, dest(), &rawPath));
    expectUnpackedTree(dest());
    EXPECT_EQ(log.text(), "[disc] datatrack uitpakken uit " + image + " naar " + dest() + " ...\n");
    EXPECT_EQ(rawPath, "untouched");
}

TEST_F(DiscImageTest, ProgressCoversEveryFileAndCanCancel) {
    std::string image = put("mode1.bin", rawImageOf(cooked, 1));
    // Counted in bytes of file content; sector headers and padding are not part of the progress
    // total.
    uint64_t expectedTotal = 0;
    for (const auto& [name, bytes] : expectedFiles())
        expectedTotal += bytes.size();
    std::vector<UnpackStatus> reports;
    std::set<std::string> files;
    LogCapture log;
    ASSERT_TRUE(extractDiscImage(image, dest(), nullptr, [&](const UnpackStatus& status) {
        reports.push_back(status);
        // Keeps its own copy of the name. Of the stored reports only the byte counts are read
        // after the unpack.
        files.insert(std::string(status.file));
        return true;
    }));
    expectUnpackedTree(dest());
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().doneBytes, 0u);
    EXPECT_EQ(reports.back().doneBytes, expectedTotal);
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].totalBytes, expectedTotal);
        if (i > 0) {
            EXPECT_GE(reports[i].doneBytes, reports[i - 1].doneBytes);
        }
    }
    std::set<std::string> expectedNames;
    for (const auto& [name, bytes] : expectedFiles())
        expectedNames.insert(name);
    EXPECT_EQ(files, expectedNames);

    // Cancelled part-way through the long file: the unpack fails and leaves no folder behind.
    const std::string target = dest() + "-cancelled";
    int longFileReports = 0;
    EXPECT_FALSE(extractDiscImage(image, target, nullptr, [&](const UnpackStatus& status) {
        // The first report of the long file makes the count 1 and goes on, the second makes it 2
        // and returns false. For other files the count is not touched, because || stops at the
        // first true operand.
        return status.file != "MOVIES/LONG.AVI" || ++longFileReports < 2;
    }));
    // A count of 2 also shows that the long file was not reported again after the refusal.
    EXPECT_EQ(longFileReports, 2);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(target + ".partial"));
}

TEST_F(DiscImageTest, RawImagesWithoutSheetAreFoundByTheScan) {
    struct Case {
        int mode;
        size_t leadingSectors;
        const char* name;
    };
    // The third case puts ten sectors without a sync pattern in front, so the scan must pass over
    // them and report sector 10.
    for (Case c : {Case{1, 0, "mode1.bin"}, Case{2, 0, "mode2.img"}, Case{2, 10, "late.bin"}}) {
        SCOPED_TRACE(c.name);
        std::string image =
            put(c.name, rawImageOf(c.leadingSectors ? cookedAt10 : cooked, c.mode, c.leadingSectors));
        // A folder for each case, so files left by one cannot make the next one pass.
        std::string target = dest() + "-" + c.name;
        std::string rawPath;
        LogCapture log;
        ASSERT_TRUE(extractDiscImage(image, target, &rawPath));
        expectUnpackedTree(target);
        EXPECT_EQ(log.text(), "[disc] datatrack op sector " + std::to_string(c.leadingSectors) +
                                  " (zonder CUE)\n[disc] datatrack uitpakken uit " + image + " naar " +
                                  target + " ...\n");
        EXPECT_EQ(rawPath, image);
    }
}

TEST_F(DiscImageTest, SheetBesideTheImageGivesModeAndTrackStart) {
    // INDEX 01 00:00:10 is sector 10, matching the ten leading sectors. The audio track listed
    // first must not be taken for the data track.
    put("GAME.BIN", rawImageOf(cookedAt10, 2, 10));
    std::string sheet = putText("disc.cue",
                                "FILE \"GAME.BIN\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                "  TRACK 02 MODE2/2352\n    INDEX 01 00:00:10\n");
    std::string rawPath;
    LogCapture log;
    ASSERT_TRUE(extractDiscImage(sheet, dest(), &rawPath));
    expectUnpackedTree(dest());
    EXPECT_EQ(portablePath(rawPath), portablePath(temp.path() + "/GAME.BIN"));
    EXPECT_EQ(log.text().find("zonder CUE"), std::string::npos);
}

// The returned path is checked with fs::equivalent, which compares the files and not the spelling,
// since the path may carry the sheet's case or the folder's.
TEST_F(DiscImageTest, SheetMayNameTheImageInAnotherCase) {
    put("GAME.BIN", rawImageOf(cooked, 1));
    std::string sheet =
        putText("disc.cue", "FILE \"game.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
    std::string rawPath;
    LogCapture log;
    ASSERT_TRUE(extractDiscImage(sheet, dest(), &rawPath));
    expectUnpackedTree(dest());
    // The path handed back opens again, for the CD-audio player.
    EXPECT_TRUE(fs::equivalent(rawPath, temp.path() + "/GAME.BIN")) << rawPath;
}

TEST_F(DiscImageTest, BinFindsItsSheetInCapitals) {
    std::string image = put("TOVRANK_1.bin", rawImageOf(cooked, 1));
    // The sheet's path is not passed on; it has to be found from the image's name, with the
    // extension in capitals.
    putText("TOVRANK_1.CUE", "FILE \"TOVRANK_1.bin\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
    std::string rawPath;
    LogCapture log;
    ASSERT_TRUE(extractDiscImage(image, dest(), &rawPath));
    expectUnpackedTree(dest());
    EXPECT_EQ(rawPath, image);
    EXPECT_EQ(log.text().find("zonder CUE"), std::string::npos);
}

TEST_F(DiscImageTest, CloneCdControlFileUsesTheImageBesideIt) {
    put("disc.IMG", rawImageOf(cooked, 1));
    // The control text names no image, so the match has to come from the shared base name, with
    // .IMG in capitals.
    std::string control = putText("disc.ccd", "[CloneCD]\nVersion=3\n");
    std::string rawPath;
    LogCapture log;
    ASSERT_TRUE(extractDiscImage(control, dest(), &rawPath));
    expectUnpackedTree(dest());
    EXPECT_EQ(portablePath(rawPath), portablePath(temp.path() + "/disc.IMG"));
}

#ifdef __linux__
// A path under /proc/ names an open descriptor of this process; the CD-audio player cannot reopen it later.
TEST_F(DiscImageTest, RawImageUnderProcIsNotHandedBack) {
    std::string image = put("fd.bin", rawImageOf(cooked, 1));
    std::FILE* open = std::fopen(image.c_str(), "rb");
    ASSERT_NE(open, nullptr);
    // The path exists only while the file stays open, so fclose has to wait until the unpack is
    // done.
    std::string procPath = "/proc/self/fd/" + std::to_string(fileno(open));
    std::string rawPath = "untouched";
    LogCapture log;
    // EXPECT rather than ASSERT, so a failure still reaches fclose.
    EXPECT_TRUE(extractDiscImage(procPath, dest(), &rawPath));
    std::fclose(open);
    EXPECT_EQ(rawPath, "untouched");
}
#endif

TEST_F(DiscImageTest, SecondExtractionOverwritesTheFiles) {
    std::string image = put("tovrank.iso", cooked);
    LogCapture log;
    ASSERT_TRUE(extractDiscImage(image, dest()));
    // Damages one unpacked file: the second run passes only if it writes that file anew instead of
    // keeping what is there.
    writeBytes(dest() + "/TRALUM.DXR", ImageBytes(10, 0xEE));
    ASSERT_TRUE(extractDiscImage(image, dest()));
    expectUnpackedTree(dest());
}

TEST_F(DiscImageTest, UnusableImagesFail) {
    struct Case {
        const char* what;
        std::string argument;
        std::string expectedLog;  // empty: nothing logged
    };
    std::string missing = temp.path() + "/missing.iso";
    std::string sheetOnly =
        putText("lonely.cue", "FILE \"NOT_THERE.BIN\" BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
    std::string audioSheet =
        putText("audio.cue", "FILE \"audio.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    // The image exists, 40 raw sectors long, so this case fails because of the sheet and not
    // because of a missing file.
    put("audio.bin", ImageBytes(2352 * 40, 0x22));
    // Forty sectors reach past sector 16, where the volume descriptor would be, so the failure
    // comes from the content and not the length.
    std::string noise = put("noise.iso", ImageBytes(2048 * 40, 0x5A));
    // Keeps sectors 0 to 19: the descriptor at sector 16 survives, but what lies from sector 20 on
    // is gone.
    std::string truncated = put("short.iso", ImageBytes(cooked.begin(), cooked.begin() + 2048 * 20));
    for (const Case& c : {
             Case{"missing image", missing, "[disc] " + missing + ": No such file or directory\n"},
             Case{"sheet naming a missing image", sheetOnly,
                  "[disc] " + temp.path() + "/NOT_THERE.BIN: No such file or directory\n"},
             Case{"sheet without a raw data track", audioSheet, ""},
             Case{"missing sheet", temp.path() + "/none.cue", ""},
             Case{"no volume descriptor", noise, ""},
         }) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_FALSE(extractDiscImage(c.argument, dest()));
        EXPECT_EQ(portablePath(log.text()), portablePath(c.expectedLog));
    }
    LogCapture log;
    EXPECT_FALSE(extractDiscImage(truncated, dest())) << "directories past the end of the file";
}

}  // namespace
}  // namespace tovrank
