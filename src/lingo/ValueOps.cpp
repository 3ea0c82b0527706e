// Conversions, text forms, comparison, equality and arithmetic of Lingo values.
//
// Choices where Lingo's own rules leave a gap:
// - A float or parsed number outside the 32-bit range converts to the nearest end of the range
//   (saturates); not-a-number converts to 0.
// - Integer arithmetic wraps in 32-bit two's complement, so the most negative integer divided by -1
//   is itself and its remainder is 0; nothing traps.
// - Lists can hold themselves and nest without end. A list met again inside itself, or nested deeper
//   than kNestingLimit levels, is written as "...", compares unequal to any list but itself, is shared
//   rather than copied by deepCopy and counts as a scalar (0) in arithmetic, so no operation loops or
//   exhausts the stack.
// - Text comparison reads bytes as unsigned.
#include "lingo/ValueOps.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "base/Text.h"
#include "lingo/Runtime.h"
#include "lingo/Script.h"
#include "lingo/Symbols.h"
#include "lingo/Value.h"

namespace tovrank {

namespace {

// Nesting deeper than this is treated like a cycle: deep enough for any real structure, shallow
// enough for the native stack.
constexpr size_t kNestingLimit = 200;

// Only this many bytes of each text take part in a text comparison.
constexpr size_t kComparedTextBytes = 1023;

// A float's text form has at most this many characters.
constexpr size_t kFloatTextLimit = 63;

// Space, tab, line feed, vertical tab, form feed and carriage return, whatever the C locale is.
bool isNumberSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The list blocks on the path from the outermost value to the current one.
class NestingPath {
  public:
    // False when the block is already open (a cycle) or the nesting is too deep.
    bool enter(const ListBlock* block) {
        // The limit also bounds the linear search below to 200 entries.
        if (open_.size() >= kNestingLimit) return false;
        if (std::find(open_.begin(), open_.end(), block) != open_.end()) return false;
        open_.push_back(block);
        return true;
    }
    // Call it once for each enter that returned true and not after a false one, which pushed
    // nothing. Because the block is popped again, a list that appears twice side by side is not
    // mistaken for a cycle.
    void leave() { open_.pop_back(); }

  private:
    std::vector<const ListBlock*> open_;
};

// Drops the fraction: 2.7 gives 2 and -2.7 gives -2. The range tests must come before the cast,
// since casting an out-of-range or not-a-number double to int32_t is undefined; both limits are
// exact as doubles.
int32_t saturatingTruncate(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// std::round of some C runtimes (MinGW's) rounds 0.49999999999999994 up; this form is exact.
double roundHalfAwayFromZero(double value) {
    // 2.5 has whole part 2 and a remainder of 0.5, so it becomes 3; -2.5 becomes -3. For infinity
    // the difference is not-a-number, the test fails and infinity is returned unchanged.
    const double whole = std::trunc(value);
    return std::fabs(value - whole) >= 0.5 ? whole + std::copysign(1.0, value) : whole;
}

// Decimal magnitude of a scanned number that std::from_chars found out of range: positive means it
// overflowed, otherwise it underflowed.
bool overflowed(std::string_view mantissa, std::string_view exponent) {
    // Estimates the power of ten of the leading digit. "1e400" has one whole digit, so 1 + 400 is
    // positive: overflow. "0.001e-400" has two zeros after the point, so -2 - 400 is negative:
    // underflow.
    int64_t magnitude = 0;
    size_t point = mantissa.find('.');
    std::string_view whole = mantissa.substr(0, point);
    size_t firstNonZero = whole.find_first_not_of("+-0");
    if (firstNonZero != std::string_view::npos) {
        magnitude = int64_t(whole.size() - firstNonZero);
    } else if (point != std::string_view::npos) {
        std::string_view fraction = mantissa.substr(point + 1);
        size_t digit = fraction.find_first_not_of('0');
        magnitude = -int64_t(digit == std::string_view::npos ? fraction.size() : digit);
    }
    bool negativeExponent = !exponent.empty() && exponent[0] == '-';
    int64_t exponentValue = 0;
    for (char c : exponent) {
        // The cap keeps an exponent with very many digits from overflowing the 64-bit sum.
        if (c >= '0' && c <= '9') exponentValue = std::min<int64_t>(exponentValue * 10 + (c - '0'), 1 << 30);
    }
    return magnitude + (negativeExponent ? -exponentValue : exponentValue) > 0;
}

// ---- text forms ----

struct TextFormatter {
    std::string& out;
    // Measured on the whole of `out`, including text that was there before. It is checked between
    // pieces, so one long string can overshoot it and the caller must cut the result.
    size_t limit;  // stop appending once the text reaches this many bytes
    NestingPath path;

    bool full() const { return out.size() >= limit; }

    void write(const LingoValue& value, bool literal);
    void writeItems(const ListBlock* block, const char* open, const char* close);
    void writePairs(const ListBlock* block);
};

// With `the floatPrecision` decimals; a negative precision gives at most that many, without
// trailing zeros.
void appendFloat(std::string& out, double value) {
    const int32_t precision = lingoRuntime().floatPrecision;
    const int decimals =
        int(std::min(precision < 0 ? -precision : precision, LingoRuntime::maxFloatPrecision));
    char buffer[400];  // the longest fixed-point double with fifteen decimals fits
    auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error != std::errc()) return;
    // With precision -4, 2.5 is first written "2.5000" and then cut to "2.5", while 2.0 loses its
    // point as well and becomes "2". The test for decimals protects whole numbers: without it
    // "100" would shrink to "1".
    if (precision < 0 && decimals > 0) {
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.') --end;
    }
    // Longer texts are simply cut, so a very large number loses its last digits.
    out.append(buffer, std::min(size_t(end - buffer), kFloatTextLimit));
}

void appendInteger(std::string& out, int32_t value) {
    char buffer[16];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error == std::errc()) out.append(buffer, end);
}

// Items are written in literal form even when the outer value is not, so strings inside a list
// keep their quotes. The closing bracket is added even when the limit ends the loop early.
void TextFormatter::writeItems(const ListBlock* block, const char* open, const char* close) {
    out += open;
    for (size_t i = 0; i < block->items.size() && !full(); ++i) {
        if (i > 0) out += ", ";
        write(block->items[i], true);
    }
    out += close;
}

void TextFormatter::writePairs(const ListBlock* block) {
    // Keys sit at even positions and their values right after them, so six items make three pairs.
    const size_t pairs = block->items.size() / 2;
    if (pairs == 0) {
        out += "[:]";
        return;
    }
    out += '[';
    for (size_t pair = 0; pair < pairs && !full(); ++pair) {
        if (pair > 0) out += ", ";
        write(block->items[2 * pair], true);
        out += ": ";
        write(block->items[2 * pair + 1], true);
    }
    out += ']';
}

// `literal` affects only void, strings and symbols at this level: void is "<Void>" or nothing, a
// string gets quotes and a symbol its '#'. Quotes inside a string are not escaped.
void TextFormatter::write(const LingoValue& value, bool literal) {
    if (full()) return;
    switch (value.kind()) {
        case ValueKind::Void:
            if (literal) out += "<Void>";
            return;
        case ValueKind::Integer:
            appendInteger(out, value.rawInteger());
            return;
        case ValueKind::Float:
            appendFloat(out, value.rawFloat());
            return;
        case ValueKind::String:
            if (literal) out += '"';
            out += value.stringBytes();
            if (literal) out += '"';
            return;
        case ValueKind::Symbol:
            if (literal) out += '#';
            out += symbolName(value.rawInteger());
            return;
        case ValueKind::List:
        case ValueKind::PropList:
        case ValueKind::Point:
        case ValueKind::Rect: {
            const ListBlock* block = value.listBlock();
            // A refused block was never pushed, so this exit must not call leave().
            if (!path.enter(block)) {
                out += "...";
                return;
            }
            switch (value.kind()) {
                case ValueKind::PropList:
                    writePairs(block);
                    break;
                case ValueKind::Point:
                    writeItems(block, "point(", ")");
                    break;
                case ValueKind::Rect:
                    writeItems(block, "rect(", ")");
                    break;
                default:
                    writeItems(block, "[", "]");
                    break;
            }
            path.leave();
            return;
        }
        case ValueKind::Instance: {
            // An instance without a parent script is written with number 0.
            const ScriptRecord* parent = value.instanceBlock()->script;
            out += formatText("<offspring %d>", parent ? parent->memberNumber : 0);
            return;
        }
        case ValueKind::Script:
            out += formatText("(script %d)", value.scriptRecord()->memberNumber);
            return;
        case ValueKind::Member: {
            // Undoes the packing of memberRef: 0x00020005 reads as member 5 of castLib 2.
            const uint32_t reference = uint32_t(value.rawInteger());
            out += formatText("(member %d of castLib %d)", int(reference & 0xFFFF), int(reference >> 16));
            return;
        }
        case ValueKind::XObject:
            out += "<Object:XObject>";
            return;
        case ValueKind::CastLib:
            out += formatText("(castLib %d)", value.rawInteger());
            return;
        case ValueKind::Window:
            out += "(window)";
            return;
        default:
            out += '?';
            return;
    }
}

// The plain text of a value for comparisons: at most kComparedTextBytes bytes; strings are not copied.
std::string_view comparedText(const LingoValue& value, std::string& storage) {
    // The view returned points either into the value's own string or into `storage`, so both must
    // outlive it, and two texts being compared need separate storage strings.
    if (value.kind() == ValueKind::String) return value.stringBytes().substr(0, kComparedTextBytes);
    TextFormatter{storage, kComparedTextBytes, {}}.write(value, false);
    return std::string_view(storage).substr(0, kComparedTextBytes);
}

// Not-a-number is neither less nor greater than anything, so it comes out as equal to every
// number.
int compareNumbers(double a, double b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Byte-wise after ASCII lower-casing; a text ends at its end or at a NUL byte.
int compareTextsIgnoringCase(std::string_view a, std::string_view b) {
    for (size_t i = 0;; ++i) {
        // The end of a text reads as 0, the same as a NUL byte, so a shorter text sorts before a
        // longer one that begins with it. The unsigned cast puts bytes from 0x80 up after the
        // ASCII ones.
        const int byteA = i < a.size() ? uint8_t(asciiLower(a[i])) : 0;
        const int byteB = i < b.size() ? uint8_t(asciiLower(b[i])) : 0;
        if (byteA != byteB) return byteA - byteB;
        if (byteA == 0) return 0;
    }
}

// The number a string value reads as; not ok for other kinds.
ParsedNumber numberOfString(const LingoValue& value) {
    return value.kind() == ValueKind::String ? parseNumber(value.stringBytes()) : ParsedNumber{};
}

bool valuesEqualWithin(const LingoValue& a, const LingoValue& b, NestingPath& path);

// Compares position by position, so two property lists with the same pairs in a different order
// are unequal. The identity test comes first, which makes a list that contains itself equal to
// itself.
bool listsEqual(const ListBlock* a, const ListBlock* b, NestingPath& path) {
    if (a == b) return true;
    if (a->items.size() != b->items.size()) return false;
    // Tracking only the left side is enough to end the recursion, because both sides descend
    // together.
    if (!path.enter(a)) return false;
    bool equal = true;
    for (size_t i = 0; i < a->items.size() && equal; ++i)
        equal = valuesEqualWithin(a->items[i], b->items[i], path);
    path.leave();
    return equal;
}

// The order of the tests matters: void, symbols, objects, members and lists are settled by their
// own rules before the rest falls through to compareValues.
bool valuesEqualWithin(const LingoValue& a, const LingoValue& b, NestingPath& path) {
    const ValueKind kindA = a.kind();
    const ValueKind kindB = b.kind();
    // Void equals void and a number of value zero, but not an empty string.
    if (a.isVoid() || b.isVoid()) {
        const LingoValue& other = a.isVoid() ? b : a;
        return other.isVoid() || (other.isNumber() && toFloat(other) == 0.0);
    }
    // Interning gives names that differ only in ASCII case the same number, so comparing numbers
    // compares names.
    if (kindA == ValueKind::Symbol && kindB == ValueKind::Symbol) return a.rawInteger() == b.rawInteger();
    auto isObject = [](ValueKind kind) { return kind == ValueKind::Instance || kind == ValueKind::XObject; };
    if (isObject(kindA) || isObject(kindB)) return kindA == kindB && a.blockIdentity() == b.blockIdentity();
    if (kindA == ValueKind::Member && kindB == ValueKind::Member) return a.rawInteger() == b.rawInteger();
    // Lists of different kinds do not get here; they are compared by their texts below. So a list
    // also equals a string that spells it, such as [1, 2] and "[1, 2]".
    if (kindA == kindB && isLingoListKind(kindA)) return listsEqual(a.listBlock(), b.listBlock(), path);
    if (kindA == ValueKind::Symbol && kindB == ValueKind::String)
        return equalsIgnoreCase(symbolName(a.rawInteger()), b.stringBytes());
    if (kindA == ValueKind::String && kindB == ValueKind::Symbol)
        return equalsIgnoreCase(a.stringBytes(), symbolName(b.rawInteger()));
    // A symbol equals nothing but a symbol or a string; without this line compareValues would
    // match it by its text.
    if (kindA == ValueKind::Symbol || kindB == ValueKind::Symbol) return false;
    return compareValues(a, b) == 0;
}

// ---- arithmetic ----

double floatArithmetic(ArithmeticOp op, double a, double b) {
    switch (op) {
        case ArithmeticOp::Add:
            return a + b;
        case ArithmeticOp::Subtract:
            return a - b;
        case ArithmeticOp::Multiply:
            return a * b;
        case ArithmeticOp::Divide:
            // Division and remainder by zero give 0 instead of infinity or not-a-number.
            return b == 0.0 ? 0.0 : a / b;
        case ArithmeticOp::Modulo:
            // The remainder takes the sign of the dividend: -7.5 modulo 2 is -1.5.
            return b == 0.0 ? 0.0 : std::fmod(a, b);
    }
    return 0.0;
}

// A string counts as float when it has a point or an exponent: "2.0" and "1e3" do, "12" does not.
bool readsAsFloat(const LingoValue& value) {
    if (value.kind() == ValueKind::Float) return true;
    const ParsedNumber number = numberOfString(value);
    return number.ok && !number.isInteger;
}

// One float operand makes the whole operation a float one: "1.5" + 1 is 2.5, but "3" + 4 is the
// integer 7. Text that is no number counts as 0.
LingoValue scalarArithmetic(ArithmeticOp op, const LingoValue& a, const LingoValue& b) {
    if (readsAsFloat(a) || readsAsFloat(b))
        return LingoValue::fromFloat(floatArithmetic(op, toFloat(a), toFloat(b)));
    return LingoValue::integer(integerArithmetic(op, toInteger(a), toInteger(b)));
}

LingoValue arithmeticWithin(ArithmeticOp op, const LingoValue& a, const LingoValue& b, NestingPath& path) {
    const bool listA = isLinearListKind(a.kind());
    const bool listB = isLinearListKind(b.kind());
    if (!listA && !listB) return scalarArithmetic(op, a, b);
    // With two lists the left one decides the kind and length of the result. Extra items on the
    // right are ignored, and missing ones read as void, hence 0: [1, 2, 3] + [10, 20] gives [11,
    // 22, 3].
    const LingoValue& shape = listA ? a : b;
    // A list met again inside itself counts as a scalar (it reads as 0).
    if (!path.enter(shape.listBlock())) return scalarArithmetic(op, a, b);
    const size_t count = shape.listSize();
    LingoValue result = LingoValue::newList(shape.kind(), count);
    for (size_t i = 0; i < count; ++i) {
        // A scalar operand is reused for each item and passed down into nested lists, so [1, [2,
        // 3]] + 1 gives [2, [3, 4]].
        const LingoValue& itemA = listA ? a.item(i) : a;
        const LingoValue& itemB = listB ? b.item(i) : b;
        result.append(arithmeticWithin(op, itemA, itemB, path));
    }
    path.leave();
    return result;
}

// Only the list structure is duplicated: strings and instances inside still share their blocks
// with the original. A list held at two places side by side becomes two separate copies.
LingoValue deepCopyWithin(const LingoValue& value, NestingPath& path) {
    if (!isLingoListKind(value.kind())) return value;
    const ListBlock* block = value.listBlock();
    // A list met again inside itself is shared rather than copied without end.
    if (!path.enter(block)) return value;
    LingoValue copy = LingoValue::newList(value.kind(), block->items.size());
    for (const LingoValue& item : block->items)
        copy.append(deepCopyWithin(item, path));
    path.leave();
    return copy;
}

}  // namespace

// Accepts the text only if all of it is one number, with optional space around it; otherwise the
// result has ok unset. "5." and ".5" are valid and count as floats.
ParsedNumber parseNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isNumberSpace(text[i]))
        ++i;
    const size_t begin = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        ++digits;
    bool hasPoint = false;
    if (i < text.size() && text[i] == '.') {
        hasPoint = true;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            ++digits;
    }
    // Covers empty text, a lone sign and a lone point. Past here text[begin] is known to exist.
    if (digits == 0) return {};
    const size_t mantissaEnd = i;
    size_t exponentBegin = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        // The exponent is taken only if a digit follows. In "1e" the 'e' stays unread, and the
        // check for leftover text then rejects the whole.
        if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            exponentBegin = i + 1;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9')
                ++j;
            i = j;
        }
    }
    const size_t end = i;
    while (i < text.size() && isNumberSpace(text[i]))
        ++i;
    if (i != text.size()) return {};

    // std::from_chars reads no leading '+'.
    const size_t numberBegin = text[begin] == '+' ? begin + 1 : begin;
    const std::string_view number = text.substr(numberBegin, end - numberBegin);
    ParsedNumber parsed;
    parsed.ok = true;
    // exponentBegin moves past mantissaEnd only when an exponent was read, so equal positions mean
    // there was none.
    parsed.isInteger = !hasPoint && exponentBegin == mantissaEnd;
    auto [next, error] = std::from_chars(number.data(), number.data() + number.size(), parsed.value);
    (void)next;
    // std::from_chars leaves the value untouched when it is out of range, so it is filled in here:
    // "-1e400" becomes negative infinity and "1e-400" becomes 0.
    if (error == std::errc::result_out_of_range) {
        const std::string_view mantissa = text.substr(begin, mantissaEnd - begin);
        const std::string_view exponent = text.substr(exponentBegin, end - exponentBegin);
        const double magnitude =
            overflowed(mantissa, exponent) ? std::numeric_limits<double>::infinity() : 0.0;
        parsed.value = text[begin] == '-' ? -magnitude : magnitude;
    }
    return parsed;
}

// 2.5 gives 3, -2.5 gives -3 and 1e12 gives 2147483647.
int32_t roundedInteger(double value) {
    return saturatingTruncate(roundHalfAwayFromZero(value));
}

// Floats are rounded but numeric strings are truncated: 2.7 gives 3, while "2.7" gives 2. A symbol
// gives its table number and a member its number without the cast library.
int32_t toInteger(const LingoValue& value) {
    switch (value.kind()) {
        case ValueKind::Integer:
        case ValueKind::Symbol:
            return value.rawInteger();
        case ValueKind::Float:
            return roundedInteger(value.rawFloat());
        case ValueKind::String: {
            const ParsedNumber number = parseNumber(value.stringBytes());
            return number.ok ? saturatingTruncate(number.value) : 0;
        }
        case ValueKind::Member:
            return int32_t(uint32_t(value.rawInteger()) & 0xFFFF);
        default:
            return 0;
    }
}

// Unlike toInteger, symbols and members read as 0 here.
double toFloat(const LingoValue& value) {
    switch (value.kind()) {
        case ValueKind::Float:
            return value.rawFloat();
        case ValueKind::Integer:
            return value.rawInteger();
        case ValueKind::String: {
            const ParsedNumber number = parseNumber(value.stringBytes());
            return number.ok ? number.value : 0.0;
        }
        default:
            return 0.0;
    }
}

bool isTrue(const LingoValue& value) {
    switch (value.kind()) {
        case ValueKind::Void:
            return false;
        case ValueKind::Integer:
            return value.rawInteger() != 0;
        case ValueKind::Float:
            return value.rawFloat() != 0.0;
        // A string is true only if it reads as a non-zero number, so "abc", "0.0" and the empty
        // string are false.
        case ValueKind::String: {
            const ParsedNumber number = parseNumber(value.stringBytes());
            return number.ok && number.value != 0.0;
        }
        // Symbols, lists and objects are true, even a list without items.
        default:
            return true;
    }
}

// Appends to `out` and keeps what it already holds; the maximal limit means the text is not cut
// short.
void formatValue(const LingoValue& value, std::string& out, bool literal) {
    TextFormatter{out, std::numeric_limits<size_t>::max(), {}}.write(value, literal);
}

std::string plainText(const LingoValue& value) {
    if (value.kind() == ValueKind::String) return std::string(value.stringBytes());
    std::string text;
    formatValue(value, text, false);
    return text;
}

std::string literalText(const LingoValue& value) {
    std::string text;
    formatValue(value, text, true);
    return text;
}

LingoValue valueToText(const LingoValue& value) {
    // Returns the same string block with one more reference instead of copying the bytes.
    if (value.kind() == ValueKind::String) return value;
    return LingoValue::string(plainText(value));
}

// Only the sign of the result has meaning. A number against void or a numeric string compares by
// value, so 10 is greater than "9"; two strings compare as text, so "10" comes before "9".
int compareValues(const LingoValue& a, const LingoValue& b) {
    if (a.isNumber() && b.isNumber()) return compareNumbers(toFloat(a), toFloat(b));
    if (a.isNumber() || b.isNumber()) {
        // If the other side is neither void nor a numeric string, control falls through to the
        // text comparison.
        const LingoValue& other = a.isNumber() ? b : a;
        const ParsedNumber number = numberOfString(other);
        if (number.ok || other.isVoid()) return compareNumbers(toFloat(a), toFloat(b));
    }
    std::string storageA;
    std::string storageB;
    return compareTextsIgnoringCase(comparedText(a, storageA), comparedText(b, storageB));
}

// Each call starts with an empty path, because the blocks recorded belong to one traversal only.
bool valuesEqual(const LingoValue& a, const LingoValue& b) {
    NestingPath path;
    return valuesEqualWithin(a, b, path);
}

LingoValue arithmetic(ArithmeticOp op, const LingoValue& a, const LingoValue& b) {
    // Shortcut for two integers, which need neither a nesting path nor any parsing.
    if (a.kind() == ValueKind::Integer && b.kind() == ValueKind::Integer)
        return LingoValue::integer(integerArithmetic(op, a.rawInteger(), b.rawInteger()));
    NestingPath path;
    return arithmeticWithin(op, a, b, path);
}

// Void adds no text, but the space is still written: void joined with "x" gives " x". Strings at
// the top level stay unquoted, those inside lists are quoted.
LingoValue concatText(const LingoValue& a, const LingoValue& b, bool withSpace) {
    std::string text;
    formatValue(a, text, false);
    if (withSpace) text += ' ';
    formatValue(b, text, false);
    return LingoValue::string(text);
}

// Values that are not lists come back as they are, sharing their block with the original.
LingoValue deepCopy(const LingoValue& value) {
    NestingPath path;
    return deepCopyWithin(value, path);
}

}  // namespace tovrank
