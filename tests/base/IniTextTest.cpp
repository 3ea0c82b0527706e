// The INI text rules shared by the shell's INI files and the game scripts' INI module.
#include "base/IniText.h"

#include <gtest/gtest.h>

namespace tovrank {
namespace {

// Sections and keys in every spelling the game's files use, for the reads below.
constexpr const char* savedGames =
    "; comment\r\n[ OTHER ]\r\nName=wrong\r\n[  Saved Games ]\r\n  name  =  'Tralum'  \r\n"
    "one='\r\nmixed='x\"\r\nempty=\r\n[Saved games]\r\nlater=hidden\r\n";

// One lookup and its result. An expected std::nullopt means there is no such entry, which is not
// the same as an entry whose value is empty.
struct ReadCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

TEST(IniTextTest, ReadsValuesOfTheFirstMatchingSectionAndKey) {
    // Names match without regard to case or surrounding spaces, and the value begins after the
    // first equals sign, so "k=x=y" gives "x=y". Quotes go only as an equal pair around the value:
    // a lone quote is kept, as are two different ones. Only the first section of a name is
    // searched, so an entry that stands just in a second [a] is not found.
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
        {"saved games: spaces and single quotes", savedGames, "saved games", "NAME", "Tralum"},
        {"saved games: one quote alone", savedGames, "saved games", "one", "'"},
        {"saved games: different quotes", savedGames, "saved games", "mixed", "'x\""},
        {"saved games: empty value", savedGames, "saved games", "empty", ""},
        {"saved games: only in the second section", savedGames, "saved games", "later", std::nullopt},
        {"saved games: missing key", savedGames, "saved games", "none", std::nullopt},
        {"saved games: key of an earlier section", savedGames, "other", "name", "wrong"},
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(iniValue(c.text, c.section, c.key), c.expected) << c.name;
}

TEST(IniTextTest, AMissingValueGivesTheDefaultWithoutItsQuotes) {
    EXPECT_EQ(iniString(savedGames, "Saved Games", "name", "dflt"), "Tralum");
    EXPECT_EQ(iniString(savedGames, "Saved Games", "none", "dflt"), "dflt");
    // The default loses its quotes in the same way as a value read from the text.
    EXPECT_EQ(iniString(savedGames, "Saved Games", "none", "'dflt'"), "dflt");
    // An entry with an empty value is present, so the default is not used. Integers differ here,
    // as the next test shows.
    EXPECT_EQ(iniString(savedGames, "Saved Games", "empty", "dflt"), "");
}

TEST(IniTextTest, IntegersAreLeadingNumbersOfNonEmptyValues) {
    const char* text = "[n]\r\na=42\r\nb= -7x\r\nc=x7\r\nd=\r\ne=+3\r\n";
    // The default 5 appears only for an empty or missing value. "x7" is not empty but has no
    // leading number, so it gives 0, while "-7x" is read up to the x.
    const struct {
        const char* key;
        int32_t expected;
    } cases[] = {{"a", 42}, {"b", -7}, {"c", 0}, {"d", 5}, {"e", 3}, {"missing", 5}};
    for (const auto& c : cases)
        EXPECT_EQ(iniInt(text, "N", c.key, 5), c.expected) << c.key;
}

// One write and the whole text expected after it. A key without a value deletes the entry, and
// neither key nor value deletes the section; an empty string is still a value and writes "k=".
struct WriteCase {
    const char* name;
    const char* before;
    const char* section;
    std::optional<std::string_view> key;
    std::optional<std::string_view> value;
    const char* after;
};

TEST(IniTextTest, WritesChangeOnlyTheLineOrSectionConcerned) {
    // A written line is rebuilt as key=value in the caller's spelling and ends in \r\n, even among
    // lines ending in \n; all other lines keep their bytes. A new entry goes after the section's
    // last entry, or under the header if it has none, so blank lines and comments before the next
    // header stay below it. A last line without a line feed is ended first, so "[a]" becomes
    // "[a]\r\nk=1\r\n". A missing section is appended at the end, but deleting something missing
    // changes nothing.
    const WriteCase cases[] = {
        {"replace a value", "[a]\r\nk=1\r\nj=2\r\n", "A", "K", "9", "[a]\r\nK=9\r\nj=2\r\n"},
        {"other line endings stay", "[a]\nk=1\nj=2\n", "a", "j", "3", "[a]\nk=1\nj=3\r\n"},
        {"comments stay", "; top\r\n[a]\r\n; note\r\nk=1\r\n", "a", "k", "2",
         "; top\r\n[a]\r\n; note\r\nk=2\r\n"},
        {"replace keeps other lines", "[a]\r\n; note\r\nX = 1\r\nz=3\n", "A", "x", "9",
         "[a]\r\n; note\r\nx=9\r\nz=3\n"},
        {"insert before trailing blank lines", "[a]\r\nk=1\r\n\r\n\r\n[b]\r\n", "a", "n", "2",
         "[a]\r\nk=1\r\nn=2\r\n\r\n\r\n[b]\r\n"},
        {"insert before a trailing comment", "[a]\r\nk=1\r\n; the next section\r\n[b]\r\n", "a", "n", "2",
         "[a]\r\nk=1\r\nn=2\r\n; the next section\r\n[b]\r\n"},
        {"insert before trailing blank and comment lines", "[a]\r\nk=1\r\n\r\n; b\r\n\r\n[b]\r\n", "a", "n",
         "2", "[a]\r\nk=1\r\nn=2\r\n\r\n; b\r\n\r\n[b]\r\n"},
        {"insert after the last entry, past comments between entries", "[a]\r\nk=1\r\n; x\r\nj=2\r\n; b\r\n",
         "a", "n", "2", "[a]\r\nk=1\r\n; x\r\nj=2\r\nn=2\r\n; b\r\n"},
        {"insert right under a header followed only by a comment", "[a]\r\n; b\r\n[b]\r\n", "a", "n", "2",
         "[a]\r\nn=2\r\n; b\r\n[b]\r\n"},
        {"insert after a last line without line feed", "[a]\r\nk=1", "a", "n", "2", "[a]\r\nk=1\r\nn=2\r\n"},
        {"insert under a bare header", "[a]", "a", "k", "1", "[a]\r\nk=1\r\n"},
        {"append a section to a file without final line feed", "[a]\r\nk=1", "b", "x", "1",
         "[a]\r\nk=1\r\n[b]\r\nx=1\r\n"},
        {"append a section to an empty file", "", "b", "x", "1", "[b]\r\nx=1\r\n"},
        {"append a section after a comment without line feed", "; end", "new", "k", "v",
         "; end\r\n[new]\r\nk=v\r\n"},
        {"empty value is a value", "[a]\r\n", "a", "k", "", "[a]\r\nk=\r\n"},
        {"delete an entry", "[a]\r\nk=1\r\nj=2\r\n", "a", "k", std::nullopt, "[a]\r\nj=2\r\n"},
        {"delete a missing entry", "[a]\r\nj=2\r\n", "a", "k", std::nullopt, "[a]\r\nj=2\r\n"},
        {"delete in a missing section", "[a]\r\n", "b", "k", std::nullopt, "[a]\r\n"},
        {"delete a section with its trailing blank lines", "[x]\r\n[a]\r\nk=1\r\n\r\n[b]\r\ny=1\r\n", "a",
         std::nullopt, std::nullopt, "[x]\r\n[b]\r\ny=1\r\n"},
        {"delete the last section", "[b]\r\n[a]\r\nk=1\r\n", "a", std::nullopt, std::nullopt, "[b]\r\n"},
        {"delete a missing section", "[b]\r\n", "a", std::nullopt, std::nullopt, "[b]\r\n"},
        {"delete a section holding an entry with an empty key", "[a]\r\n=x\r\nk=1\r\n[b]\r\n", "a",
         std::nullopt, std::nullopt, "[b]\r\n"},
        {"write into the first of two sections", "[a]\nk=1\n[a]\nk=2\n", "a", "k", "3",
         "[a]\nk=3\r\n[a]\nk=2\n"},
        {"write into the first of two sections in other capitals", "[a]\r\nx=1\r\n[A]\r\nx=2\r\n", "a", "x",
         "3", "[a]\r\nx=3\r\n[A]\r\nx=2\r\n"},
        {"add to the first of two sections", "[a]\nx=1\n[a]\nk=2\n", "a", "k", "5",
         "[a]\nx=1\nk=5\r\n[a]\nk=2\n"},
        {"delete only the first of two sections", "[a]\nk=1\n[a]\nk=2\n", "a", std::nullopt, std::nullopt,
         "[a]\nk=2\n"},
        {"section header is not a prefix match", "[ab]\r\nx=1\r\n", "a", "x", "2",
         "[ab]\r\nx=1\r\n[a]\r\nx=2\r\n"},
    };
    for (const WriteCase& c : cases) {
        // The write edits its text in place, so each case works on its own copy.
        std::string text = c.before;
        applyIniWrite(text, c.section, c.key, c.value);
        EXPECT_EQ(text, c.after) << c.name;
    }
}

TEST(IniTextTest, AnEntryLineIsCutTo1199CharactersAndKeepsItsLineEnding) {
    std::string text;
    applyIniWrite(text, "a", "k", std::string(2000, 'v'));
    // The limit counts key, equals sign and value but not the line ending: "k=" takes 2 of the
    // 1199 characters, which leaves 1197 for the value.
    EXPECT_EQ(text, "[a]\r\nk=" + std::string(1197, 'v') + "\r\n");

    std::string shortEnough;
    // This value fits exactly, so nothing is cut and the text must equal the one cut from 2000
    // characters.
    applyIniWrite(shortEnough, "a", "k", std::string(1197, 'v'));
    EXPECT_EQ(shortEnough, text);
}

TEST(IniTextTest, ALongEntryLeavesTheNextEntryReadable) {
    std::string text = "[Saved games]\r\nGAME1=Kim\r\nGAME2=Bo\r\n";
    const std::string longName(1500, 'n');
    applyIniWrite(text, "Saved games", "GAME1", longName);
    // "GAME1=" takes 6 of the 1199 characters, so 1193 of the name remain.
    EXPECT_EQ(iniValue(text, "Saved games", "GAME1"), longName.substr(0, 1193));
    // If the cut had taken the line ending too, GAME2 would have become part of GAME1's value.
    EXPECT_EQ(iniValue(text, "Saved games", "GAME2"), "Bo");
    // A later write has to find its way past the long line as well, and must leave GAME2 as it
    // was.
    applyIniWrite(text, "Saved games", "GAME3", "Lo");
    EXPECT_EQ(iniValue(text, "Saved games", "GAME3"), "Lo");
    EXPECT_EQ(iniValue(text, "Saved games", "GAME2"), "Bo");
}

TEST(IniTextTest, SearchReportsTheSectionAndEntryOffsets) {
    const std::string text = "[a]\r\nk = v \r\n; c\r\n\r\n[b]\r\n";
    const IniSearch found = searchIni(text, "a", "k");
    EXPECT_TRUE(found.sectionFound);
    EXPECT_EQ(found.entryStart, 5);
    // End offsets point one past the last character, and the entry's end includes its \r\n: 5 + 8
    // = 13. The value's own range leaves out the spaces around it.
    EXPECT_EQ(found.entryEnd, 13);
    EXPECT_EQ(text.substr(found.valueStart, found.valueEnd - found.valueStart), "v");
    // Without a key only the section is looked up.
    const IniSearch section = searchIni(text, "a", std::nullopt);
    EXPECT_EQ(section.sectionStart, 0u);
    // New entries go right after the last entry, before the comment and the blank line, although
    // the section itself runs on to 20.
    EXPECT_EQ(section.insertAt, 13u);
    EXPECT_EQ(section.sectionEnd, 20u);
    // An entry that was not found or not asked for is -1, since 0 is a valid offset.
    EXPECT_EQ(section.entryStart, -1);
    EXPECT_FALSE(searchIni(text, "c", std::nullopt).sectionFound);
}

}  // namespace
}  // namespace tovrank
