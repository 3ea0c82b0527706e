// The pack of game files a build may carry at the end of its own program file: a table of named
// entries, each stored as is or as raw DEFLATE. Once loaded it is the fallback source of the file
// helpers in base/Files.h, so packed files read as if they lay in the pack's base folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrank {

struct PackEntry {
    std::string name;  // relative to the base folder, parts separated by "\"
    uint64_t dataOffset = 0;
    uint32_t storedSize = 0;
    uint32_t originalSize = 0;
    uint8_t method = 0;  // 0 stored as is, anything else raw DEFLATE
};

// Loads the pack on the running program's own file, with `baseFolder` as the folder its names
// are relative to. True when a pack with at least one entry is loaded; later calls return true at
// once. Logs the number of packed files.
bool loadProgramPack(std::string_view baseFolder);
// The same for a given program file (tests, tools).
bool loadProgramPackFrom(const std::string& programPath, std::string_view baseFolder);
bool programPackLoaded();
// The entries of the loaded pack, in table order (tools and tests).
std::vector<PackEntry> programPackEntries();

// The entry that `path` names (any separators and letter case), or nothing.
std::optional<PackEntry> findPackEntry(std::string_view path);
// The unpacked bytes of a packed file, or nothing when it is not packed or cannot be read.
std::optional<std::vector<uint8_t>> readPackedFile(std::string_view path);
// The folder, inside the system's temporary folder, that packed files are copied to for code that
// opens files by path.
std::string packCopyFolder();

}  // namespace tovrank
