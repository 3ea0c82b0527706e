// Builds small RIFX / XFIR containers byte by byte for tests: a header, imap, mmap, the given
// chunks and an optional KEY* table. Payloads are written as given (big-endian by convention).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovrank::testing {

struct TestChunk {
    std::string fourCC;
    std::vector<uint8_t> payload;
};

struct TestKey {
    uint32_t chunkIndex;
    uint32_t ownerId;
    std::string fourCC;
};

class ContainerBuilder {
  public:
    explicit ContainerBuilder(bool littleEndian = false) : little_(littleEndian) {}

    // Adds a chunk; returns its index in the map (the container's own chunks come first).
    uint32_t add(std::string fourCC, std::vector<uint8_t> payload) {
        chunks_.push_back({std::move(fourCC), std::move(payload)});
        return uint32_t(firstUserIndex + chunks_.size() - 1);
    }
    void key(uint32_t chunkIndex, uint32_t ownerId, std::string fourCC) {
        keys_.push_back({chunkIndex, ownerId, std::move(fourCC)});
    }
    void withKeyTable(bool on) { keyTable_ = on; }
    // Map entries appended verbatim (for entries that point anywhere).
    void rawEntry(std::string fourCC, uint32_t length, uint32_t offset) {
        raw_.push_back({std::move(fourCC), length, offset});
    }

    std::vector<uint8_t> build() const;

    static constexpr uint32_t firstUserIndex = 3;  // RIFX, imap, mmap

  private:
    struct RawEntry {
        std::string fourCC;
        uint32_t length, offset;
    };
    void put32(std::vector<uint8_t>& out, uint32_t v) const;
    void put16(std::vector<uint8_t>& out, uint16_t v) const;
    void putCode(std::vector<uint8_t>& out, const std::string& code) const;
    void set32(std::vector<uint8_t>& out, size_t at, uint32_t v) const;

    bool little_;
    bool keyTable_ = true;
    std::vector<TestChunk> chunks_;
    std::vector<TestKey> keys_;
    std::vector<RawEntry> raw_;
};

// Big-endian payload helpers.
inline void appendBE16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
inline void appendBE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

}  // namespace tovrank::testing
