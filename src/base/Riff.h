// RIFF chunks (WAV, AVI): an 8-byte header, a four-character code and a little-endian data size,
// then the data and a pad byte when the size is odd. The one chunk walker of the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/ByteReader.h"

namespace tovrank {

constexpr size_t riffChunkHeaderSize = 8;
constexpr size_t riffFormHeaderSize = 12;  // "RIFF", the size and the form type ("WAVE", "AVI ")
constexpr size_t riffListTypeSize = 4;     // the type that opens a LIST's data

// True when `bytes` start with a RIFF header of the given form type.
bool isRiffForm(Bytes bytes, uint32_t formType);

struct RiffChunkHeader {
    uint32_t id = 0;    // a four-character code, compared with fourCC("data")
    uint32_t size = 0;  // the data size as declared, pad byte not counted
};
// The header at the start of `bytes`; nothing when fewer than eight bytes are there.
std::optional<RiffChunkHeader> readRiffChunkHeader(Bytes bytes);

struct RiffChunk {
    uint32_t id = 0;
    uint32_t size = 0;      // as declared
    size_t dataOffset = 0;  // in the walked bytes
    Bytes data;             // the declared data, cut at the end of the walked bytes

    // False when the declared data runs past the end of the walked bytes.
    bool complete() const { return data.size() == size; }
    // A LIST's type, the first four bytes of its data; 0 when the data is shorter.
    uint32_t listType() const;
};

// Walks the chunks of `bytes` that start from `begin` on and whose headers lie before `end` (their
// data may run on to the end of `bytes`). A walk ends at the first chunk that runs past the end of
// `bytes`: nothing can follow it.
//   for (RiffWalker walk(file, riffFormHeaderSize); walk.chunk(); walk.next()) ...
class RiffWalker {
  public:
    RiffWalker(Bytes bytes, size_t begin, size_t end);
    RiffWalker(Bytes bytes, size_t begin) : RiffWalker(bytes, begin, bytes.size()) {}

    // The chunk at the walk's position; nothing once the walk has ended.
    std::optional<RiffChunk> chunk() const;
    // On to the chunk after this one's data and pad byte.
    void next();
    // On to the first chunk inside this LIST, after its type. The walk goes on past the list's end with
    // the chunks that follow it, so lists nest to any depth without recursion.
    void enterList();

  private:
    static constexpr size_t ended = SIZE_MAX;

    Bytes bytes_;
    size_t offset_;
    size_t end_;
};

}  // namespace tovrank
