/*
 * Fixed-width reads, sequential or by offset, meet in readAt, which checks the range and applies
 * the byte order. The sequential ones then advance with skip(), which moves the position beyond
 * the end when too little is left, so after a failed u32() with 2 bytes remaining a following u8()
 * also gives 0.
 */
#include "base/ByteReader.h"

namespace tovrank {

std::string fourCCText(uint32_t code) {
    std::string text(4, '?');
    for (size_t i = 0; i < 4; ++i) {
        auto c = char((code >> (24 - 8 * i)) & 0xFF);
        if (c >= 0x20 && c < 0x7F) text[i] = c;
    }
    return text;
}

uint64_t ByteReader::readAt(size_t offset, int width) const {
    if (!hasAt(offset, size_t(width))) {
        ok_ = false;
        return 0;
    }
    // Bytes 12 34 give 0x1234 in big-endian order; the little-endian loop starts at the last byte
    // and gives 0x3412.
    uint64_t value = 0;
    const uint8_t* p = data_.data() + offset;
    if (order_ == Endian::Big) {
        for (int i = 0; i < width; ++i)
            value = (value << 8) | p[i];
    } else {
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | p[i];
    }
    return value;
}

uint8_t ByteReader::u8() {
    auto v = uint8_t(readAt(pos_, 1));
    skip(1);
    return v;
}

uint16_t ByteReader::u16() {
    auto v = uint16_t(readAt(pos_, 2));
    skip(2);
    return v;
}

uint32_t ByteReader::u32() {
    auto v = uint32_t(readAt(pos_, 4));
    skip(4);
    return v;
}

Bytes ByteReader::bytes(size_t count) {
    Bytes part = bytesAt(pos_, count);
    if (part.size() < count) ok_ = false;
    skip(count);
    return part;
}

uint8_t ByteReader::u8At(size_t offset) const {
    return uint8_t(readAt(offset, 1));
}
uint16_t ByteReader::u16At(size_t offset) const {
    return uint16_t(readAt(offset, 2));
}
uint32_t ByteReader::u32At(size_t offset) const {
    return uint32_t(readAt(offset, 4));
}

// Clipping leaves the failure flag alone; bytes() sets it itself on a short result. Comparing with
// the remainder avoids overflow in offset + count.
Bytes ByteReader::bytesAt(size_t offset, size_t count) const {
    if (offset >= data_.size()) return {};
    size_t available = data_.size() - offset;
    return data_.subspan(offset, count < available ? count : available);
}

}  // namespace tovrank
