/*
 * Lays a container out front to back: file header, imap, mmap with blank entries, then the chunks.
 * The map entries come before the chunks but need their offsets, so build() reserves the space
 * first and fills it in once the chunks are placed. Numbers and codes go through put16, put32 and
 * putCode, which apply the chosen byte order; chunk payloads are copied as they are. build() works
 * on copies and changes no member, so it can be called repeatedly.
 */
#include "support/ContainerBuilder.h"

namespace tovrank::testing {

void ContainerBuilder::put32(std::vector<uint8_t>& out, uint32_t v) const {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(little_ ? v >> (8 * i) : v >> (24 - 8 * i)));
}

void ContainerBuilder::put16(std::vector<uint8_t>& out, uint16_t v) const {
    if (little_) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    } else {
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    }
}

// Codes are written as a 32-bit number in container order: reversed text in XFIR files.
void ContainerBuilder::putCode(std::vector<uint8_t>& out, const std::string& code) const {
    // A code shorter than four characters is filled with spaces and a longer one is cut to four.
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | uint8_t(i < int(code.size()) ? code[size_t(i)] : ' ');
    put32(out, v);
}

// Overwrites four bytes in place, so they must already exist in the buffer.
void ContainerBuilder::set32(std::vector<uint8_t>& out, size_t at, uint32_t v) const {
    std::vector<uint8_t> bytes;
    put32(bytes, v);
    for (size_t i = 0; i < 4; ++i)
        out[at + i] = bytes[i];
}

std::vector<uint8_t> ContainerBuilder::build() const {
    struct Placed {
        std::string code;
        uint32_t length, offset;
    };
    // The key table goes into a copy, after the chunks given by the test, so the indexes that
    // add() returned stay valid.
    std::vector<TestChunk> all = chunks_;
    if (keyTable_) {
        std::vector<uint8_t> payload;
        // 12 is the size of one key entry: chunk index, owner and code at 4 bytes each. Unlike the
        // other payloads, this one follows the container's byte order.
        put16(payload, 12);
        put16(payload, 12);
        put32(payload, uint32_t(keys_.size()));
        put32(payload, uint32_t(keys_.size()));
        for (const TestKey& key : keys_) {
            put32(payload, key.chunkIndex);
            put32(payload, key.ownerId);
            putCode(payload, key.fourCC);
        }
        all.push_back({"KEY*", payload});
    }

    const uint32_t headerLength = 24, entryLength = 20;
    // The 3 counts the entries for RIFX, imap and mmap. With no added chunks and the key table on
    // there are 4 entries, and the mmap payload is 24 + 4 * 20 = 104 bytes.
    const uint32_t entryCount = uint32_t(3 + all.size() + raw_.size());
    const uint32_t imapOffset = 12, imapLength = 24;
    // The imap chunk has 8 bytes of code and length before its 24-byte payload, so mmap starts at
    // 12 + 8 + 24 = 44.
    const uint32_t mmapOffset = imapOffset + 8 + imapLength;
    const uint32_t mmapLength = headerLength + entryCount * entryLength;

    std::vector<uint8_t> out;
    putCode(out, "RIFX");  // reads "XFIR" when stored little-endian
    put32(out, 0);         // total length, patched below
    putCode(out, "MV93");
    putCode(out, "imap");
    put32(out, imapLength);
    put32(out, 1);
    put32(out, mmapOffset);
    // Fills the rest of the imap payload with zeros, up to where mmap begins.
    out.resize(mmapOffset, 0);

    putCode(out, "mmap");
    put32(out, mmapLength);
    put16(out, uint16_t(headerLength));
    put16(out, uint16_t(entryLength));
    put32(out, entryCount);
    put32(out, entryCount);
    out.resize(mmapOffset + 8 + headerLength, 0);
    const size_t entriesAt = out.size();
    out.resize(entriesAt + size_t(entryCount) * entryLength, 0);

    // These three must come first and in this order, as firstUserIndex counts on them.
    std::vector<Placed> placed = {
        {"RIFX", 0, 0}, {"imap", imapLength, imapOffset}, {"mmap", mmapLength, mmapOffset}};
    for (const TestChunk& chunk : all) {
        // Chunks start at even offsets. The padding byte is not part of the length recorded for
        // the chunk before it.
        if (out.size() % 2) out.push_back(0);
        uint32_t offset = uint32_t(out.size());
        putCode(out, chunk.fourCC);
        put32(out, uint32_t(chunk.payload.size()));
        out.insert(out.end(), chunk.payload.begin(), chunk.payload.end());
        placed.push_back({chunk.fourCC, uint32_t(chunk.payload.size()), offset});
    }
    // Raw entries write no chunk bytes. They follow the real chunks in the map, so they do not
    // shift those indexes.
    for (const RawEntry& raw : raw_)
        placed.push_back({raw.fourCC, raw.length, raw.offset});
    // Counted without the 8 bytes of the file's own code and length, the same value as patched in
    // at offset 4.
    placed[0].length = uint32_t(out.size() - 8);

    for (size_t k = 0; k < placed.size(); ++k) {
        std::vector<uint8_t> entry;
        putCode(entry, placed[k].code);
        put32(entry, placed[k].length);
        put32(entry, placed[k].offset);
        for (size_t i = 0; i < entry.size(); ++i)
            out[entriesAt + k * entryLength + i] = entry[i];
    }
    set32(out, 4, uint32_t(out.size() - 8));
    while (out.size() < 64)
        out.push_back(0);
    return out;
}

}  // namespace tovrank::testing
