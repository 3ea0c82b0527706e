#include "engine/Inks.h"

#include <algorithm>
#include <array>

// Rows are combined four pixels at a time with SSE2 (every x86-64 processor has it); the pixel
// rules below are the reference and finish each row.
#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define TOVRANK_INK_SSE2 1
#endif

namespace tovrank {

namespace {

constexpr uint32_t opaque = 0xFF000000;
constexpr int32_t inkCount = 64;

// Component rules of the arithmetic inks: (dst, src, K) -> 0 ... 255.
struct XorComponents {
    static int32_t apply(int32_t d, int32_t s, int32_t) { return d ^ s; }
};
struct BlendComponents {
    static int32_t apply(int32_t d, int32_t s, int32_t k) { return (k * s + (100 - k) * d) / 100; }
};
struct AddPinComponents {
    static int32_t apply(int32_t d, int32_t s, int32_t) { return std::min(d + s, 255); }
};
struct AddComponents {
    static int32_t apply(int32_t d, int32_t s, int32_t) { return (d + s) & 0xFF; }
};
struct SubtractPinComponents {
    static int32_t apply(int32_t d, int32_t s, int32_t) { return std::max(d - s, 0); }
};
struct LightestComponents {
    static int32_t apply(int32_t d, int32_t s, int32_t) { return std::max(d, s); }
};
struct SubtractComponents {
    static int32_t apply(int32_t d, int32_t s, int32_t) { return (d - s) & 0xFF; }
};
struct DarkestComponents {
    static int32_t apply(int32_t d, int32_t s, int32_t) { return std::min(d, s); }
};

template <typename Rule>
uint32_t combine(uint32_t dst, uint32_t src, int32_t k) {
    const uint32_t r = uint32_t(Rule::apply(int32_t(dst >> 16 & 0xFF), int32_t(src >> 16 & 0xFF), k));
    const uint32_t g = uint32_t(Rule::apply(int32_t(dst >> 8 & 0xFF), int32_t(src >> 8 & 0xFF), k));
    const uint32_t b = uint32_t(Rule::apply(int32_t(dst & 0xFF), int32_t(src & 0xFF), k));
    return opaque | r << 16 | g << 8 | b;
}

uint32_t writeSourcePixel(uint32_t, uint32_t src, int32_t) {
    return opaque | src;
}

#if TOVRANK_INK_SSE2
// The same rules on 16 bytes; the alpha bytes are set afterwards.
struct SimdXor {
    static __m128i apply(__m128i d, __m128i s, __m128i, __m128i) { return _mm_xor_si128(d, s); }
};
struct SimdAddPin {
    static __m128i apply(__m128i d, __m128i s, __m128i, __m128i) { return _mm_adds_epu8(d, s); }
};
struct SimdAdd {
    static __m128i apply(__m128i d, __m128i s, __m128i, __m128i) { return _mm_add_epi8(d, s); }
};
struct SimdSubtractPin {
    static __m128i apply(__m128i d, __m128i s, __m128i, __m128i) { return _mm_subs_epu8(d, s); }
};
struct SimdLightest {
    static __m128i apply(__m128i d, __m128i s, __m128i, __m128i) { return _mm_max_epu8(d, s); }
};
struct SimdSubtract {
    static __m128i apply(__m128i d, __m128i s, __m128i, __m128i) { return _mm_sub_epi8(d, s); }
};
struct SimdDarkest {
    static __m128i apply(__m128i d, __m128i s, __m128i, __m128i) { return _mm_min_epu8(d, s); }
};
// (K s + (100 - K) d) / 100 in 16-bit lanes; x / 100 = (x * 5243) >> 19 for every x up to 25500.
struct SimdBlend {
    static __m128i half(__m128i d, __m128i s, __m128i k, __m128i rest) {
        const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(s, k), _mm_mullo_epi16(d, rest));
        return _mm_srli_epi16(_mm_mulhi_epu16(sum, _mm_set1_epi16(5243)), 3);
    }
    static __m128i apply(__m128i d, __m128i s, __m128i k, __m128i rest) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i low = half(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero), k, rest);
        const __m128i high = half(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero), k, rest);
        return _mm_packus_epi16(low, high);
    }
};
struct SimdSource {
    static __m128i apply(__m128i, __m128i s, __m128i, __m128i) { return s; }
};

// Four pixels at a time while they last; returns how many were done.
template <typename Simd>
int32_t simdRow(uint32_t* dst, const uint32_t* src, int32_t count, int32_t k) {
    const __m128i alpha = _mm_set1_epi32(int32_t(opaque));
    const __m128i kLanes = _mm_set1_epi16(int16_t(k));
    const __m128i restLanes = _mm_set1_epi16(int16_t(100 - k));
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i leftOut = _mm_cmpeq_epi32(s, _mm_setzero_si128());
        const __m128i combined = _mm_or_si128(Simd::apply(d, s, kLanes, restLanes), alpha);
        const __m128i result = _mm_or_si128(_mm_and_si128(leftOut, d), _mm_andnot_si128(leftOut, combined));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), result);
    }
    return i;
}
#define TOVRANK_SIMD_ROW(Simd) simdRow<Simd>(dst, src, count, k)
#else
#define TOVRANK_SIMD_ROW(Simd) 0
#endif

// Source colours always carry alpha 0xFF, so a value of 0 can only mean "left out".
void writeSourceRow(uint32_t* dst, const uint32_t* src, int32_t count, [[maybe_unused]] int32_t k) {
    for (int32_t i = TOVRANK_SIMD_ROW(SimdSource); i < count; ++i)
        if (src[i]) dst[i] = src[i];
}

template <typename Rule, typename Simd>
void combineRow(uint32_t* dst, const uint32_t* src, int32_t count, int32_t k) {
    for (int32_t i = TOVRANK_SIMD_ROW(Simd); i < count; ++i)
        if (src[i]) dst[i] = combine<Rule>(dst[i], src[i], k);
}

struct InkRule {
    InkRow row;
    uint32_t (*pixel)(uint32_t, uint32_t, int32_t);
};

#if !TOVRANK_INK_SSE2
using SimdXor = void;
using SimdBlend = void;
using SimdAddPin = void;
using SimdAdd = void;
using SimdSubtractPin = void;
using SimdLightest = void;
using SimdSubtract = void;
using SimdDarkest = void;
#endif

template <typename Rule, typename Simd>
constexpr InkRule arithmetic() {
    return {combineRow<Rule, Simd>, combine<Rule>};
}

// Inks by number; those without an entry of their own copy.
const std::array<InkRule, inkCount>& inkTable() {
    static const std::array<InkRule, inkCount> table = [] {
        std::array<InkRule, inkCount> rules;
        rules.fill({writeSourceRow, writeSourcePixel});
        rules[Ink::reverse] = arithmetic<XorComponents, SimdXor>();
        rules[Ink::ghost] = arithmetic<XorComponents, SimdXor>();
        rules[Ink::blend] = arithmetic<BlendComponents, SimdBlend>();
        rules[Ink::addPin] = arithmetic<AddPinComponents, SimdAddPin>();
        rules[Ink::add] = arithmetic<AddComponents, SimdAdd>();
        rules[Ink::subtractPin] = arithmetic<SubtractPinComponents, SimdSubtractPin>();
        rules[Ink::lightest] = arithmetic<LightestComponents, SimdLightest>();
        rules[Ink::subtract] = arithmetic<SubtractComponents, SimdSubtract>();
        rules[Ink::darkest] = arithmetic<DarkestComponents, SimdDarkest>();
        return rules;
    }();
    return table;
}

const InkRule& ruleOf(int32_t ink) {
    static const InkRule copyRule{writeSourceRow, writeSourcePixel};
    return ink >= 0 && ink < inkCount ? inkTable()[size_t(ink)] : copyRule;
}

}  // namespace

bool inkSkipsBackground(int32_t ink) {
    return ink == Ink::transparent || ink == Ink::matte || ink == Ink::backgroundTransparent;
}

bool inkWritesSource(int32_t ink) {
    return ruleOf(ink).row == writeSourceRow;
}

int32_t blendPercent(int32_t blendField) {
    return blendField == 0 ? 100 : std::clamp(blendField, 0, 100);
}

uint32_t blendInk(uint32_t dst, uint32_t src, int32_t ink, int32_t blend) {
    return ruleOf(ink).pixel(dst, src, std::clamp(blend, 0, 100));
}

InkRow inkRow(int32_t ink) {
    return ruleOf(ink).row;
}

void copyRow(uint32_t* dst, const uint32_t* src, int32_t count, int32_t) {
    std::copy_n(src, std::max(count, 0), dst);
}

}  // namespace tovrank
