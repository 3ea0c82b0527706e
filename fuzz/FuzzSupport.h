// Helpers shared by the fuzz targets: a quiet log and the ways the raw input is cut into pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/ByteReader.h"
#include "base/Log.h"

namespace tovrank::fuzz {

// Readers log every oddity they meet; on hostile input that is most of the run's time.
inline void silenceLog() {
    static const bool silenced = [] {
        setLogSink([](std::string_view) {});
        return true;
    }();
    (void)silenced;
}

inline Bytes inputBytes(const uint8_t* data, size_t size) {
    return Bytes(data, size);
}

inline std::string_view inputText(const uint8_t* data, size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

// The pieces of `text` between zero bytes (a command line's arguments, for instance).
inline std::vector<std::string> splitAtZeroBytes(std::string_view text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\0', start);
        if (end == std::string_view::npos) end = text.size();
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// A folder of this process inside the system's temporary folder, for readers that only read files;
// it is removed when the process ends.
inline const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path folder = [] {
        std::random_device random;
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("tovrank-fuzz-" + std::to_string(random()));
        std::filesystem::create_directories(path);
        std::atexit([] { std::filesystem::remove_all(scratchFolder()); });
        return path;
    }();
    return folder;
}

// Empties the scratch folder, so nothing of one input is seen by the next.
inline void clearScratchFolder() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(scratchFolder(), error))
        std::filesystem::remove_all(entry.path(), error);
}

inline void writeScratchFile(const std::filesystem::path& path, Bytes bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace tovrank::fuzz
