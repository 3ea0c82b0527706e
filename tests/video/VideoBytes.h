// Byte builders for the video tests: Cinepak frames and AVI files put together field by field.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tovrank::testing {

using ByteList = std::vector<uint8_t>;

// Writes the low `width` bytes, highest first: 25 in three bytes becomes 00 00 19. Higher bytes
// are dropped silently, and width must be 1 to 4, as a 32-bit value can't be shifted further.
inline void appendBE(ByteList& out, uint32_t value, int width) {
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

// The lowest byte comes first, as RIFF files store numbers: 66667 in four bytes is 6B 04 01 00.
inline void appendLE(ByteList& out, uint32_t value, int width) {
    for (int shift = 0; shift < 8 * width; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

inline void appendBytes(ByteList& out, const ByteList& bytes) {
    // The two lists must be different objects, because a vector can't insert a range of itself.
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Copies exactly four bytes without looking for a terminator, so a code may contain zero bytes,
// but a shorter string would be read past its end.
inline void appendCode(ByteList& out, const char* code) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(code[i]));
}

// A Cinepak chunk: id, 24-bit size including its 4-byte header, data.
inline ByteList cinepakChunk(uint8_t id, const ByteList& data) {
    ByteList out{id};
    // Four data bytes give a size of 8.
    appendBE(out, uint32_t(data.size() + 4), 3);
    appendBytes(out, data);
    return out;
}

// Bottom and right lie just outside the strip: {0, 0, 4, 4} covers a single 4 x 4 block.
struct StripBounds {
    uint16_t top = 0;
    uint16_t left = 0;
    uint16_t bottom = 0;
    uint16_t right = 0;
};

// A strip: kind 0x10, size including the 12-byte header, bounds, then its chunks.
inline ByteList cinepakStrip(const StripBounds& bounds, std::initializer_list<ByteList> chunks) {
    ByteList body;
    for (const ByteList& chunk : chunks)
        appendBytes(body, chunk);
    ByteList out{0x10};
    appendBE(out, uint32_t(body.size() + 12), 3);
    appendBE(out, bounds.top, 2);
    appendBE(out, bounds.left, 2);
    appendBE(out, bounds.bottom, 2);
    appendBE(out, bounds.right, 2);
    appendBytes(out, body);
    return out;
}

// The header is 10 bytes: flags, 24-bit size, width, height and strip count. Tests patch bytes by
// these offsets, so a change of layout here must be followed there.
inline ByteList cinepakFrame(uint8_t flags, uint16_t width, uint16_t height,
                             std::initializer_list<ByteList> strips) {
    ByteList body;
    for (const ByteList& strip : strips)
        appendBytes(body, strip);
    ByteList out{flags};
    appendBE(out, uint32_t(body.size() + 10), 3);
    appendBE(out, width, 2);
    appendBE(out, height, 2);
    appendBE(out, uint16_t(strips.size()), 2);
    appendBytes(out, body);
    return out;
}

// A RIFF chunk with a declared size that may differ from its payload; odd payloads get a pad byte.
inline ByteList riffChunk(const char* code, const ByteList& payload, uint32_t declared) {
    ByteList out;
    appendCode(out, code);
    appendLE(out, declared, 4);
    appendBytes(out, payload);
    // The pad byte is left out of the declared size: a 3-byte payload takes 12 bytes in the file,
    // but its header says 3.
    if (payload.size() % 2 == 1) out.push_back(0);
    return out;
}
inline ByteList riffChunk(const char* code, const ByteList& payload) {
    return riffChunk(code, payload, uint32_t(payload.size()));
}

// The list's size counts the 4-byte type as well as the children. An empty child adds no bytes,
// which lets a caller leave out an optional part.
inline ByteList riffList(const char* type, std::initializer_list<ByteList> children) {
    ByteList payload;
    appendCode(payload, type);
    for (const ByteList& child : children)
        appendBytes(payload, child);
    return riffChunk("LIST", payload);
}

// Picture size and frame duration each have two places in the file, and the fields are separate so
// that a test can make them disagree. Scale and rate of 0 leave the stream header without a frame
// rate.
struct AviFields {
    uint32_t aviMicroseconds = 66667;
    uint32_t aviWidth = 16;
    uint32_t aviHeight = 16;
    const char* handler = "cvid";
    uint32_t scale = 0;
    uint32_t rate = 0;
    int32_t width = 16;
    int32_t height = 16;
    const char* compression = "cvid";
};

// The zero fields hold the others at their places: width lands at offset 32 and height at 36 of 56
// bytes.
inline ByteList aviMainHeader(const AviFields& fields) {
    ByteList out;
    appendLE(out, fields.aviMicroseconds, 4);
    for (int i = 0; i < 7; ++i)
        appendLE(out, 0, 4);
    appendLE(out, fields.aviWidth, 4);
    appendLE(out, fields.aviHeight, 4);
    for (int i = 0; i < 4; ++i)
        appendLE(out, 0, 4);
    return riffChunk("avih", out);
}

// Scale must land at offset 20 and rate at 24, after the two codes and three zero fields.
inline ByteList streamHeader(const char* type, const char* handler, uint32_t scale, uint32_t rate) {
    ByteList out;
    appendCode(out, type);
    appendCode(out, handler);
    for (int i = 0; i < 3; ++i)
        appendLE(out, 0, 4);
    appendLE(out, scale, 4);
    appendLE(out, rate, 4);
    for (int i = 0; i < 7; ++i)
        appendLE(out, 0, 4);
    return riffChunk("strh", out);
}

// A 40-byte BITMAPINFOHEADER. The casts keep a negative height as two's complement, so -16 is
// stored as F0 FF FF FF.
inline ByteList videoFormat(const AviFields& fields) {
    ByteList out;
    appendLE(out, 40, 4);
    appendLE(out, uint32_t(fields.width), 4);
    appendLE(out, uint32_t(fields.height), 4);
    appendLE(out, 1, 2);
    appendLE(out, 24, 2);
    appendCode(out, fields.compression);
    for (int i = 0; i < 5; ++i)
        appendLE(out, 0, 4);
    return riffChunk("strf", out);
}

inline ByteList soundFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    ByteList out;
    appendLE(out, tag, 2);
    appendLE(out, channels, 2);
    appendLE(out, rate, 4);
    // Bytes per second: 22050 Hz, 2 channels and 16 bits give 88200, and the next field, bytes per
    // sample frame, gives 4.
    appendLE(out, rate * channels * bits / 8, 4);
    appendLE(out, uint32_t(channels * bits / 8), 2);
    appendLE(out, bits, 2);
    appendLE(out, 0, 2);
    return riffChunk("strf", out);
}

inline ByteList videoStreamList(const AviFields& fields) {
    return riffList("strl",
                    {streamHeader("vids", fields.handler, fields.scale, fields.rate), videoFormat(fields)});
}

inline ByteList soundStreamList(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    return riffList("strl",
                    {streamHeader("auds", "\0\0\0\0", 1, rate), soundFormat(tag, channels, rate, bits)});
}

// A whole AVI file: the header list, then the given "movi" children.
inline ByteList aviFile(const ByteList& headerList, const ByteList& moviChildren) {
    ByteList movi;
    appendCode(movi, "movi");
    appendBytes(movi, moviChildren);
    ByteList body;
    appendCode(body, "AVI ");
    appendBytes(body, headerList);
    appendBytes(body, riffChunk("LIST", movi));
    // This index takes 24 bytes at the very end; the truncation test subtracts them to reach the
    // last frame.
    appendBytes(body, riffChunk("idx1", ByteList(16, 0)));
    ByteList out;
    appendCode(out, "RIFF");
    // Counts everything after this field, including the "AVI " code.
    appendLE(out, uint32_t(body.size()), 4);
    appendBytes(out, body);
    return out;
}

inline ByteList concatenated(std::initializer_list<ByteList> parts) {
    ByteList out;
    for (const ByteList& part : parts)
        appendBytes(out, part);
    return out;
}

}  // namespace tovrank::testing
