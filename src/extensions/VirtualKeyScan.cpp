/*
 * Translates a character into the key that types it, with shift and control as flag bits above the
 * key code. The platform's keyboard layout is asked first, and a fixed US layout answers when it
 * has nothing. The fixed table gives -1 for a character it does not know.
 */
#include "extensions/VirtualKeyScan.h"

#include <array>
#include <string_view>

#include "platform/Keyboard.h"

namespace tovrank {

namespace {

constexpr int32_t shiftState = 0x100;
constexpr int32_t controlState = 0x200;

struct PunctuationKey {
    char plain;
    char shifted;
    int32_t virtualKey;
};

// The keys of the US layout that carry punctuation; digits carry their shifted signs.
constexpr std::array punctuationKeys{
    PunctuationKey{'`', '~', 0xC0}, PunctuationKey{'-', '_', 0xBD},  PunctuationKey{'=', '+', 0xBB},
    PunctuationKey{'[', '{', 0xDB}, PunctuationKey{']', '}', 0xDD},  PunctuationKey{'\\', '|', 0xDC},
    PunctuationKey{';', ':', 0xBA}, PunctuationKey{'\'', '"', 0xDE}, PunctuationKey{',', '<', 0xBC},
    PunctuationKey{'.', '>', 0xBE}, PunctuationKey{'/', '?', 0xBF},
};
// The position of each sign is its digit: "%" is at 5, so it gives shiftState | '5', which is
// 0x135.
constexpr std::string_view shiftedDigits = ")!@#$%^&*(";

}  // namespace

int32_t virtualKeyScan(int32_t character) {
    switch (character) {
        case '\b':
        case '\t':
        case '\r':
        case 27:
        case ' ':
            return character;
        case '\n':
            return controlState | '\r';
        default:
            break;
    }
    if (character >= 'a' && character <= 'z') return character - 'a' + 'A';
    if (character >= 'A' && character <= 'Z') return shiftState | character;
    if (character >= '0' && character <= '9') return character;
    // Control letters: 3 gives controlState | 'C', or 0x243. Backspace, tab, line feed and return
    // also lie in this range, so the switch must come first.
    if (character >= 1 && character <= 26) return controlState | (character - 1 + 'A');
    const size_t digit = shiftedDigits.find(char(character));
    // The search narrows the value to a char, so the range test keeps 0x121 from matching "!".
    if (character > 0 && character < 128 && digit != std::string_view::npos)
        return shiftState | int32_t('0' + digit);
    for (const PunctuationKey& key : punctuationKeys) {
        if (character == key.plain) return key.virtualKey;
        if (character == key.shifted) return shiftState | key.virtualKey;
    }
    return -1;
}

int32_t layoutVirtualKeyScan(int32_t character) {
    if (character >= 0 && character <= 0xFF)
        if (const std::optional<int32_t> answer = platform::layoutKeyScan(uint8_t(character))) return *answer;
    return virtualKeyScan(character);
}

}  // namespace tovrank
