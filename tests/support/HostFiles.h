// What a test finds on disk afterwards, read through the engine's own UTF-8 file access.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "base/Files.h"
#include "platform/Platform.h"

namespace tovrank::testing {

// The file's bytes as text, or "<missing>".
inline std::string fileContents(const std::string& path) {
    const auto bytes = readWholeFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
}

// The names in a folder, sorted.
inline std::vector<std::string> sortedFolderEntries(const std::string& folder) {
    std::vector<std::string> names = platform::listFolder(folder);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tovrank::testing
