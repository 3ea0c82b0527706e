/*
 * Checks where the save folder ends up, the file and folder helpers, what messages write in
 * headless mode and how the simulated engine clock counts. Tests that need files put them in a
 * temporary folder, and environment variables are changed through scoped objects. The message and
 * clock tests switch on a flag in the session, so they reset the process state before and after to
 * keep one test from colouring the next.
 */
#include "shell/SystemPaths.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/Session.h"
#include "platform/Platform.h"
#include "shell/Messages.h"
#include "shell/ProcessState.h"
#include "support/Environment.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace tovrank {
namespace {

std::string inFolder(const std::string& folder, const std::string& name) {
    return folder + platform::pathSeparator() + name;
}

#ifdef _WIN32
constexpr const char* userDataVariable = "APPDATA";
#else
constexpr const char* userDataVariable = "XDG_DATA_HOME";
#endif

TEST(SaveFolder, UnderTheUserDataFolder) {
    TempFolder temp;
    const std::string userData = inFolder(temp.path(), "share");
    ScopedEnvironment variable(userDataVariable, userData);
    std::string folder = makeSaveFolder();
    EXPECT_EQ(folder, inFolder(userData, "TovrankRE"));
    EXPECT_TRUE(isFolder(folder));
    EXPECT_EQ(makeSaveFolder(), folder);  // an existing folder is fine
}

#ifdef _WIN32
TEST(SaveFolder, FallsBackToSave) {
    ScopedEnvironment appData("APPDATA", std::nullopt);
    EXPECT_EQ(makeSaveFolder(), "save");
    // The fallback is a relative path, so the folder appears in the working directory and no
    // temporary folder takes it along. The call only succeeds while the folder is empty.
    std::filesystem::remove("save");
}
#else
TEST(SaveFolder, FallsBackToHomeThenToSave) {
    TempFolder temp;
    ScopedEnvironment xdg("XDG_DATA_HOME", std::nullopt);
    {
        ScopedEnvironment home("HOME", temp.path());
        EXPECT_EQ(makeSaveFolder(), temp.path() + "/.local/share/TovrankRE");
    }
    // The first HOME override ends with the block above, so the two never overlap.
    ScopedEnvironment home("HOME", std::nullopt);
    EXPECT_EQ(makeSaveFolder(), "save");
    std::filesystem::remove("save");
}
#endif

TEST(SystemPaths, FindFirstMatchingFollowsTheListing) {
    TempFolder temp;
    temp.write("b.CUE", "");
    temp.write("a.cue", "");
    temp.write("c.bin", "");
    auto found = findFirstMatching(temp.path(), ".cue");
    ASSERT_TRUE(found);
    // The first ".cue" of the system's listing, whatever its name's place in the alphabet.
    auto listing = platform::listFolder(temp.path());
    // Both spellings are accepted because the extension is matched without regard to case.
    auto first = std::find_if(listing.begin(), listing.end(),
                              [](const std::string& n) { return n == "a.cue" || n == "b.CUE"; });
    EXPECT_EQ(*found, inFolder(temp.path(), *first));
    EXPECT_FALSE(findFirstMatching(temp.path(), ".iso"));
    // A missing folder gives the same empty result as a folder without a match.
    EXPECT_FALSE(findFirstMatching(temp.path() + "/missing", ".cue"));
}

TEST(SystemPaths, FileHelpers) {
    TempFolder temp;
    std::string file = temp.write("x.txt", "1");
    EXPECT_TRUE(fileExists(file));
    EXPECT_FALSE(isFolder(file));
    EXPECT_TRUE(isFolder(temp.path()));
    EXPECT_FALSE(fileExists(temp.path() + "/nothing"));
    // An empty path stays empty instead of turning into the working directory.
    EXPECT_EQ(fullPath(""), "");
    EXPECT_EQ(fullPath(file), file);
    EXPECT_FALSE(programFolder().empty());
    EXPECT_FALSE(tempFolder().empty());
    EXPECT_NE(tempFolder().back(), platform::pathSeparator());
    // The size is unsigned, so at most 0 means exactly 0.
    EXPECT_LE(listCdDrives(0).size(), 0u);
}

TEST(Messages, HeadlessRunsOnlyLog) {
    resetProcessState();
    session().headlessMode = true;
    LogCapture log;
    showMessage("Hallo", true);
    alertMessage("Let op");
    EXPECT_EQ(log.text(), "Hallo\n[alert] Let op\n");
    resetProcessState();
}

TEST(EngineClock, HeadlessClockIsSimulated) {
    resetProcessState();
    session().headlessMode = true;
    EXPECT_EQ(engineClock(), 1000000u);
    EXPECT_EQ(engineClock(), 1000001u);
    advanceEngineClock(66);
    // Each reading returns the clock and then steps it by 1: after two readings it stands at
    // 1000002, and 66 more gives 1000068.
    EXPECT_EQ(engineClock(), 1000068u);
    // The difference holds across the 32-bit wrap: 0xFFFFFFFB lies 5 below the wrap and 5 lies 5
    // past it, which makes 10.
    EXPECT_EQ(clockDifference(5, 0xFFFFFFFBu), 10);
    resetProcessState();
}

}  // namespace
}  // namespace tovrank
