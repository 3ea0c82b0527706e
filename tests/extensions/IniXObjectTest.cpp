// The INI module's methods on files in the save and game folders.
#include "XObjectTestSupport.h"
#include "extensions/ProfileFile.h"
#include "lingo/ValueOps.h"

namespace tovrank::xobjecttest {
namespace {

using IniXObjectTest = XObjectTest;

TEST_F(IniXObjectTest, ProfileStringsAreReadFromTheFileAndCut) {
    // The blanks around the section, key and value and the quotes around the value are all there
    // on purpose: none of them may show up in the result or stop a match.
    const std::string path = saveFolder_.write("S.INI", "[  Saved Games ]\r\n  name  =  'Tralum'  \r\n");
    // The last argument is the number of characters kept, so 3 turns "Tralum" into "Tra". The
    // default is cut in the same way, from "default" to "defa" at 4.
    EXPECT_EQ(readProfileString(path, "Saved Games", "name", "", 3), "Tra");
    EXPECT_EQ(readProfileString(path, "saved games", "NAME", "", 511), "Tralum");
    EXPECT_EQ(readProfileString(path, "saved games", "none", "default", 4), "defa");
    EXPECT_EQ(readProfileString(saveFolder_.path() + "/none.ini", "a", "b", "x", 9), "x");
}

TEST_F(IniXObjectTest, GetPrivateProfileStringCutsToTheSize) {
    saveFolder_.write("TRALUM.INI", "[Game]\r\nHero=Fribbe\r\n");
    const LingoValue ini = call(createXObject("INI"), "mNew");
    // Here the size counts one place for an ending zero, unlike the limit of readProfileString:
    // size 4 leaves three characters, "Fri", and size 1 leaves none. The six letters of "Fribbe"
    // need size 7. Zero, a negative number and void mean no cut at all.
    const struct {
        LingoValue size;
        const char* expected;
    } cases[] = {
        {integer(4), "Fri"}, {integer(0), "Fribbe"},  {integer(7), "Fribbe"},   {integer(6), "Fribb"},
        {integer(1), ""},    {integer(-5), "Fribbe"}, {LingoValue(), "Fribbe"},
    };
    for (const auto& c : cases) {
        const LingoValue got = call(ini, "mGetPrivateProfileString",
                                    {text("game"), text("HERO"), text("x"), c.size, text("tralum.ini")});
        EXPECT_EQ(plainText(got), c.expected) << literalText(c.size);
    }
    EXPECT_EQ(
        plainText(call(ini, "mGetPrivateProfileString",
                       {text("Game"), text("Villain"), text("nobody"), integer(99), text("TRALUM.INI")})),
        "nobody");
    // Missing arguments read as void: an empty default and no file.
    EXPECT_EQ(plainText(call(ini, "mGetPrivateProfileString", {text("Game")})), "");
}

TEST_F(IniXObjectTest, GetPrivateProfileIntReadsALeadingNumberOrTheDefault) {
    // The number is read after leading blanks and up to the first character that does not belong
    // to it, so " -7x" gives -7. Text without a leading number gives 0, while an empty value
    // counts like a missing key and gives the default 5.
    saveFolder_.write("s.ini", "[n]\r\na=42\r\nb= -7x\r\nc=x7\r\nd=\r\n");
    const LingoValue ini = createXObject("ini");
    const struct {
        const char* key;
        int32_t expected;
    } cases[] = {{"a", 42}, {"b", -7}, {"c", 0}, {"d", 5}, {"missing", 5}};
    for (const auto& c : cases) {
        const LingoValue got =
            call(ini, "mGetPrivateProfileInt", {text("n"), text(c.key), integer(5), text("S.INI")});
        EXPECT_EQ(toInteger(got), c.expected) << c.key;
    }
}

TEST_F(IniXObjectTest, TheSaveFolderCopyComesBeforeTheGameFolderCopy) {
    dataFolder_.write("ORVENDO.INI", "[s]\r\nk=game\r\nonly=data\r\n");
    const LingoValue ini = createXObject("INI");
    // The folder part of the name is dropped, so this Windows path finds ORVENDO.INI in the test's
    // folders. The default "-" shows when a key was not found.
    auto read = [&](const char* key) {
        return plainText(
            call(ini, "mGetPrivateProfileString",
                 {text("s"), text(key), text("-"), integer(0), text("C:\\WINDOWS\\ORVENDO.INI")}));
    };
    EXPECT_EQ(read("k"), "game");
    // The same INI object is used before and after this write, so the file has to be looked up
    // again on each read.
    saveFolder_.write("orvendo.ini", "[s]\r\nk=saved\r\n");
    EXPECT_EQ(read("k"), "saved");
    // The two copies are not merged: once the save folder has the file, a key that only the game's
    // copy holds reads as missing.
    EXPECT_EQ(read("only"), "-");
}

TEST_F(IniXObjectTest, WritesLandInTheSaveFolderEvenForGameFolderFiles) {
    // The first write to a game file takes its contents along, so the saved copy holds keep=1 as
    // well as the new key, and the game's file keeps its bytes.
    const std::string gameCopy = dataFolder_.write("ORVENDO.INI", "[s]\r\nkeep=1\r\n");
    const LingoValue ini = createXObject("INI");
    EXPECT_EQ(toInteger(call(ini, "mWritePrivateProfileString",
                             {text("s"), text("new"), text("2"), text("ORVENDO.INI")})),
              1);
    EXPECT_EQ(savedFile("ORVENDO.INI"), "[s]\r\nkeep=1\r\nnew=2\r\n");
    const auto untouched = readWholeFile(gameCopy);
    EXPECT_EQ(std::string(untouched->begin(), untouched->end()), "[s]\r\nkeep=1\r\n");
}

TEST_F(IniXObjectTest, APackedFileIsShadowedByANewFileHoldingTheWrittenKey) {
    const std::string packed = joinPath(dataFolder_.path(), "PACKED.INI");
    setDataFileFallback(packedFile(packed, "[s]\r\nold=1\r\n"));
    const LingoValue ini = createXObject("INI");
    auto read = [&](const char* key) {
        return plainText(call(ini, "mGetPrivateProfileString",
                              {text("s"), text(key), text("-"), integer(0), text("packed.ini")}));
    };
    // This read shows that the packed file is reachable before the write hides it.
    EXPECT_EQ(read("old"), "1");
    call(ini, "mWritePrivateProfileString", {text("s"), text("new"), text("2"), text("packed.ini")});
    // Unlike a file in the game folder, a packed one is not copied first. The new file has the
    // written key alone, so "old" falls back to the default afterwards.
    EXPECT_EQ(savedFile("packed.ini"), "[s]\r\nnew=2\r\n");
    EXPECT_EQ(read("old"), "-");
    EXPECT_EQ(read("new"), "2");
}

TEST_F(IniXObjectTest, HostileFileNamesStayInsideTheFolders) {
    const LingoValue ini = createXObject("INI");
    const struct {
        const char* name;
        int32_t written;
        const char* savedAs;  // nullptr: nothing written
    } cases[] = {
        {"..\\..\\escape.ini", 1, "escape.ini"},
        {"../../escape2.ini", 1, "escape2.ini"},
        {"/etc/escape3.ini", 1, "escape3.ini"},
        {"C:escape4.ini", 1, "escape4.ini"},
        {"..", 0, nullptr},
        {"dir/..", 0, nullptr},
        {".", 0, nullptr},
        {"", 0, nullptr},
        {"C:\\WINDOWS\\", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toInteger(call(ini, "mWritePrivateProfileString",
                                 {text("s"), text("k"), text("v"), text(c.name)})),
                  c.written);
        if (c.savedAs) {
            EXPECT_EQ(savedFile(c.savedAs), "[s]\r\nk=v\r\n");
        }
    }
    // Kept out of the table because its names are char pointers, which would end at the zero byte.
    // The length 8 counts that byte.
    const std::string zeroByte("..\0x.ini", 8);
    EXPECT_EQ(
        toInteger(call(ini, "mWritePrivateProfileString", {text("s"), text("k"), text("v"), text(zeroByte)})),
        0);
}

TEST_F(IniXObjectTest, DeviceNamesAndTrailingDotsOrSpacesAreRefused) {
#ifndef _WIN32
    // Only other systems can hold a file of that name (on Windows opening it opens the device).
    saveFolder_.write("aux.ini", "[s]\r\nk=stored\r\n");
#endif
    const LingoValue ini = createXObject("INI");
    for (const char* name : {"aux.ini", "AUX", "lpt1.ini", "C:\\x\\Con.INI", "game.ini.", "game.ini "}) {
        SCOPED_TRACE(name);
        // For aux.ini the answer would be "stored" if the file were opened, so the default shows
        // that the name is refused before any reading.
        EXPECT_EQ(plainText(call(ini, "mGetPrivateProfileString",
                                 {text("s"), text("k"), text("default"), integer(0), text(name)})),
                  "default");
        EXPECT_EQ(
            toInteger(call(ini, "mGetPrivateProfileInt", {text("s"), text("k"), integer(7), text(name)})), 7);
        EXPECT_EQ(
            toInteger(call(ini, "mWritePrivateProfileString", {text("s"), text("k"), text("v"), text(name)})),
            0);
        EXPECT_NE(log_.text().find(std::string("[lingo] bestandsnaam \"") + name + "\" geweigerd\n"),
                  std::string::npos);
    }
#ifndef _WIN32
    // The refused write must leave the existing file as it was.
    EXPECT_EQ(savedFile("aux.ini"), "[s]\r\nk=stored\r\n");
#endif
#ifdef _WIN32
    // Device names always "exist" there; only the names without a device can be checked.
    const char* const madeNames[] = {"game.ini", "game.ini.", "game.ini "};
#else
    const char* const madeNames[] = {"AUX", "lpt1.ini", "Con.INI", "game.ini", "game.ini.", "game.ini "};
#endif
    // The list has "game.ini" too, since that is the file a system makes when it drops the final
    // dot or space. The aux.ini made above is left out because it exists.
    for (const char* made : madeNames)
        EXPECT_FALSE(std::filesystem::exists(joinPath(saveFolder_.path(), made))) << made;
}

TEST_F(IniXObjectTest, NothingIsWrittenWithoutASaveFolder) {
    // An empty save folder path has to end in the answer 0 and not in a file at some other place.
    session().saveFolder.clear();
    EXPECT_EQ(toInteger(call(createXObject("INI"), "mWritePrivateProfileString",
                             {text("s"), text("k"), text("v"), text("x.ini")})),
              0);
}

}  // namespace
}  // namespace tovrank::xobjecttest
