/*
 * Builds JSON text in one growing string, with a stack of open containers that decides commas and
 * indentation. Values, keys and opening brackets all go through beforeValue first, which separates
 * them from what came before; key then sets a flag that keeps its value on the same line. Closing
 * the outermost container adds a final newline. The caller must pair begin and end calls and
 * follow each key with one value, since the order is not checked.
 */
#include "base/JsonWriter.h"

#include <cmath>
#include <cstdio>

namespace tovrank {

namespace {

// Unicode code points of Windows-1252 bytes 0x80 to 0x9F (0 where the code page has none).
constexpr uint16_t windows1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                          0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes one to three bytes, enough for code points up to 0xFFFF: 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace

std::string JsonWriter::quote(std::string_view text) {
    std::string out = "\"";
    for (char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", c);
                    out += escape;
                } else if (c >= 0x80 && c < 0xA0) {
                    uint16_t mapped = windows1252High[c - 0x80];
                    // A zero in the table marks a byte without a character; U+FFFD, the
                    // replacement character, stands in for it.
                    appendUtf8(out, mapped ? mapped : 0xFFFD);
                } else {
                    // ASCII and the bytes from 0xA0 up equal their Unicode code points, so 0xE9
                    // becomes C3 A9.
                    appendUtf8(out, c);
                }
        }
    }
    return out + "\"";
}

void JsonWriter::newline() {
    out_ += '\n';
    out_.append(levels_.size() * 2, ' ');
}

void JsonWriter::beforeValue() {
    // The comma and line break were already written in front of the key.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty()) return;
    if (!levels_.back().empty) out_ += ',';
    levels_.back().empty = false;
    newline();
}

JsonWriter& JsonWriter::beginObject() {
    beforeValue();
    out_ += '{';
    // Pushed after beforeValue, so that the container counts as an element of its parent, not of
    // itself.
    levels_.push_back({false});
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    beforeValue();
    out_ += '[';
    levels_.push_back({true});
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    bool empty = levels_.back().empty;
    levels_.pop_back();
    // The level is popped first, so the closing bracket lines up with the parent's depth; an empty
    // object stays "{}".
    if (!empty) newline();
    out_ += '}';
    if (levels_.empty()) out_ += '\n';
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) newline();
    out_ += ']';
    if (levels_.empty()) out_ += '\n';
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    beforeValue();
    out_ += quote(name);
    out_ += ": ";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    beforeValue();
    out_ += quote(text);
    return *this;
}

JsonWriter& JsonWriter::value(int64_t number) {
    beforeValue();
    out_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(uint64_t number) {
    beforeValue();
    out_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(double number) {
    beforeValue();
    // JSON has no notation for NaN or the infinities.
    if (!std::isfinite(number)) {
        out_ += "null";
        return *this;
    }
    char text[32];
    // 17 significant digits let a double be read back exactly, at the price of 0.1 appearing as
    // 0.10000000000000001.
    std::snprintf(text, sizeof text, "%.17g", number);
    out_ += text;
    return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
    beforeValue();
    out_ += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null() {
    beforeValue();
    out_ += "null";
    return *this;
}

}  // namespace tovrank
