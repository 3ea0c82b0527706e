/*
 * Resolves paths, looks up data files and replaces whole files in real temporary folders on disk.
 * The path tests first probe whether the disk ignores case, because the expected spelling depends
 * on it. The data file test installs a fallback that outlives the calls using it, so it has to
 * clear it again at its end. The replacement tests compare contents and, in several cases, the
 * folder's listing, so that a temporary file left behind shows up as an extra entry.
 */
#include "base/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/Platform.h"
#include "support/FileSizeLimit.h"
#include "support/HostFiles.h"
#include "support/TempFolder.h"

namespace tovrank {
namespace {

// True on file systems that ignore case (Windows): there a name is found as written.
bool fileSystemIgnoresCase(TempFolder& temp) {
    // The name is written in lower case and asked for in capitals, so it is found only where the
    // disk itself ignores case. The probe file stays in the folder, so a test that compares the
    // folder's listing would see it too.
    temp.write("case-probe", "");
    return platform::pathExists(joinPath(temp.path(), "CASE-PROBE"));
}

// Where case is ignored the result is the name as written, with the host's separators; elsewhere
// each component is matched to the entry's real name.
std::string expectedHostPath(bool ignoresCase, const std::string& name, const std::string& realName) {
    return toHostSeparators(ignoresCase ? name : realName);
}

TEST(HostPaths, MatchEachComponentWithoutRegardToCase) {
    TempFolder temp;
    temp.write("Data/Movies/Start.DXR", "x");
    const bool ignoresCase = fileSystemIgnoresCase(temp);
    const std::string root = temp.path();
    struct Case {
        std::string name;
        bool found;
    };
    // The three names that are found reach one entry through both separators, a "." component and
    // other capitals. The last two fail at different depths, one at the file and one at the first
    // folder.
    const Case cases[] = {
        {root + "/data/movies/start.dxr", true},    {root + "\\DATA\\MOVIES\\START.dxr", true},
        {root + "/Data\\movies/./Start.dxr", true}, {root + "/data/movies/intro.dxr", false},
        {root + "/nodata/movies/start.dxr", false},
    };
    for (const Case& c : cases) {
        auto resolved = resolveHostPath(c.name);
        EXPECT_EQ(resolved.has_value(), c.found) << c.name;
        // A name that was not found has no path to compare, and the check above does not stop the
        // loop.
        if (resolved) {
            EXPECT_EQ(*resolved, expectedHostPath(ignoresCase, c.name, root + "/Data/Movies/Start.DXR"))
                << c.name;
        }
    }
}

TEST(HostPaths, WritingPathKeepsExistingFolderCase) {
    TempFolder temp;
    temp.write("Save/old.ini", "x");
    const bool ignoresCase = fileSystemIgnoresCase(temp);
    // new.ini does not exist, so only its folder can be matched. Where case counts,
    // "\\SAVE\\new.ini" becomes "/Save/new.ini" and the last component keeps the spelling asked
    // for.
    const std::string newFile = temp.path() + "\\SAVE\\new.ini";
    // Here the file exists as old.ini, so its real name is expected; otherwise a write would make
    // a second file beside it where case counts.
    const std::string oldFile = temp.path() + "\\save\\OLD.INI";
    EXPECT_EQ(hostPathForWriting(newFile),
              expectedHostPath(ignoresCase, newFile, temp.path() + "/Save/new.ini"));
    EXPECT_EQ(hostPathForWriting(oldFile),
              expectedHostPath(ignoresCase, oldFile, temp.path() + "/Save/old.ini"));
    EXPECT_EQ(hostPathForWriting("plain.txt"), "plain.txt");
}

TEST(HostPaths, FolderAndFileNames) {
    // Either separator splits, and the last one decides: the cut is at the slash, and the
    // backslash before it stays as written.
    EXPECT_EQ(folderOf("a\\b/c.dxr"), "a\\b");
    EXPECT_EQ(folderOf("c.dxr"), ".");
    // The root keeps its slash, since an empty result or "." would name another folder.
    EXPECT_EQ(folderOf("/c.dxr"), "/");
    EXPECT_EQ(fileNameOf("a\\b/c.dxr"), "c.dxr");
    // A separator already at the end is not doubled; the next check shows the host's own being
    // added when there is none.
    EXPECT_EQ(joinPath("a/", "b"), "a/b");
    EXPECT_EQ(joinPath("a", "b"), std::string("a") + platform::pathSeparator() + "b");
}

TEST(DataFiles, DiskFirstThenFallback) {
    TempFolder temp;
    temp.write("disk.bin", "disk");
    // The three functions answer in turn whether a name exists, what its bytes are and which path
    // holds a copy of it. They know packed.bin alone, so other names must come from the disk.
    setDataFileFallback({[](std::string_view name) { return name == "packed.bin"; },
                         [](std::string_view name) -> std::optional<std::vector<uint8_t>> {
                             if (name != "packed.bin") return std::nullopt;
                             return std::vector<uint8_t>{'p'};
                         },
                         [](std::string_view name) -> std::optional<std::string> {
                             if (name != "packed.bin") return std::nullopt;
                             return "copy/packed.bin";
                         }});
    EXPECT_TRUE(dataFileExists(temp.path() + "/DISK.BIN"));
    EXPECT_TRUE(dataFileExists("packed.bin"));
    EXPECT_FALSE(dataFileExists(temp.path()));  // a folder is not a file
    EXPECT_EQ(readDataFile(temp.path() + "/disk.bin")->size(), 4u);
    EXPECT_EQ(readDataFile("packed.bin")->at(0), 'p');
    EXPECT_FALSE(readDataFile("missing.bin"));
    // A file on disk needs no copy, so its own path comes back.
    EXPECT_EQ(materializeDataFile(temp.path() + "/disk.bin"), temp.path() + "/disk.bin");
    EXPECT_EQ(materializeDataFile("packed.bin"), "copy/packed.bin");
    // A name found nowhere comes back unchanged, so the result alone does not tell that the file
    // exists.
    EXPECT_EQ(materializeDataFile("missing.bin"), "missing.bin");
    // Clearing the fallback keeps it from later tests in the same process, and the two checks
    // below show that packed.bin is unknown again.
    setDataFileFallback({});
    EXPECT_EQ(materializeDataFile("packed.bin"), "packed.bin");
    EXPECT_FALSE(readDataFile("packed.bin"));
}

TEST(ReplacingFiles, WholeFilesAreWrittenOrLeftAlone) {
    TempFolder temp;
    const std::string existing = temp.write("SAVE.INI", "old");
    EXPECT_TRUE(writeWholeFile(existing, "new", 3));
    EXPECT_EQ(testing::fileContents(existing), "new");
    // Zero bytes is a valid write that leaves an empty file, not a failure.
    EXPECT_TRUE(writeWholeFile(existing, "", 0));
    EXPECT_EQ(testing::fileContents(existing), "");
    const std::string created = joinPath(temp.path(), "NEW.INI");
    EXPECT_TRUE(writeWholeFile(created, "made", 4));
    EXPECT_EQ(testing::fileContents(created), "made");

    // A missing parent folder makes the write fail; it is not created, as the listing at the end
    // shows.
    EXPECT_FALSE(writeWholeFile(joinPath(temp.path(), "missing folder/X.INI"), "x", 1));
    const std::string folder = joinPath(temp.path(), "Folder");
    ASSERT_TRUE(platform::createFolder(folder));
    EXPECT_FALSE(writeWholeFile(folder, "x", 1));
    EXPECT_TRUE(platform::pathIsFolder(folder));
    // The listing covers successful and failed writes alike: neither may leave a temporary file.
    EXPECT_EQ(testing::sortedFolderEntries(temp.path()),
              (std::vector<std::string>{"Folder", "NEW.INI", "SAVE.INI"}));
}

TEST(ReplacingFiles, AReplacementDroppedWithoutCommitLeavesTheOldFile) {
    TempFolder temp;
    const std::string path = temp.write("SAVE.INI", "old");
    {
        // The inner block ends the object's life before the checks, so its destructor has already
        // dropped the unfinished text.
        ReplacementFile file(path);
        ASSERT_NE(file.stream(), nullptr);
        std::fputs("half", file.stream());
    }
    EXPECT_EQ(testing::fileContents(path), "old");
    EXPECT_EQ(testing::sortedFolderEntries(temp.path()), std::vector<std::string>{"SAVE.INI"});
}

TEST(ReplacingFiles, ATemporaryFileLeftByACrashIsPassedOver) {
    TempFolder temp;
    const std::string path = temp.write("SAVE.INI", "old");
    // This file has the form of a replacement's temporary name. The write has to succeed without
    // using or changing it.
    const std::string stale = temp.write("SAVE.INI.0.tmp", "stale");
    EXPECT_TRUE(writeWholeFile(path, "new", 3));
    EXPECT_EQ(testing::fileContents(path), "new");
    EXPECT_EQ(testing::fileContents(stale), "stale");
}

// A full disk in the middle of a rewrite: the old file stays whole and no temporary file is left.
TEST(ReplacingFiles, AWriteThatFailsPartWayKeepsTheOldFile) {
    if (!canLimitFileSize) GTEST_SKIP() << "no file size limit on this system";
    TempFolder temp;
    const std::string path = temp.write("SAVE.INI", "[Saved games]\r\nGAME1=Kim\r\n");
    // At 64 KiB the text is sixteen times the limit of 4096 bytes, so the write starts and then
    // fails part way.
    const std::string bigger(64 * 1024, 'x');
    const std::optional<bool> written =
        runWithFileSizeLimit(4096, [&] { return writeWholeFile(path, bigger.data(), bigger.size()); });
    // The outer optional tells whether the limited run gave a result at all; the bool inside is
    // the answer of writeWholeFile.
    ASSERT_TRUE(written.has_value());
    EXPECT_FALSE(*written);
    EXPECT_EQ(testing::fileContents(path), "[Saved games]\r\nGAME1=Kim\r\n");
    EXPECT_EQ(testing::sortedFolderEntries(temp.path()), std::vector<std::string>{"SAVE.INI"});
}

}  // namespace
}  // namespace tovrank
