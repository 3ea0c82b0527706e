/*
 * Reads and changes single values in INI files by loading the whole text for each call. Nothing is
 * cached, so a read sees what the last write left on disk. Reads also find files in the pack,
 * while a write starts from the copy on disk.
 */
#include "extensions/ProfileFile.h"

#include "base/Files.h"
#include "base/IniText.h"
#include "base/Text.h"

namespace tovrank {

namespace {

std::string textOfFile(const std::optional<std::vector<uint8_t>>& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace

std::string readProfileString(const std::string& path, std::string_view section, std::string_view key,
                              std::string_view defaultValue, size_t maxChars) {
    // The cut comes after the lookup, so it shortens the default as well.
    return boundedCopy(iniString(textOfFile(readDataFile(path)), section, key, defaultValue), maxChars);
}

int32_t readProfileInt(const std::string& path, std::string_view section, std::string_view key,
                       int32_t defaultValue) {
    return iniInt(textOfFile(readDataFile(path)), section, key, defaultValue);
}

bool writeProfileString(const std::string& sourcePath, const std::string& targetPath,
                        std::string_view section, std::optional<std::string_view> key,
                        std::optional<std::string_view> value) {
    // A source that is not on disk gives empty text, and the target then holds just this edit.
    const std::optional<std::string> existing = resolveHostPath(sourcePath);
    std::string text = existing ? textOfFile(readWholeFile(*existing)) : std::string();
    applyIniWrite(text, section, key, value);
    return writeWholeFile(hostPathForWriting(targetPath), text.data(), text.size());
}

}  // namespace tovrank
