#include "disc/Projector.h"

#include "base/Files.h"
#include "base/Text.h"
#include "disc/PackInflate.h"

namespace tovrank {

namespace {

// Little-endian container codes as they appear in the file (byte-reversed).
constexpr char containerTag[] = "XFIR";
constexpr char applicationForm[] = "LPPA";
constexpr char movieForm[] = "39VM";
constexpr char embeddedFileTag[] = "eliF";
constexpr char memoryMapTag[] = "pamm";
constexpr char projectorMarkers[][5] = {"59JP", "PJ93"};

// Map entries carry at least the tag (at 0) and the chunk offset (at 8).
constexpr uint64_t smallestMapEntry = 12;
// Programs an installer carries are larger than this; smaller streams are something else.
constexpr size_t smallestInstalledProgram = 100000;
constexpr size_t largestInstalledProgram = 64 * 1024 * 1024;

bool tagAt(Bytes data, uint64_t offset, const char (&tag)[5]) {
    if (offset > data.size() || data.size() - offset < 4) return false;
    return std::string_view(reinterpret_cast<const char*>(data.data() + offset), 4) == tag;
}

struct MemoryMap {
    uint64_t firstEntry = 0;
    uint64_t entrySize = 0;
    int32_t usedCount = 0;
};

// The map header at `offset` (its header size at +8, entry size at +10, used count at +16).
std::optional<MemoryMap> memoryMapAt(const ByteReader& reader, uint64_t offset) {
    if (offset + 24 > reader.size()) return std::nullopt;
    MemoryMap map;
    map.firstEntry = offset + 8 + reader.u16At(size_t(offset + 8));
    map.entrySize = reader.u16At(size_t(offset + 10));
    map.usedCount = reader.i32At(size_t(offset + 16));
    // A step shorter than an entry would read one entry over and over (and move it more than once).
    if (map.entrySize < smallestMapEntry) return std::nullopt;
    return map;
}

// Offset of the application container that a projector marker points to.
std::optional<uint64_t> findApplicationContainer(const ByteReader& reader) {
    Bytes image = reader.data();
    for (size_t i = 0; i + 8 <= image.size(); ++i) {
        if (!tagAt(image, i, projectorMarkers[0]) && !tagAt(image, i, projectorMarkers[1])) continue;
        const uint64_t container = reader.u32At(i + 4);
        if (container + 32 <= image.size() && tagAt(image, container, containerTag) &&
            tagAt(image, container + 8, applicationForm)) {
            return container;
        }
    }
    return std::nullopt;
}

struct EmbeddedMovie {
    uint64_t offset = 0;
    uint64_t size = 0;
};

std::optional<EmbeddedMovie> findEmbeddedMovie(const ByteReader& reader, uint64_t container) {
    const uint64_t mapOffset = reader.u32At(size_t(container + 24));
    auto map = memoryMapAt(reader, mapOffset);
    if (!map || map->usedCount <= 0) return std::nullopt;
    Bytes image = reader.data();
    for (int32_t k = 0; k < map->usedCount; ++k) {
        const uint64_t entry = map->firstEntry + uint64_t(k) * map->entrySize;
        if (entry + smallestMapEntry > image.size()) break;
        if (!tagAt(image, entry, embeddedFileTag)) continue;
        const uint64_t file = reader.u32At(size_t(entry + 8));
        if (file + 12 > image.size() || !tagAt(image, file, containerTag) ||
            !tagAt(image, file + 8, movieForm)) {
            continue;
        }
        const uint64_t size = uint64_t(reader.u32At(size_t(file + 4))) + 8;
        if (size > image.size() - file) return std::nullopt;
        return EmbeddedMovie{file, size};
    }
    return std::nullopt;
}

// Moves the map pointer and every map entry at or past the movie's position back by that
// position. False when the moved pointer does not lead to the movie's memory map.
bool relocateMovie(std::vector<uint8_t>& movie, uint64_t moviePosition) {
    ByteReader reader(movie, Endian::Little);
    const uint64_t storedPointer = reader.u32At(24);
    if (storedPointer < moviePosition) return false;
    const uint64_t mapOffset = storedPointer - moviePosition;
    if (!tagAt(movie, mapOffset, memoryMapTag)) return false;
    auto map = memoryMapAt(reader, mapOffset);
    if (!map) return false;
    auto writeU32 = [&movie](uint64_t at, uint32_t value) {
        for (size_t b = 0; b < 4; ++b)
            movie[size_t(at) + b] = uint8_t(value >> (8 * b));
    };
    writeU32(24, uint32_t(mapOffset));
    for (int32_t k = 0; k < map->usedCount; ++k) {
        const uint64_t field = map->firstEntry + uint64_t(k) * map->entrySize + 8;
        if (field + 4 > movie.size()) break;
        const uint32_t offset = reader.u32At(size_t(field));
        if (offset >= moviePosition) writeU32(field, uint32_t(offset - moviePosition));
    }
    return true;
}

bool writeMovie(const std::vector<uint8_t>& movie, const std::string& destPath) {
    return writeWholeFile(hostPathForWriting(destPath), movie.data(), movie.size());
}

}  // namespace

std::optional<std::vector<uint8_t>> projectorMovie(Bytes image) {
    ByteReader reader(image, Endian::Little);
    auto container = findApplicationContainer(reader);
    if (!container) return std::nullopt;
    auto embedded = findEmbeddedMovie(reader, *container);
    if (!embedded) return std::nullopt;
    Bytes source = image.subspan(size_t(embedded->offset), size_t(embedded->size));
    std::vector<uint8_t> movie(source.begin(), source.end());
    if (!relocateMovie(movie, embedded->offset)) return std::nullopt;
    return movie;
}

// A first decode of two bytes rules out almost every offset at once.
std::optional<std::vector<uint8_t>> installerMovie(Bytes installer) {
    RawInflater inflater;
    for (size_t k = 0; k + 17 <= installer.size(); ++k) {
        Bytes rest = installer.subspan(k);
        InflateResult probe = inflater.run(rest, 2);
        if (probe.status == InflateStatus::Malformed || probe.bytes.size() < 2 || probe.bytes[0] != 'M' ||
            probe.bytes[1] != 'Z') {
            continue;
        }
        InflateResult program = inflater.run(rest, largestInstalledProgram);
        if (program.status != InflateStatus::Complete || program.bytes.size() <= smallestInstalledProgram)
            continue;
        if (auto movie = projectorMovie(program.bytes)) return movie;
    }
    return std::nullopt;
}

bool extractProjectorMovie(Bytes image, const std::string& destPath) {
    auto movie = projectorMovie(image);
    return movie && writeMovie(*movie, destPath);
}

std::optional<std::vector<uint8_t>> readDiskFile(const std::string& path) {
    auto hostPath = resolveHostPath(path);
    if (!hostPath) return std::nullopt;
    auto data = readWholeFile(*hostPath);
    if (!data || data->empty()) return std::nullopt;
    return data;
}

bool extractStartMovie(const std::string& folder, const std::string& destPath) {
    if (auto projector = readDiskFile(formatText("%s\\START32.EXE", folder.c_str()))) {
        if (extractProjectorMovie(*projector, destPath)) return true;
    }
    auto installer = readDiskFile(formatText("%s\\SETUP.EXE", folder.c_str()));
    if (!installer) return false;
    auto movie = installerMovie(*installer);
    return movie && writeMovie(*movie, destPath);
}

bool extractMainMovie(const std::string& folder, const std::string& destPath) {
    auto projector = readDiskFile(formatText("%s\\TRALUM.EXE", folder.c_str()));
    return projector && extractProjectorMovie(*projector, destPath);
}

}  // namespace tovrank
