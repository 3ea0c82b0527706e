// The RIFX / XFIR container: a whole movie or cast file in memory with its chunk map (mmap) and
// key table (KEY*). Chunk payloads are interpreted by the member decoders on demand.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ByteReader.h"

namespace tovrank {

struct ChunkEntry {
    uint32_t fourCC = 0;
    uint32_t length = 0;  // payload bytes
    uint32_t offset = 0;  // file offset of the 8-byte chunk header
    // False when header and payload do not lie inside the file: the entry keeps its index (keys
    // and cast tables refer to chunks by index) but is treated as absent by every lookup.
    bool present = true;
};

struct KeyEntry {
    uint32_t chunkIndex = 0;
    uint32_t ownerId = 0;
    uint32_t fourCC = 0;
};

struct ChunkFile {
    // Files from 1 to this version use the older record layouts.
    static constexpr uint32_t lastOlderLayoutVersion = 1216;
    static constexpr uint32_t movieOwner = 1024;

    std::string path;
    std::vector<uint8_t> data;
    bool littleEndian = false;
    uint32_t formType = 0;
    std::vector<ChunkEntry> chunks;
    std::vector<KeyEntry> keys;
    uint32_t fileVersion = 0;

    uint64_t size() const { return data.size(); }
    int chunkCount() const { return int(chunks.size()); }
    bool usesOlderLayout() const { return fileVersion >= 1 && fileVersion <= lastOlderLayoutVersion; }
};

// Reads a file through the game-file reader (disk, then the program's pack) and parses it.
std::unique_ptr<ChunkFile> openChunkFile(const std::string& path);
// Parses a container already in memory; nothing when it is under 64 bytes or not RIFX / XFIR.
std::unique_ptr<ChunkFile> parseChunkFile(std::string path, std::vector<uint8_t> data);

// Index of the first present map entry of that type, or -1.
int findChunkByType(const ChunkFile& file, uint32_t fourCC);
// True when `index` names a map entry that lies inside the file.
bool hasChunk(const ChunkFile& file, int index);
// Payload of chunk `index`; empty when the index is out of range or the entry absent.
Bytes chunkPayload(const ChunkFile& file, int index);
// chunkIndex of the first key with that owner and type, or -1.
int findOwnedChunk(const ChunkFile& file, uint32_t owner, uint32_t fourCC);
// As findOwnedChunk; when that finds nothing usable, the first map entry of that type, or -1.
int findOwnedChunkOrFirst(const ChunkFile& file, uint32_t owner, uint32_t fourCC);

}  // namespace tovrank
