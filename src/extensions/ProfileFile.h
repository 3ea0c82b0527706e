// The INI files of the game's scripts (GetPrivateProfileString and its kin): read from the save or
// game folder or the program's pack, written in the save folder. The text rules are those of
// base/IniText.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovrank {

// Reads through the game-file reader (disk, then the pack); a missing file reads as empty. The
// value (surrounding matching quotes removed) or the default, cut to maxChars characters.
std::string readProfileString(const std::string& path, std::string_view section, std::string_view key,
                              std::string_view defaultValue, size_t maxChars);
// The value as a leading decimal integer when it is non-empty, else the default.
int32_t readProfileInt(const std::string& path, std::string_view section, std::string_view key,
                       int32_t defaultValue);
// Edits the text read from `sourcePath` on disk and writes the result to `targetPath` (usually the
// same file); false, with the old target intact, when it cannot be written.
bool writeProfileString(const std::string& sourcePath, const std::string& targetPath,
                        std::string_view section, std::optional<std::string_view> key,
                        std::optional<std::string_view> value);

}  // namespace tovrank
