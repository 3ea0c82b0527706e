// What the Windows keyboard messages carry, in the window's neutral terms: the key of a virtual-key
// code and the single-byte character of a typed UTF-16 code unit. Plain tables without Windows
// types, so that every platform can test them.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Window.h"

namespace tovrank::platform {

namespace virtualkeys {

// Virtual keys that equal a key's number (KeyId is numbered like them), as inclusive ranges.
struct VirtualKeyRange {
    uint32_t first, last;
};
inline constexpr std::array<VirtualKeyRange, 14> passedThrough{{
    {8, 9},      // backspace, tab
    {13, 13},    // enter (the main and the numeric one)
    {16, 18},    // shift, control, alt
    {20, 20},    // caps lock
    {27, 27},    // escape
    {32, 40},    // space, page up and down, end, home, arrows
    {46, 46},    // delete
    {48, 57},    // digits
    {65, 93},    // letters, the two Windows keys, the menu key
    {96, 105},   // numeric digits
    {107, 107},  // numeric +
    {109, 109},  // numeric -
    {112, 123},  // F1 to F12
    {144, 145},  // num lock, scroll lock
}};

// The keyboard's own "=" and "-" keys (VK_OEM_PLUS, VK_OEM_MINUS).
inline constexpr uint32_t equalsKey = 187, minusKey = 189;

// Left and right modifier keys, which some messages name instead of the shared codes.
struct SidedModifier {
    uint32_t virtualKey;
    KeyId key;
};
inline constexpr std::array<SidedModifier, 6> sidedModifiers{{
    {160, KeyId::Shift},
    {161, KeyId::Shift},
    {162, KeyId::Control},
    {163, KeyId::Control},
    {164, KeyId::Alt},
    {165, KeyId::Alt},
}};

// Windows-1252 bytes 0x80 … 0x9F and the characters they stand for (0: byte not in use).
inline constexpr std::array<uint16_t, 32> windows1252High{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace virtualkeys

// The key of a virtual-key code; keys the player does not know are `KeyId::Unknown`.
constexpr KeyId keyIdOfVirtualKey(uint32_t virtualKey) {
    for (const virtualkeys::VirtualKeyRange& range : virtualkeys::passedThrough)
        if (virtualKey >= range.first && virtualKey <= range.last) return KeyId(int32_t(virtualKey));
    if (virtualKey == virtualkeys::equalsKey) return KeyId::Equals;
    if (virtualKey == virtualkeys::minusKey) return KeyId::Minus;
    for (const virtualkeys::SidedModifier& modifier : virtualkeys::sidedModifiers)
        if (modifier.virtualKey == virtualKey) return modifier.key;
    return KeyId::Unknown;
}

// The Windows-1252 byte of a UTF-16 code unit that WM_CHAR delivers; 0 when the character has none
// (the unused C1 controls, characters beyond the code page, halves of surrogate pairs).
constexpr int32_t windows1252OfCodeUnit(uint32_t codeUnit) {
    if (codeUnit < 0x80 || (codeUnit >= 0xA0 && codeUnit <= 0xFF)) return int32_t(codeUnit);
    if (codeUnit < 0xA0) return 0;
    for (uint32_t index = 0; index < virtualkeys::windows1252High.size(); ++index)
        if (virtualkeys::windows1252High[index] == codeUnit) return int32_t(0x80 + index);
    return 0;
}

}  // namespace tovrank::platform
