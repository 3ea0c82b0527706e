#include "engine/Inks.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>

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

#if !TOVRANK_INK_SSE2
using SimdXor = void;
using SimdBlend = void;
using SimdAddPin = void;
using SimdAdd = void;
using SimdSubtractPin = void;
using SimdLightest = void;
using SimdSubtract = void;
using SimdDarkest = void;
using SimdSource = void;
#endif

// ---- rows read straight from the pictures -------------------------------------------------------

// The pixel rules of the sourced rows: whether a source of 0 is left out, and the pixel written.
struct CopiedPixels {
    static constexpr bool leavesOut = false;
    static uint32_t apply(uint32_t, uint32_t src, int32_t) { return src; }
};
struct SourcePixels {
    static constexpr bool leavesOut = true;
    static uint32_t apply(uint32_t, uint32_t src, int32_t) { return src; }
};
template <typename Rule>
struct CombinedPixels {
    static constexpr bool leavesOut = true;
    static uint32_t apply(uint32_t dst, uint32_t src, int32_t k) { return combine<Rule>(dst, src, k); }
};

// The replacement is kept where the colour under it is kept and its alpha's top bit is set.
static_assert(InkSource::replacementAlphaThreshold == 0x80);

template <int32_t factor, bool replaced>
uint32_t sourcePixel(const InkSource& source, int32_t i) {
    const uint32_t color = source.colors[(source.phase + i) / factor];
    if constexpr (replaced) {
        const uint32_t over = source.replacement[i];
        const uint32_t kept = uint32_t(color != 0) & (over >> 31);
        return (opaque | over) & (0u - kept);
    } else {
        return color;
    }
}

// `source` is a copy, so that the stores into the buffer cannot be taken to change it.
template <typename Pixels, int32_t factor, bool replaced>
void sourcedPixels(uint32_t* dst, InkSource source, int32_t from, int32_t to, int32_t k) {
    for (int32_t i = from; i < to; ++i) {
        const uint32_t src = sourcePixel<factor, replaced>(source, i);
        if (!Pixels::leavesOut || src) dst[i] = Pixels::apply(dst[i], src, k);
    }
}

#if TOVRANK_INK_SSE2
// Buffer pixels 4 part ... 4 part + 3 of four colours each shown `factor` times.
template <int32_t factor, int32_t part>
__m128i repeatedQuad(__m128i colors) {
    if constexpr (factor == 1) {
        return colors;
    } else if constexpr (factor == 2) {
        return part == 0 ? _mm_unpacklo_epi32(colors, colors) : _mm_unpackhi_epi32(colors, colors);
    } else if constexpr (factor == 3) {
        // a a a b, b b c c, c d d d
        return _mm_shuffle_epi32(colors, part == 0 ? 0x40 : part == 1 ? 0xA5 : 0xFE);
    } else {
        return _mm_shuffle_epi32(colors, 0x55 * part);
    }
}

// Four buffer pixels. Source colours are opaque or 0, so the source ink's colours need no alpha
// of their own and are simply laid over what the left-out lanes keep of the buffer.
template <typename Pixels, typename Simd, bool replaced>
void sourcedQuad(uint32_t* dst, __m128i src, const uint32_t* replacement, __m128i kLanes, __m128i restLanes) {
    const __m128i alpha = _mm_set1_epi32(int32_t(opaque));
    __m128i leftOut;
    if constexpr (replaced) {
        // Kept where both the colour (opaque or 0) and the replacement have the alpha's top bit set.
        const __m128i over = _mm_loadu_si128(reinterpret_cast<const __m128i*>(replacement));
        const __m128i kept = _mm_srai_epi32(_mm_and_si128(src, over), 31);
        leftOut = _mm_xor_si128(kept, _mm_set1_epi32(-1));
        src = _mm_and_si128(kept, _mm_or_si128(over, alpha));
    } else {
        leftOut = _mm_cmpeq_epi32(src, _mm_setzero_si128());
    }
    if constexpr (Pixels::leavesOut) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
        __m128i drawn = src;
        if constexpr (!std::is_same_v<Simd, SimdSource>)
            drawn = _mm_andnot_si128(leftOut, _mm_or_si128(Simd::apply(d, src, kLanes, restLanes), alpha));
        src = _mm_or_si128(drawn, _mm_and_si128(leftOut, d));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), src);
}

// The `factor` quads of buffer pixels that show a group of four colours.
template <typename Pixels, typename Simd, int32_t factor, bool replaced, int32_t... part>
void sourcedGroup(uint32_t* dst, __m128i colors, const uint32_t* replacement, __m128i kLanes,
                  __m128i restLanes, std::integer_sequence<int32_t, part...>) {
    (sourcedQuad<Pixels, Simd, replaced>(dst + 4 * part, repeatedQuad<factor, part>(colors),
                                         replaced ? replacement + 4 * part : nullptr, kLanes, restLanes),
     ...);
}

// Whole groups of four colours from pixel `from` on (at a colour's start); returns where they end.
template <typename Pixels, typename Simd, int32_t factor, bool replaced>
int32_t sourcedQuads(uint32_t* dst, const InkSource& source, int32_t from, int32_t count, int32_t k) {
    const __m128i kLanes = _mm_set1_epi16(int16_t(k));
    const __m128i restLanes = _mm_set1_epi16(int16_t(100 - k));
    // Kept in locals: the stores into the buffer could otherwise be taken to change `source`.
    const uint32_t* colorsFrom = source.colors + (source.phase + from) / factor;
    const uint32_t* replacement = source.replacement;
    // The group of four colours from colorsFrom[group * 4], at pixel i.
    auto drawGroup = [&](int32_t i, int32_t group) {
        const __m128i colors = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colorsFrom + 4 * group));
        sourcedGroup<Pixels, Simd, factor, replaced>(dst + i, colors, replaced ? replacement + i : nullptr,
                                                     kLanes, restLanes,
                                                     std::make_integer_sequence<int32_t, factor>());
    };
    // Colours shown once go two groups a step, so that the loop's own work is spread over more pixels.
    constexpr int32_t groupsPerStep = factor == 1 ? 2 : 1;
    constexpr int32_t pixelsPerGroup = 4 * factor;
    int32_t i = from;
    int32_t group = 0;
    for (; i + groupsPerStep * pixelsPerGroup <= count; i += groupsPerStep * pixelsPerGroup) {
        for (int32_t step = 0; step < groupsPerStep; ++step, ++group)
            drawGroup(i + step * pixelsPerGroup, group);
    }
    if (groupsPerStep > 1 && i + pixelsPerGroup <= count) {
        drawGroup(i, group);
        i += pixelsPerGroup;
    }
    return i;
}
#endif

template <typename Pixels, typename Simd, int32_t factor, bool replaced>
void sourcedRow(uint32_t* dst, const InkSource& source, int32_t count, [[maybe_unused]] int32_t k) {
    if constexpr (factor == 1 && !replaced && !Pixels::leavesOut) {
        std::copy_n(source.colors, std::max(count, 0), dst);
    } else {
        // The pixels up to the start of a colour, whole groups of four colours, then the rest.
        const int32_t head = std::max(std::min(count, (factor - source.phase) % factor), 0);
        sourcedPixels<Pixels, factor, replaced>(dst, source, 0, head, k);
        int32_t done = head;
#if TOVRANK_INK_SSE2
        done = sourcedQuads<Pixels, Simd, factor, replaced>(dst, source, done, count, k);
#endif
        sourcedPixels<Pixels, factor, replaced>(dst, source, done, count, k);
    }
}

// By factor - 1, then without and with a replacement row.
using SourcedRows = std::array<std::array<SourcedInkRow, 2>, InkSource::maxFactor>;

template <typename Pixels, typename Simd, int32_t... factorLess1>
constexpr SourcedRows sourcedRowsOf(std::integer_sequence<int32_t, factorLess1...>) {
    return {{{sourcedRow<Pixels, Simd, factorLess1 + 1, false>,
              sourcedRow<Pixels, Simd, factorLess1 + 1, true>}...}};
}

template <typename Pixels, typename Simd>
constexpr SourcedRows sourcedRows() {
    return sourcedRowsOf<Pixels, Simd>(std::make_integer_sequence<int32_t, InkSource::maxFactor>());
}

// ---- the table of inks --------------------------------------------------------------------------

struct InkRule {
    InkRow row;
    uint32_t (*pixel)(uint32_t, uint32_t, int32_t);
    SourcedRows sourced;
};

template <typename Rule, typename Simd>
constexpr InkRule arithmetic() {
    return {combineRow<Rule, Simd>, combine<Rule>, sourcedRows<CombinedPixels<Rule>, Simd>()};
}

constexpr InkRule writeSourceRule() {
    return {writeSourceRow, writeSourcePixel, sourcedRows<SourcePixels, SimdSource>()};
}

// Inks by number; those without an entry of their own copy.
const std::array<InkRule, inkCount>& inkTable() {
    static const std::array<InkRule, inkCount> table = [] {
        std::array<InkRule, inkCount> rules;
        rules.fill(writeSourceRule());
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
    static const InkRule copyRule = writeSourceRule();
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

SourcedInkRow sourcedInkRow(int32_t ink, bool copies, int32_t factor, bool replaced) {
    static const SourcedRows copied = sourcedRows<CopiedPixels, SimdSource>();
    const SourcedRows& rows = copies ? copied : ruleOf(ink).sourced;
    return rows[size_t(std::clamp(factor, 1, InkSource::maxFactor) - 1)][replaced ? 1 : 0];
}

}  // namespace tovrank
