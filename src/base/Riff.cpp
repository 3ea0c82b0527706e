/*
 * Recognises RIFF forms and steps through their chunks without copying data. RiffWalker holds just
 * an offset: chunk decodes the header there, while next and enterList move the offset past the
 * data or into it. The end of a walk is an offset larger than any limit, so chunk then returns
 * nothing.
 */
#include "base/Riff.h"

#include <algorithm>

namespace tovrank {

bool isRiffForm(Bytes bytes, uint32_t formType) {
    const ByteReader codes(bytes, Endian::Big);
    return bytes.size() >= riffFormHeaderSize && codes.u32At(0) == fourCC("RIFF") &&
           codes.u32At(8) == formType;
}

std::optional<RiffChunkHeader> readRiffChunkHeader(Bytes bytes) {
    if (bytes.size() < riffChunkHeaderSize) return std::nullopt;
    // The code is read big-endian so that it equals fourCC() of its characters; the size is little-endian.
    return RiffChunkHeader{ByteReader(bytes, Endian::Big).u32At(0),
                           ByteReader(bytes, Endian::Little).u32At(4)};
}

uint32_t RiffChunk::listType() const {
    return data.size() >= riffListTypeSize ? ByteReader(data, Endian::Big).u32At(0) : 0;
}

RiffWalker::RiffWalker(Bytes bytes, size_t begin, size_t end)
    : bytes_(bytes), offset_(begin), end_(std::min(end, bytes.size())) {}

std::optional<RiffChunk> RiffWalker::chunk() const {
    // The first test keeps the unsigned subtraction from wrapping and also catches the ended mark.
    if (offset_ > end_ || end_ - offset_ < riffChunkHeaderSize) return std::nullopt;
    const std::optional<RiffChunkHeader> header = readRiffChunkHeader(bytes_.subspan(offset_));
    if (!header) return std::nullopt;
    const size_t dataOffset = offset_ + riffChunkHeaderSize;
    // Measured to the end of the bytes, not to end_, which limits headers only.
    const size_t available = bytes_.size() - dataOffset;
    return RiffChunk{header->id, header->size, dataOffset,
                     bytes_.subspan(dataOffset, std::min<size_t>(header->size, available))};
}

void RiffWalker::next() {
    const std::optional<RiffChunk> current = chunk();
    if (!current || !current->complete()) {
        offset_ = ended;
        return;
    }
    const size_t padded = size_t(current->size) + (current->size & 1);
    const size_t remaining = bytes_.size() - current->dataOffset;
    // An odd chunk of 5 bytes advances by 6; if its pad byte is absent at the end, the walk is
    // over.
    offset_ = padded > remaining ? ended : current->dataOffset + padded;
}

void RiffWalker::enterList() {
    const std::optional<RiffChunk> current = chunk();
    // The chunk's id is not tested here, so the caller must know it is a LIST.
    offset_ = current ? current->dataOffset + riffListTypeSize : ended;
}

}  // namespace tovrank
