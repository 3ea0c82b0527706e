// Windows-style INI files read and written by the game's scripts (GetPrivateProfileString and its
// kin), worked on as whole texts: every read parses the file again, every write rewrites it, keeping
// all other lines, comments and line endings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovrank {

// Where an entry sits in an INI text; offsets are -1 when absent.
struct ProfileSearch {
    bool sectionFound = false;
    int64_t headerStart = -1;
    int64_t sectionEnd = -1;  // just past the section's last line, trailing blank lines included
    int64_t insertAt = -1;    // just past the section's last non-blank line (or its header)
    int64_t entryStart = -1;
    int64_t entryEnd = -1;
    int64_t valueStart = -1;
    int64_t valueEnd = -1;
};

ProfileSearch searchProfile(std::string_view text, std::string_view section, std::string_view key);

// The value (surrounding matching quotes removed) or the default, cut to maxChars characters.
std::string profileStringFromText(std::string_view text, std::string_view section, std::string_view key,
                                  std::string_view defaultValue, size_t maxChars);
// The text with the entry set (a value), its line removed (no value) or the whole section removed
// (no key).
std::string profileTextWithEntry(std::string_view text, std::string_view section,
                                 std::optional<std::string_view> key, std::optional<std::string_view> value);

// Reads through the game-file reader (disk, then the pack); a missing file reads as empty.
std::string readProfileString(const std::string& path, std::string_view section, std::string_view key,
                              std::string_view defaultValue, size_t maxChars);
// The value as a leading decimal integer when it is non-empty, else the default.
int32_t readProfileInt(const std::string& path, std::string_view section, std::string_view key,
                       int32_t defaultValue);
// Edits the text read from `sourcePath` on disk and writes the result to `targetPath` (usually the
// same file); false when it cannot be written.
bool writeProfileString(const std::string& sourcePath, const std::string& targetPath,
                        std::string_view section, std::optional<std::string_view> key,
                        std::optional<std::string_view> value);

}  // namespace tovrank
