// The virtual-key codes that a Windows layout gives the keys of the main typing block, by the key's
// place on the keyboard (its XKB name: "AE01" is the top row's first digit, "AC10" the home row's
// tenth key ...) and the layout's language. Plain tables, so that every platform can test them.
#pragma once

#include <cstdint>
#include <string_view>

namespace tovrank::platform {

// `language` is the layout's code ("dk", "no", "se", "fi", "nl", "us" ...); `baseCharacter` the
// Unicode character the key types without modifiers. Letter keys take the letter they type (so that
// a swapped Y and Z keep their codes); 0 for keys outside the main block.
int32_t windowsVirtualKeyAt(std::string_view keyName, uint32_t baseCharacter, std::string_view language);

// The Unicode character of a Windows-1252 byte; 0 for the bytes the code page leaves unused.
uint32_t unicodeOfWindows1252(uint8_t byte);

}  // namespace tovrank::platform
