#include "shell/IniFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/TempFolder.h"

namespace tovrank {
namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ReadCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

TEST(IniFileTest, ReadsValuesOfTheFirstMatchingSectionAndKey) {
    const ReadCase cases[] = {
        {"spaces, capitals and single quotes", "[  Saved Games ]\r\n  Game1  =  'slot one'  \r\n",
         "saved games", "GAME1", "slot one"},
        {"double quotes", "[a]\nk=\"v w\"\n", "A", "K", "v w"},
        {"one quote alone", "[a]\nk='\n", "a", "k", "'"},
        {"different quotes at the ends", "[a]\nk='x\"\n", "a", "k", "'x\""},
        {"quote at one end only", "[a]\nk='x\n", "a", "k", "'x"},
        {"equals sign in the value", "[a]\nk=x=y\n", "a", "k", "x=y"},
        {"empty value", "[a]\nk=\n", "a", "k", ""},
        {"no final line feed", "[a]\nk=v", "a", "k", "v"},
        {"header without closing bracket", "[ a \nk=1\n", "a", "k", "1"},
        {"first of two sections", "[a]\nk=1\n[b]\n[a]\nk=2\nj=3\n", "a", "k", "1"},
        {"entry only in the second section of the name", "[a]\nk=1\n[b]\n[a]\nj=3\n", "a", "j", std::nullopt},
        {"key in another section", "[b]\nk=1\n[a]\n", "a", "k", std::nullopt},
        {"entry before any section", "k=1\n[a]\n", "a", "k", std::nullopt},
        {"commented entry", "[a]\n; k=1\n", "a", "k", std::nullopt},
        {"line without equals sign", "[a]\nk\n", "a", "k", std::nullopt},
        {"key is a prefix of the entry's key", "[a]\nkey=1\n", "a", "ke", std::nullopt},
        {"section is a prefix of the header", "[ab]\nk=1\n", "a", "k", std::nullopt},
        {"missing section", "", "a", "k", std::nullopt},
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(iniValue(c.text, c.section, c.key), c.expected) << c.name;
}

struct WriteCase {
    const char* name;
    const char* before;
    const char* section;
    std::optional<std::string_view> key;
    std::optional<std::string_view> value;
    const char* after;
};

TEST(IniFileTest, WritesChangeOnlyTheLineOrSectionConcerned) {
    const WriteCase cases[] = {
        {"replace a value", "[a]\r\nk=1\r\nj=2\r\n", "A", "K", "9", "[a]\r\nK=9\r\nj=2\r\n"},
        {"other line endings stay", "[a]\nk=1\nj=2\n", "a", "j", "3", "[a]\nk=1\nj=3\r\n"},
        {"comments stay", "; top\r\n[a]\r\n; note\r\nk=1\r\n", "a", "k", "2",
         "; top\r\n[a]\r\n; note\r\nk=2\r\n"},
        {"insert before trailing blank lines", "[a]\r\nk=1\r\n\r\n\r\n[b]\r\n", "a", "n", "2",
         "[a]\r\nk=1\r\nn=2\r\n\r\n\r\n[b]\r\n"},
        {"insert after a last line without line feed", "[a]\r\nk=1", "a", "n", "2", "[a]\r\nk=1\r\nn=2\r\n"},
        {"insert under a bare header", "[a]", "a", "k", "1", "[a]\r\nk=1\r\n"},
        {"append a section to a file without final line feed", "[a]\r\nk=1", "b", "x", "1",
         "[a]\r\nk=1\r\n[b]\r\nx=1\r\n"},
        {"append a section to an empty file", "", "b", "x", "1", "[b]\r\nx=1\r\n"},
        {"empty value is a value", "[a]\r\n", "a", "k", "", "[a]\r\nk=\r\n"},
        {"delete an entry", "[a]\r\nk=1\r\nj=2\r\n", "a", "k", std::nullopt, "[a]\r\nj=2\r\n"},
        {"delete a missing entry", "[a]\r\nj=2\r\n", "a", "k", std::nullopt, "[a]\r\nj=2\r\n"},
        {"delete in a missing section", "[a]\r\n", "b", "k", std::nullopt, "[a]\r\n"},
        {"delete a section with its trailing blank lines", "[x]\r\n[a]\r\nk=1\r\n\r\n[b]\r\ny=1\r\n", "a",
         std::nullopt, std::nullopt, "[x]\r\n[b]\r\ny=1\r\n"},
        {"delete the last section", "[b]\r\n[a]\r\nk=1\r\n", "a", std::nullopt, std::nullopt, "[b]\r\n"},
        {"delete a missing section", "[b]\r\n", "a", std::nullopt, std::nullopt, "[b]\r\n"},
        {"write into the first of two sections", "[a]\nk=1\n[a]\nk=2\n", "a", "k", "3",
         "[a]\nk=3\r\n[a]\nk=2\n"},
        {"add to the first of two sections", "[a]\nx=1\n[a]\nk=2\n", "a", "k", "5",
         "[a]\nx=1\nk=5\r\n[a]\nk=2\n"},
        {"delete only the first of two sections", "[a]\nk=1\n[a]\nk=2\n", "a", std::nullopt, std::nullopt,
         "[a]\nk=2\n"},
    };
    for (const WriteCase& c : cases) {
        std::string text = c.before;
        applyIniWrite(text, c.section, c.key, c.value);
        EXPECT_EQ(text, c.after) << c.name;
    }
}

TEST(IniFileTest, AnEntryLineIsCutTo1199Characters) {
    std::string text;
    applyIniWrite(text, "a", "k", std::string(2000, 'v'));
    EXPECT_EQ(text, "[a]\r\nk=" + std::string(1197, 'v'));
}

TEST(IniFileTest, SearchReportsTheSectionAndEntryOffsets) {
    const std::string text = "[a]\r\nk = v \r\n\r\n[b]\r\n";
    const IniSearch found = searchIni(text, "a", "k");
    EXPECT_TRUE(found.sectionFound);
    EXPECT_EQ(found.entryStart, 5);
    EXPECT_EQ(found.entryEnd, 13);
    EXPECT_EQ(text.substr(found.valueStart, found.valueEnd - found.valueStart), "v");
    const IniSearch section = searchIni(text, "a", std::nullopt);
    EXPECT_EQ(section.sectionStart, 0u);
    EXPECT_EQ(section.insertAt, 13u);
    EXPECT_EQ(section.sectionEnd, 15u);
    EXPECT_EQ(section.entryStart, -1);
}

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
    EXPECT_EQ(fileBytes(created), "[TRALUM]\r\nPath=C:\\x\\\r\n");

    // The file name matches without regard to case, like the game's own names.
    const std::string existing = folder.write("TRALUM.INI", "[Sound]\nStartLevel=4\n");
    ASSERT_TRUE(writeIniString(folder.path() + "/tralum.ini", "Sound", "StartLevel", "2"));
    EXPECT_EQ(fileBytes(existing), "[Sound]\nStartLevel=2\r\n");

    EXPECT_FALSE(writeIniString(folder.path() + "/no such folder/A.INI", "a", "k", "v"));
}

}  // namespace
}  // namespace tovrank
