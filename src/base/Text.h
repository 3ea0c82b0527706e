// Small text helpers shared by every subsystem: case-insensitive comparison (names of files,
// members, labels and handlers compare without regard to letter case), the engine's lenient
// number reading, and bounded copies for the fixed-size name fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tovrank {

// ASCII lower-casing per byte; bytes from 0x80 up are left as they are.
char asciiLower(char c);
std::string asciiLowerCopy(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
bool containsIgnoreCase(std::string_view text, std::string_view part);
bool endsWithIgnoreCase(std::string_view text, std::string_view ending);

// Leading decimal integer: optional white space and sign, then digits. Text that does not begin
// with a number reads as 0. Values beyond the 32-bit range saturate.
int32_t leadingInt(std::string_view text);

// At most `maxChars` characters of `text` (the fixed-size fields are cut silently).
std::string boundedCopy(std::string_view text, size_t maxChars);

// printf into a std::string.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tovrank
