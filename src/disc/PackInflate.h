// Raw DEFLATE streams (RFC 1951 without a zlib or gzip wrapper) with a cap on the output, so that
// a stream from a hostile file never grows past the size its caller expects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/ByteReader.h"

namespace tovrank {

enum class InflateStatus { Malformed = -1, CapReached = 0, Complete = 1 };

struct InflateResult {
    InflateStatus status = InflateStatus::Malformed;
    std::vector<uint8_t> bytes;  // what was decoded, in every case
};

// Decodes `input` until the final block ends (complete), the output holds `cap` bytes first
// (capReached), or the stream turns out malformed or truncated (malformed).
InflateResult inflateRaw(Bytes input, size_t cap);

// Decodes many candidate streams one after the other with one decoder, for scans that try a
// stream at every offset of a file.
class RawInflater {
  public:
    RawInflater();
    ~RawInflater();
    RawInflater(const RawInflater&) = delete;
    RawInflater& operator=(const RawInflater&) = delete;

    InflateResult run(Bytes input, size_t cap);

  private:
    struct Stream;
    Stream* stream_;
};

}  // namespace tovrank
