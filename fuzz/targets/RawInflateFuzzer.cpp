// Raw DEFLATE streams under an output cap: the first two bytes give the cap (in units of 16 bytes),
// the rest is the stream. It is decoded alone and by one reused decoder, first to two bytes and
// then to the cap, as the installer scan does.
#include <cstdlib>

#include "FuzzSupport.h"
#include "disc/PackInflate.h"

using namespace tovrank;

namespace {

void checkCap(const InflateResult& result, size_t cap) {
    if (result.bytes.size() > cap) std::abort();
    if (result.status == InflateStatus::CapReached && result.bytes.size() != cap) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceLog();
    if (size < 2) return 0;
    const size_t cap = size_t(data[0] | data[1] << 8) * 16;
    const Bytes stream = fuzz::inputBytes(data + 2, size - 2);
    const InflateResult alone = inflateRaw(stream, cap);
    checkCap(alone, cap);
    static RawInflater inflater;
    checkCap(inflater.run(stream, 2), 2);
    const InflateResult again = inflater.run(stream, cap);
    checkCap(again, cap);
    if (again.status != alone.status || again.bytes != alone.bytes) std::abort();
    return 0;
}
