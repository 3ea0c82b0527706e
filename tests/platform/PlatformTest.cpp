/*
 * Runs the platform layer against the real operating system and checks files, paths, environment,
 * command line, drives, message boxes and clock. File tests work in a TempFolder and pass UTF-8
 * strings to the platform functions, then often confirm the result through std::filesystem, so a
 * wrong encoding shared by the platform's own calls still shows. Where the systems differ, the
 * expected values are chosen by _WIN32. The message box test needs a process in which no window
 * has been made yet.
 */
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/Window.h"
#include "support/Environment.h"
#include "support/TempFolder.h"

namespace tovrank {
namespace {

// Adds exactly one separator and doesn't look for one already there, so the folder must come
// without a trailing separator. Names with "/" inside, such as "sub/deeper/file.txt", pass through
// unchanged, and Windows accepts those too.
std::string inFolder(const std::string& folder, const std::string& name) {
    return folder + platform::pathSeparator() + name;
}

// The same path as std::filesystem sees it, decoded as UTF-8 on every system.
std::filesystem::path filesystemPath(const std::string& utf8) {
    // The char8_t string matters: a path built from a plain std::string is read in the system's
    // narrow code page on Windows, which would garble non-ASCII names.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(PlatformFiles, NonAsciiNamesReachTheFileSystemAsUtf8) {
    TempFolder temp;
    // A hex escape runs on for as long as hex digits follow, so the space after \xAB also ends
    // that escape. A letter from a to f typed directly there would be swallowed into it.
    const std::string folderName = "Zo\xC3\xAB \xE6\x9D\xB1\xE4\xBA\xAC";  // "Zoë 東京"
    const std::string fileName = "spel \xC3\xBC.ini";                      // "spel ü.ini"
    const std::string folder = inFolder(temp.path(), folderName);
    const std::string nested = inFolder(folder, "saves");

    ASSERT_TRUE(platform::createFolder(nested));  // parents first
    EXPECT_TRUE(platform::createFolder(nested));  // an existing folder is fine
    EXPECT_TRUE(platform::pathIsFolder(folder));
    EXPECT_TRUE(std::filesystem::is_directory(filesystemPath(nested)));

    const std::string file = inFolder(folder, fileName);
    std::FILE* written = platform::openFile(file, "wb");
    ASSERT_NE(written, nullptr);
    std::fputs("abc", written);
    // Closing flushes the buffered bytes; before that, the size check below could still see an
    // empty file.
    std::fclose(written);
    EXPECT_TRUE(platform::pathExists(file));
    EXPECT_FALSE(platform::pathIsFolder(file));
    EXPECT_EQ(std::filesystem::file_size(filesystemPath(file)), 3u);

    std::FILE* read = platform::openFile(file, "rb");
    ASSERT_NE(read, nullptr);
    // Eight zeroed bytes for three read: the rest stay zero and end the string for the comparison
    // below.
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, read), 3u);
    std::fclose(read);
    EXPECT_STREQ(buffer, "abc");

    auto names = platform::listFolder(folder);
    // Sorting makes the comparison independent of the order in which the system lists entries. The
    // exact match also proves that "." and ".." are left out.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"saves", fileName}));
    EXPECT_TRUE(contains(platform::listFolder(temp.path()), folderName));
}

TEST(PlatformFiles, MissingPaths) {
    TempFolder temp;
    const std::string missing = inFolder(temp.path(), "missing");
    EXPECT_FALSE(platform::pathExists(missing));
    EXPECT_FALSE(platform::pathIsFolder(missing));
    EXPECT_TRUE(platform::listFolder(missing).empty());
    EXPECT_EQ(platform::openFile(inFolder(missing, "x.ini"), "rb"), nullptr);
    EXPECT_FALSE(platform::createFolder(""));
    // A file where a folder should be.
    const std::string file = temp.write("plain.txt", "x");
    EXPECT_FALSE(platform::createFolder(file));
}

TEST(PlatformFiles, FoldersAreRenamedAndRemovedWhole) {
    TempFolder temp;
    temp.write("tree/sub/deeper/file.txt", "abc");
    const std::string readOnly = temp.write("tree/sub/locked.txt", "x");
    // On Windows this sets the read-only attribute, which blocks a plain delete; on POSIX systems
    // deleting depends on the parent folder's permissions instead.
    std::filesystem::permissions(filesystemPath(readOnly), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    const std::string outside = temp.write("outside/keep.txt", "keep");
    // A link inside the tree to a folder outside it: removing the tree must not follow it. Systems
    // that cannot make one here skip this part.
    std::error_code linkError;
    // With an error code the call reports failure without throwing, and the checks below hold with
    // or without the link.
    std::filesystem::create_directory_symlink(filesystemPath(inFolder(temp.path(), "outside")),
                                              filesystemPath(inFolder(temp.path(), "tree/sub/link")),
                                              linkError);

    const std::string tree = inFolder(temp.path(), "tree");
    const std::string renamed = inFolder(temp.path(), "renamed");
    ASSERT_TRUE(platform::renameFolder(tree, renamed));
    EXPECT_FALSE(platform::pathExists(tree));
    EXPECT_TRUE(platform::pathExists(inFolder(renamed, "sub/deeper/file.txt")));

    // The new name must be free, even for an empty folder.
    const std::string occupied = inFolder(temp.path(), "occupied");
    ASSERT_TRUE(platform::createFolder(occupied));
    // POSIX rename() silently replaces an empty folder, so a bare call to it would succeed here.
    EXPECT_FALSE(platform::renameFolder(renamed, occupied));
    EXPECT_TRUE(platform::pathIsFolder(renamed));
    EXPECT_FALSE(platform::renameFolder(inFolder(temp.path(), "missing"), inFolder(temp.path(), "new")));

    EXPECT_TRUE(platform::removeFolderTree(renamed));
    EXPECT_FALSE(std::filesystem::exists(filesystemPath(renamed)));
    EXPECT_TRUE(std::filesystem::exists(filesystemPath(outside)));
    EXPECT_TRUE(platform::removeFolderTree(renamed));  // nothing there is fine
    EXPECT_TRUE(platform::removeFolderTree(occupied));
    EXPECT_FALSE(platform::pathExists(occupied));
}

TEST(PlatformPaths, AbsoluteProgramAndTempPaths) {
    TempFolder temp;
    const std::string file = temp.write("x.txt", "1");
    EXPECT_FALSE(platform::absolutePath(""));
    auto absolute = platform::absolutePath(file);
    ASSERT_TRUE(absolute);
    // Compares the file itself and not the spelling, so a temp folder reached through a link still
    // passes.
    EXPECT_TRUE(std::filesystem::equivalent(filesystemPath(*absolute), filesystemPath(file)));
    auto relative = platform::absolutePath("no-such-entry");
    ASSERT_TRUE(relative);
    EXPECT_TRUE(filesystemPath(*relative).is_absolute()) << *relative;

    const std::string program = platform::programFilePath();
    EXPECT_TRUE(platform::pathExists(program)) << program;
    // Ties the test to the name of its executable: renaming that program means changing this text.
    EXPECT_NE(program.find("platform_tests"), std::string::npos) << program;

    auto tempFolder = platform::systemTempFolder();
    ASSERT_TRUE(tempFolder);
    EXPECT_TRUE(platform::pathIsFolder(*tempFolder)) << *tempFolder;
    EXPECT_NE(tempFolder->back(), platform::pathSeparator());
}

TEST(PlatformEnvironment, VariablesAndTheUserDataFolder) {
    {
        ScopedEnvironment variable("TOVRANK_TEST_VARIABLE", "waarde");
        EXPECT_EQ(platform::environmentVariable("TOVRANK_TEST_VARIABLE"), "waarde");
    }
    // The block above has ended, so the variable must be gone again, and an unset variable gives
    // an empty result.
    EXPECT_FALSE(platform::environmentVariable("TOVRANK_TEST_VARIABLE"));
#ifdef _WIN32
    ScopedEnvironment appData("APPDATA", "C:\\Users\\speler\\AppData\\Roaming");
    EXPECT_EQ(platform::userDataFolder(), "C:\\Users\\speler\\AppData\\Roaming");
#else
    ScopedEnvironment xdg("XDG_DATA_HOME", "/home/speler/data");
    EXPECT_EQ(platform::userDataFolder(), "/home/speler/data");
#endif
}

TEST(PlatformCommandLine, ArgumentsAfterTheProgramName) {
#ifdef _WIN32
    // Windows reads the process's own command line; it agrees with the C runtime's for these
    // plain arguments.
    auto arguments = platform::commandLineArguments(__argc, __argv);
    // Stops the test on a wrong count, because the loop below indexes __argv by it.
    ASSERT_EQ(arguments.size(), size_t(__argc - 1));
    for (size_t i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(arguments[i], __argv[i + 1]);
#else
    // Writable arrays, because argv holds char* and a string literal doesn't convert to that in
    // C++.
    char program[] = "tovrank", folder[] = "Zo\xC3\xAB", option[] = "--scale";
    char* argv[] = {program, folder, option};
    EXPECT_EQ(platform::commandLineArguments(3, argv), (std::vector<std::string>{folder, option}));
    // With a count of zero there is no program name to skip, and the null argv must not be read.
    EXPECT_TRUE(platform::commandLineArguments(0, nullptr).empty());
#endif
}

TEST(PlatformDrives, CdRootsHaveTheSystemsForm) {
    // A machine without a CD drive gives an empty list, and the test then passes without checking
    // anything.
    for (const std::string& root : platform::cdDriveRoots()) {
#ifdef _WIN32
        ASSERT_EQ(root.size(), 2u) << root;
        EXPECT_TRUE(root[0] >= 'A' && root[0] <= 'Z') << root;
        EXPECT_EQ(root[1], ':') << root;
#else
        EXPECT_EQ(root.front(), '/') << root;
#endif
    }
}

// The window tests, which make the window, run in a process of their own.
TEST(PlatformMessages, BoxesHaveNoOwnerBeforeTheWindowExists) {
    ASSERT_FALSE(platform::windowExists());
    EXPECT_EQ(platform::messageBoxOwner(), 0u);
}

TEST(PlatformClock, SleepAdvancesTheTickCount) {
    // Unsigned subtraction survives the wrap: from 0xFFFFFFF0 to 0x0000000E it still gives 30.
    const uint32_t before = platform::tickCount();
    platform::sleepMilliseconds(30);
    // The Windows tick count moves in steps of about 16 ms; the difference wraps like the count.
    EXPECT_GE(uint32_t(platform::tickCount() - before), 10u);
}

// The wall clock of this very run: each field within its range, and the weekday the date has.
TEST(PlatformClock, LocalTimeIsADateOfThisCentury) {
    const platform::LocalTime now = platform::localTime();
    EXPECT_GE(now.year, 2000);
    EXPECT_LT(now.year, 2100);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_GE(now.day, 1);
    EXPECT_LE(now.day, 31);
    EXPECT_GE(now.hour, 0);
    EXPECT_LE(now.hour, 23);
    EXPECT_GE(now.minute, 0);
    EXPECT_LE(now.minute, 59);
    EXPECT_GE(now.second, 0);
    // 60 leaves room for a leap second.
    EXPECT_LE(now.second, 60);
    // Zeller's congruence for the Gregorian calendar, Sunday as 0.
    const int32_t month = now.month < 3 ? now.month + 12 : now.month;
    // January and February count as months 13 and 14 of the year before.
    const int32_t year = now.month < 3 ? now.year - 1 : now.year;
    // For 1 January 2000, month is 13 and year 1999: 1 + 36 + 99 + 24 + 4 + 95 = 259, and 259 % 7
    // = 0, a Saturday. Adding five times the century, where the formula is often written with
    // minus two, is the same modulo 7 and keeps the sum positive, so % can't give a negative
    // result.
    const int32_t saturdayFirst =
        (now.day + 13 * (month + 1) / 5 + year % 100 + year % 100 / 4 + year / 100 / 4 + 5 * (year / 100)) %
        7;
    // Shifts from Saturday as 0 to Sunday as 0: Saturday becomes 6 and Sunday, 1, becomes 0.
    EXPECT_EQ(now.weekday, (saturdayFirst + 6) % 7);
}

}  // namespace
}  // namespace tovrank
