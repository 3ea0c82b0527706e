#include "shell/IniFile.h"

#include <algorithm>

#include "base/Files.h"

namespace tovrank {

namespace {

// A missing or unreadable file reads as empty text.
std::string fileText(const std::string& path) {
    const auto hostPath = resolveHostPath(path);
    if (!hostPath) return "";
    const auto bytes = readWholeFile(*hostPath);
    if (!bytes) return "";
    return std::string(bytes->begin(), bytes->end());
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
    std::string text = fileText(path);
    applyIniWrite(text, section, key, value);
    return writeWholeFile(hostPathForWriting(path), text.data(), text.size());
}

}  // namespace tovrank
