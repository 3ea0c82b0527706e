// Windows-style INI text, searched and rewritten in memory. The file front-ends (the shell's INI
// files, the INI module of the game's scripts) read a whole file, use these, and write it back.
// A rewrite changes only the line or section concerned: other lines, comments and line endings
// stay as they were. Names of sections and keys compare without regard to letter case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovrank {

// Where a section and an entry lie in a text. Offsets count bytes from the text's start.
struct IniSearch {
    bool sectionFound = false;
    size_t sectionStart = 0;         // the header line
    size_t sectionEnd = 0;           // just past the section's last line, trailing blank lines included
    size_t insertAt = 0;             // just past the section's last entry line (or its header)
    std::ptrdiff_t entryStart = -1;  // the entry's line; -1 when the key was not found
    std::ptrdiff_t entryEnd = -1;    // the line after it
    size_t valueStart = 0;
    size_t valueEnd = 0;
};

// Searches `text` for `key` in the first section named `section`; without a key only the section.
IniSearch searchIni(std::string_view text, std::string_view section, std::optional<std::string_view> key);

// The value of the entry with one pair of enclosing quotes removed, or nothing.
std::optional<std::string> iniValue(std::string_view text, std::string_view section, std::string_view key);
// The value, else `fallback`, with one pair of enclosing quotes removed.
std::string iniString(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view fallback);
// A non-empty value read as a leading decimal integer, else `fallback`.
int32_t iniInt(std::string_view text, std::string_view section, std::string_view key, int32_t fallback);

// Applies a write to `text`: a key with a value sets or adds the entry, a key without a value
// deletes its line, no key deletes the whole section.
void applyIniWrite(std::string& text, std::string_view section, std::optional<std::string_view> key,
                   std::optional<std::string_view> value);

}  // namespace tovrank
