// The keyboard layout's answer to "which key types this character": the Windows codes of the keys by
// place and language, and the active layout itself on a display whose layout the test script set
// (TOVRANK_KEYBOARD_LAYOUT names it; without it the layout cases skip).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/KeyPositions.h"
#include "platform/Keyboard.h"

namespace tovrank {
namespace {

// Two tests work on fixed inputs: key place, base character and language give a Windows key code,
// and Windows-1252 bytes give Unicode. The third asks the active layout through layoutKeyScan and
// compares its answers with the rows of layoutCases whose layout name equals the environment
// variable, so one run covers one layout.
TEST(KeyPositionsTest, PlacesGiveTheirLanguagesCodes) {
    struct Case {
        const char* keyName;
        uint32_t baseCharacter;
        const char* language;
        int32_t virtualKey;
    };
    // Latin letters follow the character, not the place: AD06 with z in "de" gives Z. The digit
    // row follows the place, so AE02 with 0xE9 in "fr" still gives 2, and the Greek letter 0x3B5
    // on AD03 gives E. Other keys depend on the language too: AC10 is 0xBA in "us" but 0xC0 in
    // "dk". Function and keypad keys give 0, even KP01 with the base character 1.
    const Case cases[] = {
        {"AE01", '1', "us", '1'},   {"AE10", '0', "dk", '0'},   {"AE02", 0xE9, "fr", '2'},
        {"SPCE", ' ', "se", 0x20},  {"AD01", 'q', "us", 'Q'},   {"AD06", 'z', "de", 'Z'},
        {"AB01", 'y', "de", 'Y'},   {"AC10", 'm', "fr", 'M'},   {"AD03", 0x3B5, "gr", 'E'},
        {"AC10", ';', "us", 0xBA},  {"AC11", '\'', "us", 0xDE}, {"TLDE", '`', "us", 0xC0},
        {"AC10", 0xE6, "dk", 0xC0}, {"AC11", 0xF8, "dk", 0xDE}, {"AD11", 0xE5, "dk", 0xDD},
        {"AC10", 0xF8, "no", 0xC0}, {"AC11", 0xE6, "no", 0xDE}, {"AE12", '\\', "no", 0xDB},
        {"AC10", 0xF6, "se", 0xC0}, {"AC11", 0xE4, "fi", 0xDE}, {"TLDE", 0xA7, "se", 0xDC},
        {"AE11", '+', "dk", 0xBB},  {"AB10", '-', "fi", 0xBD},  {"BKSL", '\'', "se", 0xBF},
        {"TLDE", '@', "nl", 0xDE},  {"AE11", '/', "nl", 0xDB},  {"AC10", '+', "nl", 0xBB},
        {"AD12", '*', "nl", 0xBA},  {"BKSL", '<', "nl", 0xDC},  {"LSGT", ']', "nl", 0xE2},
        {"FK01", 0, "us", 0},       {"KP01", '1', "us", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::windowsVirtualKeyAt(c.keyName, c.baseCharacter, c.language), c.virtualKey)
            << c.keyName << " " << c.language;
}

TEST(KeyPositionsTest, Windows1252BytesBecomeUnicode) {
    EXPECT_EQ(platform::unicodeOfWindows1252('a'), uint32_t('a'));
    EXPECT_EQ(platform::unicodeOfWindows1252(0x80), 0x20ACu);
    // Windows-1252 assigns no character to 0x81, and 0 stands for that.
    EXPECT_EQ(platform::unicodeOfWindows1252(0x81), 0u);
    EXPECT_EQ(platform::unicodeOfWindows1252(0xF8), 0xF8u);
}

// What the Windows layout of each language answers (shift state 1 Shift, 6 AltGr).
struct LayoutCase {
    const char* layout;
    uint8_t character;
    // The low byte is the key code and the bits above it the shift state: 0x632 is state 6 (AltGr)
    // on key 0x32, the digit 2.
    int32_t answer;
};
constexpr LayoutCase layoutCases[] = {
    {"us", 'a', 0x041},  {"us", 'A', 0x141},  {"us", '@', 0x132},  {"us", ';', 0x0BA},  {"dk", 0xF8, 0x0DE},
    {"dk", 0xD8, 0x1DE}, {"dk", 0xE6, 0x0C0}, {"dk", 0xE5, 0x0DD}, {"dk", '"', 0x132},  {"dk", '@', 0x632},
    {"dk", '+', 0x0BB},  {"dk", '-', 0x0BD},  {"dk", 0xBD, 0x0DC}, {"dk", '\\', 0x6E2}, {"dk", 'z', 0x05A},
    {"dk", '$', 0x634},  {"no", 0xF8, 0x0C0}, {"no", 0xE6, 0x0DE}, {"no", 0xC5, 0x1DD}, {"no", '|', 0x0DC},
    {"no", '\\', 0x0DB}, {"no", '@', 0x632},  {"no", '"', 0x132},  {"no", '?', 0x1BB},  {"se", 0xF6, 0x0C0},
    {"se", 0xE4, 0x0DE}, {"se", 0xE5, 0x0DD}, {"se", 0xA7, 0x0DC}, {"se", '@', 0x632},  {"se", '"', 0x132},
    {"se", '{', 0x637},  {"se", 0xD6, 0x1C0}, {"fi", 0xF6, 0x0C0}, {"fi", 0xE4, 0x0DE}, {"fi", 0xE5, 0x0DD},
    {"fi", '@', 0x632},  {"fi", '"', 0x132},  {"fi", '&', 0x136},  {"fi", '-', 0x0BD},  {"fi", '_', 0x1BD},
    {"nl", '@', 0x0DE},  {"nl", '/', 0x0DB},  {"nl", '?', 0x1DB},  {"nl", '+', 0x0BB},  {"nl", '*', 0x0BA},
    {"nl", '-', 0x0BD},  {"nl", '=', 0x1BD},  {"nl", '<', 0x0DC},  {"nl", ']', 0x0E2},  {"nl", '"', 0x132},
    {"nl", 'y', 0x059},  {"nl", 0xA7, 0x1DE},
};

TEST(KeyboardLayoutTest, ActiveLayoutTypesItsCharacters) {
    const char* layout = std::getenv("TOVRANK_KEYBOARD_LAYOUT");
    if (!layout) GTEST_SKIP() << "no keyboard layout named for this run";
    int checked = 0;
    for (const LayoutCase& c : layoutCases) {
        if (std::string(c.layout) != layout) continue;
        const std::optional<int32_t> answer = platform::layoutKeyScan(c.character);
        // The answer is dereferenced below, so an empty one has to end the test here.
        ASSERT_TRUE(answer.has_value()) << "the system offers no keyboard layout";
        EXPECT_EQ(*answer, c.answer) << layout << " character " << int(c.character) << " gave 0x" << std::hex
                                     << *answer;
        ++checked;
    }
    // A layout name that matches no row would skip the whole table and pass with nothing compared;
    // the count turns that into a failure.
    EXPECT_GT(checked, 0) << "no cases for the layout " << layout;
}

}  // namespace
}  // namespace tovrank
