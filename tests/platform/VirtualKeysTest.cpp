/*
 * Checks the two translations behind typed input on Windows: virtual key numbers to `KeyId`, and
 * UTF-16 code units to Windows-1252 bytes. The expected keys are built from a list plus loops for
 * the regular ranges, then compared with the translation for every number below 256, so that a
 * forgotten key and a wrongly accepted one both show. The characters are checked against a plain
 * table, in which 0 stands for a unit without a byte.
 */
#include "platform/win32/VirtualKeys.h"

#include <gtest/gtest.h>

#include <map>

namespace tovrank {
namespace {

using platform::KeyId;

// Every virtual key the player knows, by the numbers Windows documents, with the key it must give.
std::map<uint32_t, KeyId> expectedKeys() {
    // Several numbers may give one key: 16, 160 and 161 are all Shift, since Windows has a general
    // number and one for each side.
    std::map<uint32_t, KeyId> keys{
        {8, KeyId::Backspace},
        {9, KeyId::Tab},
        {13, KeyId::Enter},
        {16, KeyId::Shift},
        {17, KeyId::Control},
        {18, KeyId::Alt},
        {20, KeyId::CapsLock},
        {27, KeyId::Escape},
        {32, KeyId::Space},
        {33, KeyId::PageUp},
        {34, KeyId::PageDown},
        {35, KeyId::End},
        {36, KeyId::Home},
        {37, KeyId::Left},
        {38, KeyId::Up},
        {39, KeyId::Right},
        {40, KeyId::Down},
        {46, KeyId::Delete},
        {91, KeyId::LeftSystem},
        {92, KeyId::RightSystem},
        {93, KeyId::Menu},
        {107, KeyId::KeypadPlus},
        {109, KeyId::KeypadMinus},
        {144, KeyId::NumLock},
        {145, KeyId::ScrollLock},
        {187, KeyId::Equals},
        {189, KeyId::Minus},
        // VK_LSHIFT … VK_RMENU
        {160, KeyId::Shift},
        {161, KeyId::Shift},
        {162, KeyId::Control},
        {163, KeyId::Control},
        {164, KeyId::Alt},
        {165, KeyId::Alt},
    };
    // The numbers of letter keys equal the ASCII capitals, 65 to 90, whatever the state of Shift.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        keys[uint32_t(letter)] = platform::letterKey(letter);
    for (int digit = 0; digit <= 9; ++digit) {
        keys[uint32_t('0' + digit)] = platform::digitKey(digit);
        keys[uint32_t(0x60 + digit)] = platform::keypadDigitKey(digit);  // VK_NUMPAD0 …
    }
    // Gives 0x70 (112) for F1 up to 0x7B (123) for F12, which is why 124 is among the unknown
    // neighbours below.
    for (int number = 1; number <= 12; ++number)
        keys[uint32_t(0x6F + number)] = platform::functionKey(number);  // VK_F1 …
    return keys;
}

TEST(VirtualKeysTest, KnownVirtualKeysGiveTheirKeysAndAllOthersUnknown) {
    // The list holds 33 entries and the loops add 26 + 10 + 10 + 12, together 91. Two entries with
    // the same number would collapse in the map and make the count come out lower.
    const std::map<uint32_t, KeyId> expected = expectedKeys();
    // 76 keys with a Lingo code, 9 modifier and lock keys, 6 sided modifiers.
    ASSERT_EQ(expected.size(), 91u);
    for (uint32_t virtualKey = 0; virtualKey < 256; ++virtualKey) {
        const auto found = expected.find(virtualKey);
        SCOPED_TRACE(testing::Message() << "virtual key " << virtualKey);
        EXPECT_EQ(platform::keyIdOfVirtualKey(virtualKey),
                  found == expected.end() ? KeyId::Unknown : found->second);
    }
    // Neighbours of the ranges that must stay unknown: insert, numeric * and /, F13, ";" and ",".
    for (uint32_t virtualKey : {45u, 106u, 108u, 110u, 111u, 124u, 186u, 188u, 190u, 0x10000u, 0xFFFFFFFFu})
        EXPECT_EQ(platform::keyIdOfVirtualKey(virtualKey), KeyId::Unknown) << virtualKey;
}

TEST(VirtualKeysTest, TypedCharactersBecomeWindows1252Bytes) {
    struct Case {
        uint32_t codeUnit;
        int32_t expected;
    };
    // The numbers 0x80 to 0x9F are good bytes but not good input: byte 0x80 comes from the euro
    // sign 0x20AC, while code unit 0x80 is a control and gives 0. A character outside the basic
    // plane arrives as two surrogates, such as 0xD83D and 0xDE00, and each half gives 0.
    const Case cases[] = {
        {'u', 'u'},     {'U', 'U'},     {13, 13},       {8, 8},         {27, 27},  // Enter, Backspace, Esc
        {1, 1},                                                                    // Ctrl+A
        {0xE9, 0xE9},   {0xA0, 0xA0},   {0xFF, 0xFF},                              // Latin-1 part
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x2019, 0x92}, {0x0178, 0x9F}, {0x017E, 0x9E},  // 0x80 … 0x9F
        {0x80, 0},      {0x81, 0},      {0x9F, 0},                                       // C1 controls
        {0x0100, 0},    {0x4E1C, 0},    {0xD83D, 0},    {0xDE00, 0},    {0xFFFD, 0},     // beyond the page
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::windows1252OfCodeUnit(c.codeUnit), c.expected) << std::hex << c.codeUnit;
}

}  // namespace
}  // namespace tovrank
