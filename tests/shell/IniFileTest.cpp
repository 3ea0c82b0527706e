// The shell's INI files on disk (the text rules are tested with base/IniText.h).
#include "shell/IniFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "base/Files.h"
#include "platform/Platform.h"
#include "support/FileSizeLimit.h"
#include "support/HostFiles.h"
#include "support/TempFolder.h"

namespace tovrank {
namespace {

TEST(IniFileTest, ReadsFromFilesWithDefaultsAndLengthLimits) {
    TempFolder folder;
    const std::string path =
        folder.write("GAME.INI", "[Sound]\r\nStartLevel= 4x\r\nName=Plimbo\r\nEmpty=\r\n");
    char buffer[5];
    EXPECT_EQ(readIniString(path, "sound", "name", "", buffer, sizeof buffer), 4u);
    EXPECT_STREQ(buffer, "Plim");
    EXPECT_EQ(readIniString(path, "sound", "missing", "dflt", buffer, sizeof buffer), 4u);
    EXPECT_STREQ(buffer, "dflt");
    EXPECT_EQ(readIniString(folder.path() + "/none.ini", "a", "b", "", buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");

    const struct {
        const char* key;
        int32_t expected;
    } integers[] = {{"StartLevel", 4}, {"Name", 0}, {"Empty", 7}, {"Missing", 7}};
    for (const auto& c : integers)
        EXPECT_EQ(readIniInt(path, "Sound", c.key, 7), c.expected) << c.key;
}

TEST(IniFileTest, WritingCreatesOrRewritesTheFile) {
    TempFolder folder;
    const std::string created = folder.path() + "/NEW.INI";
    ASSERT_TRUE(writeIniString(created, "TRALUM", "Path", "C:\\x\\"));
    EXPECT_EQ(testing::fileContents(created), "[TRALUM]\r\nPath=C:\\x\\\r\n");

    // The file name matches without regard to case, like the game's own names.
    const std::string existing = folder.write("TRALUM.INI", "[Sound]\nStartLevel=4\n");
    ASSERT_TRUE(writeIniString(folder.path() + "/tralum.ini", "Sound", "StartLevel", "2"));
    EXPECT_EQ(testing::fileContents(existing), "[Sound]\nStartLevel=2\r\n");

    EXPECT_FALSE(writeIniString(folder.path() + "/no such folder/A.INI", "a", "k", "v"));
    EXPECT_EQ(testing::sortedFolderEntries(folder.path()),
              (std::vector<std::string>{"NEW.INI", "TRALUM.INI"}));
}

// A write that changes nothing leaves the file untouched: same bytes, same time.
TEST(IniFileTest, AWriteOfTheValueAlreadyThereLeavesTheFileAsItWas) {
    TempFolder folder;
    const std::string path = folder.write("TRALUM.INI", "[TRALUM]\r\nPath=C:\\x\\\r\n");
    const auto earlier = std::filesystem::last_write_time(path) - std::chrono::hours(1);
    std::filesystem::last_write_time(path, earlier);
    ASSERT_TRUE(writeIniString(path, "TRALUM", "Path", "C:\\x\\"));
    EXPECT_EQ(testing::fileContents(path), "[TRALUM]\r\nPath=C:\\x\\\r\n");
    EXPECT_EQ(std::filesystem::last_write_time(path), earlier);
    ASSERT_TRUE(writeIniString(path, "TRALUM", "Missing", std::nullopt));
    EXPECT_EQ(std::filesystem::last_write_time(path), earlier);

    // A real change is written.
    ASSERT_TRUE(writeIniString(path, "TRALUM", "Path", "D:\\"));
    EXPECT_EQ(testing::fileContents(path), "[TRALUM]\r\nPath=D:\\\r\n");
    // Deleting from a missing file still creates it, as before.
    ASSERT_TRUE(writeIniString(folder.path() + "/EMPTY.INI", "a", "k", std::nullopt));
    EXPECT_TRUE(std::filesystem::exists(folder.path() + "/EMPTY.INI"));
}

// A user name outside ASCII (here "Bjørn") ends up in the save folder's path on Windows.
TEST(IniFileTest, AFolderWithANonAsciiNameIsWrittenAndRead) {
    TempFolder temp;
    const std::string folder = joinPath(temp.path(), "Bj\xC3\xB8rn");
    ASSERT_TRUE(platform::createFolder(folder));
    const std::string path = joinPath(folder, "TRALUM.INI");
    ASSERT_TRUE(writeIniString(path, "Saved games", "GAME1", "Kim"));
    ASSERT_TRUE(writeIniString(path, "Saved games", "GAME2", "Bj\xC3\xB8rn"));
    EXPECT_EQ(readIniText(path, "saved games", "game2"), "Bj\xC3\xB8rn");
    EXPECT_EQ(testing::fileContents(path), "[Saved games]\r\nGAME1=Kim\r\nGAME2=Bj\xC3\xB8rn\r\n");
    EXPECT_EQ(testing::sortedFolderEntries(folder), std::vector<std::string>{"TRALUM.INI"});
}

// A full disk in the middle of a rewrite must not cost the saved games already there.
TEST(IniFileTest, ARewriteThatFailsPartWayKeepsTheOldFile) {
    if (!canLimitFileSize) GTEST_SKIP() << "no file size limit on this system";
    TempFolder temp;
    std::string old = "[Saved games]\r\n";
    for (int slot = 1; slot <= 16; ++slot)
        old += "GAME" + std::to_string(slot) + "=" + std::string(300, char('a' + slot)) + "\r\n";
    const std::string path = temp.write("TRALUM.INI", old);
    const std::optional<bool> written =
        runWithFileSizeLimit(2048, [&] { return writeIniString(path, "TRALUM", "Path", "C:\\save\\"); });
    ASSERT_TRUE(written.has_value());
    EXPECT_FALSE(*written);
    EXPECT_EQ(testing::fileContents(path), old);
    EXPECT_EQ(testing::sortedFolderEntries(temp.path()), std::vector<std::string>{"TRALUM.INI"});
}

}  // namespace
}  // namespace tovrank
