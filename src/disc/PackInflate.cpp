/*
 * Decodes raw DEFLATE data through zlib into a buffer that grows no further than the caller's cap.
 * A RawInflater keeps one z_stream for its whole life and resets it at the start of each run, so a
 * scan over many offsets sets zlib up once. inflateRaw does the same for a single stream with a
 * temporary decoder.
 */
#include "disc/PackInflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace tovrank {

namespace {

constexpr size_t firstBlockSize = 64 * 1024;
// zlib counts in unsigned int; longer inputs and outputs are fed in slices of this size.
constexpr size_t sliceLimit = UINT_MAX;

}  // namespace

struct RawInflater::Stream {
    z_stream z{};
    bool ready = false;
};

RawInflater::RawInflater() : stream_(new Stream) {
    // Negative window bits tell zlib to expect no zlib header or checksum. When this fails, ready
    // stays false and every run returns Malformed with no bytes.
    stream_->ready = inflateInit2(&stream_->z, -MAX_WBITS) == Z_OK;
}

RawInflater::~RawInflater() {
    if (stream_->ready) inflateEnd(&stream_->z);
    delete stream_;
}

InflateResult RawInflater::run(Bytes input, size_t cap) {
    InflateResult result;
    if (!stream_->ready || inflateReset(&stream_->z) != Z_OK) return result;
    z_stream& z = stream_->z;
    result.bytes.resize(std::min(cap, firstBlockSize));
    size_t consumed = 0;
    size_t produced = 0;
    // Stands in for the output when none is left: a stream may still end without writing more.
    Bytef spare = 0;
    for (;;) {
        if (produced == result.bytes.size() && produced < cap) {
            // Doubles up to the cap: with a cap of 100000 the buffer goes from 65536 to 100000
            // bytes.
            result.bytes.resize(std::min(cap, std::max<size_t>(1, produced * 2)));
        }
        const size_t room = result.bytes.size() - produced;
        z.next_in = const_cast<Bytef*>(input.data() + consumed);
        z.avail_in = unsigned(std::min(input.size() - consumed, sliceLimit));
        z.next_out = room > 0 ? result.bytes.data() + produced : &spare;
        z.avail_out = unsigned(std::min(room, sliceLimit));
        const unsigned inBefore = z.avail_in;
        const unsigned outBefore = z.avail_out;
        const int code = inflate(&z, Z_NO_FLUSH);
        consumed += inBefore - z.avail_in;
        produced += outBefore - z.avail_out;
        // Tested before the cap, so a stream that ends in the very call that writes the last
        // allowed byte counts as Complete.
        if (code == Z_STREAM_END) {
            result.status = InflateStatus::Complete;
            break;
        }
        // Z_BUF_ERROR only means that this call made no progress; other codes end the run with the
        // initial Malformed status.
        if (code != Z_OK && code != Z_BUF_ERROR) break;
        if (produced >= cap) {
            result.status = InflateStatus::CapReached;
            break;
        }
        if (inBefore == z.avail_in && outBefore == z.avail_out) break;  // input ran out mid-stream
    }
    result.bytes.resize(produced);
    return result;
}

InflateResult inflateRaw(Bytes input, size_t cap) {
    return RawInflater().run(input, cap);
}

}  // namespace tovrank
