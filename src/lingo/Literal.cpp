/*
 * Turns text into Lingo values with a recursive-descent reader, and runs one-line commands built
 * from such values. The functions share a text view and a cursor passed by reference: readValue
 * picks a reader by the first byte, and that reader moves the cursor past what it took. When a
 * byte starts no value the cursor stays on it, and readList relies on that to notice the byte and
 * drop it. runCommandText reads a name, then its arguments through parseLiteral, and hands both to
 * callByName.
 */
#include "lingo/Literal.h"

#include <cmath>
#include <vector>

#include "base/Text.h"
#include "lingo/KnownSymbol.h"
#include "lingo/Objects.h"
#include "lingo/Runtime.h"
#include "lingo/Symbols.h"
#include "lingo/ValueOps.h"

namespace tovrank {

namespace {

KnownSymbol voidSymbol("void");
KnownSymbol trueSymbol("true");
KnownSymbol falseSymbol("false");
KnownSymbol emptySymbol("empty");
KnownSymbol goSymbol("go");

// Lists nested deeper than this are not read: a hostile text must not exhaust the native stack.
constexpr int maxListNesting = 100;
constexpr int maxCommandArguments = 8;

bool isWhiteSpace(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isWordByte(char c) {
    return isLetter(c) || isDigit(c) || c == '_';
}

void skipWhiteSpace(std::string_view text, size_t& cursor) {
    while (cursor < text.size() && isWhiteSpace(text[cursor]))
        ++cursor;
}

// Gives an empty view, with the cursor unmoved, when no word byte stands there.
std::string_view readWord(std::string_view text, size_t& cursor) {
    const size_t start = cursor;
    while (cursor < text.size() && isWordByte(text[cursor]))
        ++cursor;
    return text.substr(start, cursor - start);
}

size_t skipDigits(std::string_view text, size_t at) {
    while (at < text.size() && isDigit(text[at]))
        ++at;
    return at;
}

// Length of the longest decimal number at `start` (sign, digits, point, exponent); 0 when none.
size_t numberLength(std::string_view text, size_t start) {
    size_t at = start;
    if (at < text.size() && text[at] == '-') ++at;
    const size_t integerEnd = skipDigits(text, at);
    size_t digits = integerEnd - at;
    at = integerEnd;
    // The point may lack digits on one side: "5." and ".5" are numbers. With no digit on either
    // side, as in "-" or "-.", the length is 0.
    if (at < text.size() && text[at] == '.') {
        const size_t fractionEnd = skipDigits(text, at + 1);
        digits += fractionEnd - at - 1;
        at = fractionEnd;
    }
    if (digits == 0) return 0;
    // The exponent is taken only when a digit follows it: "2em" has length 1, and "em" stays
    // unread.
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        if (exponent < text.size() && isDigit(text[exponent])) at = skipDigits(text, exponent);
    }
    return at - start;
}

// Clamps before the cast, because converting a double outside the int32_t range is undefined in
// C++. 3000000000 becomes 2147483647.
int32_t truncatedInteger(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return int32_t(value);
}

LingoValue readNumber(std::string_view text, size_t& cursor) {
    const size_t length = numberLength(text, cursor);
    if (length == 0) return LingoValue();
    const std::string_view number = text.substr(cursor, length);
    cursor += length;
    const double value = parseNumber(number).value;
    // The spelling decides the kind, not the value: 1e3 gives a float, 1000 an integer.
    if (number.find_first_of(".eE") != std::string_view::npos) return LingoValue::fromFloat(value);
    return LingoValue::integer(truncatedInteger(value));
}

// No escape character is known, so the next quote ends the string. Without a closing quote the
// string takes the rest of the text.
LingoValue readString(std::string_view text, size_t& cursor) {
    const size_t start = ++cursor;
    const size_t close = text.find('"', start);
    if (close == std::string_view::npos) {
        cursor = text.size();
        return LingoValue::string(text.substr(start));
    }
    cursor = close + 1;
    return LingoValue::string(text.substr(start, close - start));
}

LingoValue readWordValue(std::string_view text, size_t& cursor) {
    const int32_t word = intern(readWord(text, cursor));
    // The four fixed words are tested before the globals, so a global with one of these names
    // cannot be read here.
    if (word == voidSymbol()) return LingoValue();
    if (word == trueSymbol()) return LingoValue::integer(1);
    if (word == falseSymbol()) return LingoValue::integer(0);
    if (word == emptySymbol()) return LingoValue::string("");
    return findOrCreateGlobal(word);
}

LingoValue readValue(std::string_view text, size_t& cursor, int nesting);

// After an element: white space, at most one comma, white space.
void skipSeparator(std::string_view text, size_t& cursor) {
    skipWhiteSpace(text, cursor);
    if (cursor < text.size() && text[cursor] == ',') ++cursor;
    skipWhiteSpace(text, cursor);
}

LingoValue readList(std::string_view text, size_t& cursor, int nesting) {
    ++cursor;  // '['
    skipWhiteSpace(text, cursor);
    bool isPropertyList = false;
    if (cursor < text.size() && text[cursor] == ':') {
        isPropertyList = true;
        ++cursor;
        skipWhiteSpace(text, cursor);
    }
    std::vector<LingoValue> items;
    while (cursor < text.size()) {
        if (text[cursor] == ']') {
            ++cursor;
            break;
        }
        // White space is already skipped at this point, so an unmoved cursor means that the byte
        // started no value. In [1,,2] the second comma is dropped this way and the list has two
        // items.
        const size_t elementStart = cursor;
        LingoValue value = readValue(text, cursor, nesting + 1);
        if (cursor == elementStart) {
            // A byte that starts no value is dropped, so the same byte is never read twice.
            ++cursor;
            skipSeparator(text, cursor);
            continue;
        }
        skipWhiteSpace(text, cursor);
        if (cursor < text.size() && text[cursor] == ':') {
            isPropertyList = true;
            ++cursor;
            items.push_back(std::move(value));
            // A key with nothing readable after its colon gets void: [#a:] yields #a and void.
            items.push_back(readValue(text, cursor, nesting + 1));
        } else {
            items.push_back(std::move(value));
        }
        skipSeparator(text, cursor);
    }
    // The kind is known only once a colon has or has not been seen, so the items are gathered
    // first. Keys and values are appended alternately: [#a: 1, #b: 2] appends #a, 1, #b, 2.
    LingoValue list =
        LingoValue::newList(isPropertyList ? ValueKind::PropList : ValueKind::List, items.size());
    for (LingoValue& item : items)
        list.append(std::move(item));
    return list;
}

LingoValue readValue(std::string_view text, size_t& cursor, int nesting) {
    skipWhiteSpace(text, cursor);
    if (cursor >= text.size()) return LingoValue();
    const char c = text[cursor];
    if (c == '"') return readString(text, cursor);
    if (c == '#') {
        ++cursor;
        return LingoValue::symbol(intern(readWord(text, cursor)));
    }
    // At the limit the cursor stays on the bracket; the enclosing readList then drops it and reads
    // what follows as its own items.
    if (c == '[') return nesting < maxListNesting ? readList(text, cursor, nesting) : LingoValue();
    if (c == '-' || c == '.' || isDigit(c)) return readNumber(text, cursor);
    if (isLetter(c)) return readWordValue(text, cursor);
    return LingoValue();
}

// Skips `word` followed by one space and the white space after it, when it is there.
void skipKeyword(std::string_view text, size_t& cursor, std::string_view word) {
    // The space is part of `word`, so "go tomorrow" keeps its target whole.
    if (text.size() - cursor >= word.size() && equalsIgnoreCase(text.substr(cursor, word.size()), word)) {
        cursor += word.size();
        skipWhiteSpace(text, cursor);
    }
}

}  // namespace

LingoValue parseLiteral(std::string_view text, size_t& cursor) {
    // Without this a cursor beyond the text would be handed back still out of range.
    if (cursor > text.size()) cursor = text.size();
    return readValue(text, cursor, 0);
}

void runCommandText(std::string_view text) {
    size_t cursor = 0;
    skipWhiteSpace(text, cursor);
    if (cursor >= text.size()) return;
    const int32_t name = intern(readWord(text, cursor));
    skipWhiteSpace(text, cursor);

    // A target is passed even when none was written: a bare "go" calls with one void argument.
    if (name == goSymbol()) {
        skipKeyword(text, cursor, "to ");
        skipKeyword(text, cursor, "frame ");
        LingoValue target = parseLiteral(text, cursor);
        callByName(name, &target, 1);
        return;
    }

    if (cursor < text.size() && text[cursor] == '(') {
        ++cursor;
        skipWhiteSpace(text, cursor);
    }
    std::vector<LingoValue> arguments;
    // Keeps `name()` and a bare `name` at zero arguments; parseLiteral would otherwise add a void
    // one.
    if (cursor < text.size() && text[cursor] != ')') {
        while (int(arguments.size()) < maxCommandArguments) {
            // Unlike in a list, an empty place counts here: `name(1,,2)` passes 1, void and 2.
            // Text after the eighth argument is not read.
            arguments.push_back(parseLiteral(text, cursor));
            skipWhiteSpace(text, cursor);
            if (cursor >= text.size() || text[cursor] != ',') break;
            ++cursor;
            skipWhiteSpace(text, cursor);
        }
    }
    callByName(name, arguments.data(), int(arguments.size()));
}

}  // namespace tovrank
