// Bounds-checked reading of outside data. Every parser of file bytes goes through this class:
// a read past the end yields zero bytes and sets the failure flag instead of touching memory
// outside the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tovrank {

enum class Endian { Big, Little };

using Bytes = std::span<const uint8_t>;

// Four-character codes as 32-bit numbers whose most significant byte is the first character.
constexpr uint32_t fourCC(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// "RIFX"-style text of a code; unprintable bytes become '?'.
std::string fourCCText(uint32_t code);

class ByteReader {
  public:
    ByteReader() = default;
    explicit ByteReader(Bytes data, Endian order = Endian::Big) : data_(data), order_(order) {}

    size_t size() const { return data_.size(); }
    size_t position() const { return pos_; }
    size_t remaining() const { return pos_ < data_.size() ? data_.size() - pos_ : 0; }
    Endian order() const { return order_; }
    Bytes data() const { return data_; }
    // False once any read or seek went past the end.
    bool ok() const { return ok_; }
    bool has(size_t count) const { return count <= remaining(); }
    bool hasAt(size_t offset, size_t count) const {
        return offset <= data_.size() && count <= data_.size() - offset;
    }

    void seek(size_t offset) {
        if (offset > data_.size()) ok_ = false;
        pos_ = offset;
    }
    void skip(size_t count) { seek(count > remaining() ? data_.size() + 1 : pos_ + count); }

    // Sequential reads in the reader's byte order.
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    int8_t i8() { return int8_t(u8()); }
    int16_t i16() { return int16_t(u16()); }
    int32_t i32() { return int32_t(u32()); }
    // A four-character code: read in the reader's order, so a reversed code of a little-endian
    // container yields the same number as the big-endian original.
    uint32_t fourCC() { return u32(); }
    // Up to `count` bytes; fewer (and the failure flag) when the data ends first.
    Bytes bytes(size_t count);

    // Random access without moving the position; out-of-range reads give 0 and set the flag.
    uint8_t u8At(size_t offset) const;
    uint16_t u16At(size_t offset) const;
    uint32_t u32At(size_t offset) const;
    int16_t i16At(size_t offset) const { return int16_t(u16At(offset)); }
    int32_t i32At(size_t offset) const { return int32_t(u32At(offset)); }
    // The bytes [offset, offset + count) clipped to the data.
    Bytes bytesAt(size_t offset, size_t count) const;
    // A reader over [offset, offset + count) clipped to the data, same byte order.
    ByteReader sub(size_t offset, size_t count) const { return ByteReader(bytesAt(offset, count), order_); }

  private:
    uint64_t readAt(size_t offset, int width) const;

    Bytes data_;
    size_t pos_ = 0;
    Endian order_ = Endian::Big;
    mutable bool ok_ = true;
};

}  // namespace tovrank
