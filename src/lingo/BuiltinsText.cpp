// The text built-ins: lengths, characters and their codes, ranges of characters and searching. A
// value that is no string is read through its plain text form.
#include <algorithm>
#include <string>

#include "base/Text.h"
#include "lingo/BuiltinsInternal.h"
#include "lingo/ValueOps.h"

namespace tovrank {

namespace {

// The plain text of a value; a string's own bytes are used without a copy.
std::string_view textOf(const LingoValue& value, std::string& storage) {
    if (value.kind() == ValueKind::String) return value.stringBytes();
    formatValue(value, storage, false);
    return storage;
}

void builtinLength(LingoValue& result, std::span<const LingoValue> args) {
    std::string storage;
    result = LingoValue::integer(int32_t(textOf(argumentAt(args, 0), storage).size()));
}

void builtinCharToNum(LingoValue& result, std::span<const LingoValue> args) {
    std::string storage;
    const std::string_view text = textOf(argumentAt(args, 0), storage);
    result = LingoValue::integer(text.empty() ? 0 : uint8_t(text[0]));
}

void builtinNumToChar(LingoValue& result, std::span<const LingoValue> args) {
    const char byte = char(uint32_t(toInteger(argumentAt(args, 0))) & 0xFF);
    result = LingoValue::string(std::string_view(&byte, 1));
}

void builtinChars(LingoValue& result, std::span<const LingoValue> args) {
    std::string storage;
    const std::string_view text = textOf(argumentAt(args, 0), storage);
    const int64_t first = std::max<int64_t>(toInteger(argumentAt(args, 1)), 1);
    const int64_t last = std::min<int64_t>(toInteger(argumentAt(args, 2)), int64_t(text.size()));
    if (last < first) {
        result = LingoValue::string("");
        return;
    }
    result = LingoValue::string(text.substr(size_t(first - 1), size_t(last - first + 1)));
}

// The 1-based position of `part` in `text`, comparing bytes after ASCII lower-casing.
int32_t findIgnoringCase(std::string_view text, std::string_view part) {
    if (part.empty()) return text.empty() ? 0 : 1;
    for (size_t i = 0; i + part.size() <= text.size(); ++i) {
        if (equalsIgnoreCase(text.substr(i, part.size()), part)) return int32_t(i + 1);
    }
    return 0;
}

// offset(part, text); on a point or rect it is offsetRect.
void builtinOffset(LingoValue& result, std::span<const LingoValue> args) {
    const LingoValue& needle = argumentAt(args, 0);
    if (needle.kind() == ValueKind::Point || needle.kind() == ValueKind::Rect) {
        result = offsetRect(needle, argumentAt(args, 1), argumentAt(args, 2));
        return;
    }
    std::string textStorage;
    std::string partStorage;
    result = LingoValue::integer(
        findIgnoringCase(textOf(argumentAt(args, 1), textStorage), textOf(needle, partStorage)));
}

// In registration order.
constexpr NamedBuiltin kTextBuiltins[] = {
    {"length", builtinLength}, {"charToNum", builtinCharToNum}, {"numToChar", builtinNumToChar},
    {"offset", builtinOffset}, {"chars", builtinChars},
};

}  // namespace

void registerTextBuiltins() {
    registerBuiltinTable(kTextBuiltins);
}

}  // namespace tovrank
