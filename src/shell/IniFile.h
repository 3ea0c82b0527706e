// The shell's INI files (the game's TRALUM.INI and ORVENDO.INI, the songs list), on disk. Every read
// parses the file again and every write rewrites the whole file by the rules of base/IniText.h.
// Nothing here logs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/IniText.h"

namespace tovrank {

// The value, else `fallback`, cut to size − 1 characters into `buffer` and zero-terminated. Returns
// the number of characters stored.
size_t readIniString(const std::string& path, std::string_view section, std::string_view key,
                     std::string_view fallback, char* buffer, size_t size);
// The same without a length limit.
std::string readIniText(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view fallback = "");
// A non-empty value read as a leading decimal integer, else `fallback`.
int32_t readIniInt(const std::string& path, std::string_view section, std::string_view key, int32_t fallback);
// True when the file was written (created when missing), or already held the value. A failed write
// leaves the old file.
bool writeIniString(const std::string& path, std::string_view section, std::optional<std::string_view> key,
                    std::optional<std::string_view> value);

}  // namespace tovrank
