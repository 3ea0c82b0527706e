#include "shell/IniFile.h"

#include <algorithm>
#include <optional>

#include "base/Files.h"

namespace tovrank {

namespace {

// The file's text; nothing when it is missing or cannot be read.
std::optional<std::string> readFileText(const std::string& path) {
    const auto hostPath = resolveHostPath(path);
    if (!hostPath) return std::nullopt;
    const auto bytes = readWholeFile(*hostPath);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// A missing or unreadable file reads as empty text.
std::string fileText(const std::string& path) {
    return readFileText(path).value_or("");
}

}  // namespace

size_t readIniString(const std::string& path, std::string_view section, std::string_view key,
                     std::string_view fallback, char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    const std::string value = readIniText(path, section, key, fallback);
    const size_t stored = std::min(value.size(), size - 1);
    std::copy_n(value.data(), stored, buffer);
    buffer[stored] = '\0';
    return stored;
}

std::string readIniText(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view fallback) {
    return iniString(fileText(path), section, key, fallback);
}

int32_t readIniInt(const std::string& path, std::string_view section, std::string_view key,
                   int32_t fallback) {
    return iniInt(fileText(path), section, key, fallback);
}

bool writeIniString(const std::string& path, std::string_view section, std::optional<std::string_view> key,
                    std::optional<std::string_view> value) {
    const std::optional<std::string> old = readFileText(path);
    std::string text = old.value_or("");
    applyIniWrite(text, section, key, value);
    // A file that already says so is left as it is (the player writes its settings at every start).
    if (old && text == *old) return true;
    return writeWholeFile(hostPathForWriting(path), text.data(), text.size());
}

}  // namespace tovrank
