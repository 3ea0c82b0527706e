/*
 * Parses a RIFX or XFIR container held in memory into a table of chunks and a table of ownership
 * keys, then answers lookups by type, index or owner. parseChunkFile takes over the bytes first
 * and then fills the chunk map, the version and the keys in that order, since the last two steps
 * find their chunks through the map. Lookups give plain indices into the map, and chunkPayload
 * turns an index into a view of the bytes the ChunkFile holds, so a payload must not outlive its
 * file.
 */
#include "moviefiles/ChunkFile.h"

#include "base/Files.h"

namespace tovrank {

namespace {

constexpr size_t minimumFileSize = 64;
constexpr uint32_t magicBigEndian = fourCC("RIFX");
constexpr uint32_t magicLittleEndian = fourCC("XFIR");
constexpr size_t chunkHeaderSize = 8;
constexpr size_t mapEntryFields = 12;
constexpr size_t keyTableHeader = 20;
constexpr size_t keyEntrySize = 12;
constexpr size_t configurationVersionOffset = 36;

void readChunkMap(ChunkFile& file, const ByteReader& reader) {
    const size_t mapOffset = reader.u32At(24);
    // The map offset points at the map's own 8-byte chunk header, so its fields begin after that.
    // A map at 44 with a header length of 24 has its first entry at 44 + 8 + 24 = 76.
    const size_t headerLength = reader.u16At(mapOffset + 8);
    const size_t entryLength = reader.u16At(mapOffset + 10);
    const size_t entriesUsed = reader.u32At(mapOffset + 16);
    const size_t firstEntry = mapOffset + 8 + headerLength;
    // Entries that would lie beyond the file cannot exist; this also bounds the allocation.
    size_t possible = 0;
    // Entries shorter than the 12 bytes read here would overlap, so at most one is taken; this
    // also keeps a stored length of 0 out of the division.
    if (entryLength >= mapEntryFields && firstEntry < reader.size())
        possible = (reader.size() - firstEntry) / entryLength;
    else if (entryLength < mapEntryFields && reader.hasAt(firstEntry, mapEntryFields))
        possible = 1;
    const size_t count = entriesUsed < possible ? entriesUsed : possible;
    file.chunks.resize(count);
    for (size_t k = 0; k < count; ++k) {
        const size_t at = firstEntry + k * entryLength;
        ChunkEntry& entry = file.chunks[k];
        entry.fourCC = reader.u32At(at);
        entry.length = reader.u32At(at + 4);
        entry.offset = reader.u32At(at + 8);
        // The 64-bit sum keeps a length near 4 GiB from wrapping round to a small number that
        // would pass the check.
        entry.present = reader.hasAt(entry.offset, chunkHeaderSize + uint64_t(entry.length));
    }
}

void readFileVersion(ChunkFile& file) {
    int index = findChunkByType(file, fourCC("VWCF"));
    // The version takes bytes 36 and 37, so at least 38 are needed; otherwise fileVersion stays 0,
    // which usesOlderLayout does not count as older.
    if (index < 0 || file.chunks[size_t(index)].length <= 37) return;
    file.fileVersion = ByteReader(chunkPayload(file, index)).u16At(configurationVersionOffset);
}

void readKeyTable(ChunkFile& file, const ByteReader& reader) {
    int index = findChunkByType(file, fourCC("KEY*"));
    if (index < 0) return;
    const size_t keyOffset = file.chunks[size_t(index)].offset;
    const size_t used = reader.u32At(keyOffset + 16);
    const size_t firstKey = keyOffset + keyTableHeader;
    const size_t possible = firstKey < reader.size() ? (reader.size() - firstKey) / keyEntrySize : 0;
    const size_t count = used < possible ? used : possible;
    file.keys.resize(count);
    for (size_t k = 0; k < count; ++k) {
        const size_t at = firstKey + k * keyEntrySize;
        file.keys[k] = KeyEntry{reader.u32At(at), reader.u32At(at + 4), reader.u32At(at + 8)};
    }
}

}  // namespace

std::unique_ptr<ChunkFile> parseChunkFile(std::string path, std::vector<uint8_t> data) {
    if (data.size() < minimumFileSize) return nullptr;
    const uint32_t magic = ByteReader(data).u32At(0);
    if (magic != magicBigEndian && magic != magicLittleEndian) return nullptr;

    auto file = std::make_unique<ChunkFile>();
    file->path = std::move(path);
    file->data = std::move(data);
    file->littleEndian = magic == magicLittleEndian;
    // The reader is built over file->data because the parameter has been moved from by now.
    ByteReader reader(file->data, file->littleEndian ? Endian::Little : Endian::Big);
    file->formType = reader.u32At(8);
    readChunkMap(*file, reader);
    readFileVersion(*file);
    readKeyTable(*file, reader);
    return file;
}

std::unique_ptr<ChunkFile> openChunkFile(const std::string& path) {
    auto data = readDataFile(path);
    if (!data) return nullptr;
    return parseChunkFile(path, std::move(*data));
}

bool hasChunk(const ChunkFile& file, int index) {
    return index >= 0 && index < file.chunkCount() && file.chunks[size_t(index)].present;
}

int findChunkByType(const ChunkFile& file, uint32_t fourCC) {
    for (int i = 0; i < file.chunkCount(); ++i) {
        const ChunkEntry& entry = file.chunks[size_t(i)];
        if (entry.present && entry.fourCC == fourCC) return i;
    }
    return -1;
}

Bytes chunkPayload(const ChunkFile& file, int index) {
    if (!hasChunk(file, index)) return {};
    const ChunkEntry& entry = file.chunks[size_t(index)];
    return Bytes(file.data).subspan(entry.offset + chunkHeaderSize, entry.length);
}

int findOwnedChunk(const ChunkFile& file, uint32_t owner, uint32_t fourCC) {
    for (const KeyEntry& key : file.keys) {
        // The index is not checked against the map here; hasChunk and chunkPayload do that when it
        // is used.
        if (key.ownerId == owner && key.fourCC == fourCC) return int32_t(key.chunkIndex);
    }
    return -1;
}

int findOwnedChunkOrFirst(const ChunkFile& file, uint32_t owner, uint32_t fourCC) {
    int index = findOwnedChunk(file, owner, fourCC);
    if (index >= 0) return index;
    return findChunkByType(file, fourCC);
}

}  // namespace tovrank
