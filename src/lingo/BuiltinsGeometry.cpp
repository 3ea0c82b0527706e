// The point and rect built-ins. Coordinates are read with toInteger; an argument that is no list
// reads as all zeros.
#include <algorithm>
#include <array>

#include "lingo/BuiltinsInternal.h"
#include "lingo/ValueOps.h"

namespace tovrank {

namespace {

// Elements of a point or rect argument read with toInteger; all 0 when the argument is no list.
template <size_t N>
std::array<int32_t, N> elementsOf(const LingoValue& value) {
    std::array<int32_t, N> elements{};
    if (isLinearListKind(value.kind())) {
        // The loop asks for N items whatever the list's length, so a point read as a rect gets 0
        // for its last two elements.
        for (size_t i = 0; i < N; ++i)
            elements[i] = toInteger(value.item(i));
    }
    return elements;
}

// Signed overflow is undefined in C++, so the sum is formed unsigned, where it wraps: 2147483647 +
// 1 gives -2147483648.
int32_t wrappingAdd(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) + uint32_t(b));
}

LingoValue rectOf(const std::array<int32_t, 4>& r) {
    return LingoValue::rect(r[0], r[1], r[2], r[3]);
}

// The two arguments are stored as given; toInteger is applied later, when another built-in reads
// the point through elementsOf.
void builtinPoint(LingoValue& result, std::span<const LingoValue> args) {
    LingoValue point = LingoValue::newList(ValueKind::Point, 2);
    for (size_t i = 0; i < 2; ++i)
        point.append(argumentAt(args, i));
    result = std::move(point);
}

void builtinRect(LingoValue& result, std::span<const LingoValue> args) {
    // Exactly two points give opposite corners, converted to integers: point(1, 2) and point(3, 4)
    // make rect(1, 2, 3, 4). Any other call stores its first four arguments unconverted.
    if (args.size() == 2 && args[0].kind() == ValueKind::Point && args[1].kind() == ValueKind::Point) {
        const auto topLeft = elementsOf<2>(args[0]);
        const auto bottomRight = elementsOf<2>(args[1]);
        result = LingoValue::rect(topLeft[0], topLeft[1], bottomRight[0], bottomRight[1]);
        return;
    }
    LingoValue rect = LingoValue::newList(ValueKind::Rect, 4);
    for (size_t i = 0; i < 4; ++i)
        rect.append(argumentAt(args, i));
    result = std::move(rect);
}

void builtinIntersect(LingoValue& result, std::span<const LingoValue> args) {
    const auto a = elementsOf<4>(argumentAt(args, 0));
    const auto b = elementsOf<4>(argumentAt(args, 1));
    const std::array<int32_t, 4> r = {std::max(a[0], b[0]), std::max(a[1], b[1]), std::min(a[2], b[2]),
                                      std::min(a[3], b[3])};
    // The comparisons are strict, so rects that only share an edge do not intersect: (0, 0, 10,
    // 10) and (10, 0, 20, 10) give left 10 and right 10, hence the zero rect.
    result = r[0] < r[2] && r[1] < r[3] ? rectOf(r) : LingoValue::rect(0, 0, 0, 0);
}

void builtinUnion(LingoValue& result, std::span<const LingoValue> args) {
    const auto a = elementsOf<4>(argumentAt(args, 0));
    const auto b = elementsOf<4>(argumentAt(args, 1));
    // An empty rect still contributes its corners: (0, 0, 0, 0) with (5, 5, 9, 9) gives (0, 0, 9,
    // 9).
    result = rectOf({std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[2], b[2]), std::max(a[3], b[3])});
}

void builtinInside(LingoValue& result, std::span<const LingoValue> args) {
    const auto p = elementsOf<2>(argumentAt(args, 0));
    const auto r = elementsOf<4>(argumentAt(args, 1));
    // Left and top edges are inside, right and bottom edges outside: rect(0, 0, 10, 10) holds
    // point(0, 0) but not point(10, 5).
    result = LingoValue::integer(r[0] <= p[0] && p[0] < r[2] && r[1] <= p[1] && p[1] < r[3]);
}

void builtinOffsetRect(LingoValue& result, std::span<const LingoValue> args) {
    result = offsetRect(argumentAt(args, 0), argumentAt(args, 1), argumentAt(args, 2));
}

// In registration order.
constexpr NamedBuiltin kGeometryBuiltins[] = {
    {"point", builtinPoint}, {"rect", builtinRect},     {"intersect", builtinIntersect},
    {"union", builtinUnion}, {"inside", builtinInside}, {"offsetRect", builtinOffsetRect},
};

}  // namespace

// Defined outside the unnamed namespace because offset() in the text built-ins calls it too. The
// result is a rect even for a point: point(3, 4) moved by (1, 1) gives rect(4, 5, 1, 1).
LingoValue offsetRect(const LingoValue& rect, const LingoValue& dhValue, const LingoValue& dvValue) {
    const auto r = elementsOf<4>(rect);
    const int32_t dh = toInteger(dhValue);
    const int32_t dv = toInteger(dvValue);
    return rectOf(
        {wrappingAdd(r[0], dh), wrappingAdd(r[1], dv), wrappingAdd(r[2], dh), wrappingAdd(r[3], dv)});
}

void registerGeometryBuiltins() {
    registerBuiltinTable(kGeometryBuiltins);
}

}  // namespace tovrank
