// Helpers of the pack and projector tests: raw DEFLATE made by zlib itself, little-endian fields,
// and a folder standing in for the system's temporary folder.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/Environment.h"
#include "support/TempFolder.h"

namespace tovrank::testing {

inline std::vector<uint8_t> deflateRawWithZlib(const std::vector<uint8_t>& data, int level = 9) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::vector<uint8_t> out(deflateBound(&z, uLong(data.size())));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int code = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return code == Z_STREAM_END ? out : std::vector<uint8_t>{};
}

inline void putLE(std::vector<uint8_t>& out, uint64_t value, int width) {
    for (int b = 0; b < width; ++b)
        out.push_back(uint8_t(value >> (8 * b)));
}

inline void patchLE(std::vector<uint8_t>& data, size_t at, uint64_t value, int width) {
    for (int b = 0; b < width; ++b)
        data.at(at + size_t(b)) = uint8_t(value >> (8 * b));
}

inline uint32_t readLE32(const std::vector<uint8_t>& data, size_t at) {
    return uint32_t(data.at(at)) | uint32_t(data.at(at + 1)) << 8 | uint32_t(data.at(at + 2)) << 16 |
           uint32_t(data.at(at + 3)) << 24;
}

// Points the system's temporary folder at a fresh folder while it lives.
class ScopedTempFolder {
  public:
    ScopedTempFolder()
        : tmpdir_("TMPDIR", folder_.path()), tmp_("TMP", folder_.path()), temp_("TEMP", folder_.path()) {}
    std::string path() const { return folder_.path(); }

  private:
    TempFolder folder_;
    ScopedEnvironment tmpdir_;
    ScopedEnvironment tmp_;
    ScopedEnvironment temp_;
};

}  // namespace tovrank::testing
