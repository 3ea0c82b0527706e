#include "base/IniText.h"

#include <tuple>

#include "base/Text.h"

namespace tovrank {

namespace {

constexpr std::string_view whiteSpace = " \t\n\v\f\r";
// A new entry line holds at most this many characters before its "\r\n" (the length of the
// fixed buffer the game's system library formats it into, less the terminator).
constexpr size_t maxEntryLine = 1199;

enum class LineKind { Blank, Comment, Header, Entry, Other };

// One line of the text: [start, end) without its line feed; `next` is the following line's offset.
struct IniLine {
    size_t start = 0;
    size_t end = 0;
    size_t next = 0;
    LineKind kind = LineKind::Other;
    std::string_view name;  // section name or entry key, trimmed
    size_t valueStart = 0;
    size_t valueEnd = 0;
};

// [start, end) of `text` without white space at either end, as absolute offsets.
std::pair<size_t, size_t> trimmedSpan(std::string_view text, size_t start, size_t end) {
    while (start < end && whiteSpace.find(text[start]) != std::string_view::npos)
        ++start;
    while (end > start && whiteSpace.find(text[end - 1]) != std::string_view::npos)
        --end;
    return {start, end};
}

std::string_view trimmed(std::string_view text, size_t start, size_t end) {
    auto [from, to] = trimmedSpan(text, start, end);
    return text.substr(from, to - from);
}

IniLine parseLine(std::string_view text, size_t start) {
    IniLine line;
    line.start = start;
    const size_t feed = text.find('\n', start);
    line.end = feed == std::string_view::npos ? text.size() : feed;
    line.next = feed == std::string_view::npos ? text.size() : feed + 1;

    auto [from, to] = trimmedSpan(text, line.start, line.end);
    if (from == to) {
        line.kind = LineKind::Blank;
    } else if (text[from] == ';') {
        line.kind = LineKind::Comment;
    } else if (text[from] == '[') {
        line.kind = LineKind::Header;
        const size_t close = text.substr(0, to).find(']', from + 1);
        line.name = trimmed(text, from + 1, close == std::string_view::npos ? to : close);
    } else if (const size_t equals = text.substr(0, to).find('=', from); equals != std::string_view::npos) {
        line.kind = LineKind::Entry;
        line.name = trimmed(text, from, equals);
        std::tie(line.valueStart, line.valueEnd) = trimmedSpan(text, equals + 1, to);
    }
    return line;
}

// "key=value" cut to its longest length, always with its line ending: a cut line that lost it would
// swallow the line after it.
std::string entryLine(std::string_view key, std::string_view value) {
    std::string line;
    line.append(key).append("=").append(value);
    return boundedCopy(line, maxEntryLine) + "\r\n";
}

// One pair of enclosing quotes, single or double, removed.
std::string_view withoutQuotes(std::string_view value) {
    const bool quoted =
        value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    return quoted ? value.substr(1, value.size() - 2) : value;
}

}  // namespace

IniSearch searchIni(std::string_view text, std::string_view section, std::optional<std::string_view> key) {
    IniSearch search;
    bool open = false;
    for (size_t offset = 0; offset < text.size();) {
        const IniLine line = parseLine(text, offset);
        offset = line.next;
        if (line.kind == LineKind::Header) {
            if (open) break;
            if (equalsIgnoreCase(line.name, section)) {
                open = search.sectionFound = true;
                search.sectionStart = line.start;
                search.sectionEnd = search.insertAt = line.next;
            }
            continue;
        }
        if (!open) continue;
        search.sectionEnd = line.next;
        if (line.kind != LineKind::Entry) continue;
        // New keys go after the last entry, so that blank lines and comments that lead into the
        // next section stay in front of it.
        search.insertAt = line.next;
        if (key && equalsIgnoreCase(line.name, *key)) {
            search.entryStart = std::ptrdiff_t(line.start);
            search.entryEnd = std::ptrdiff_t(line.next);
            search.valueStart = line.valueStart;
            search.valueEnd = line.valueEnd;
            break;
        }
    }
    return search;
}

std::optional<std::string> iniValue(std::string_view text, std::string_view section, std::string_view key) {
    const IniSearch search = searchIni(text, section, key);
    if (search.entryStart < 0) return std::nullopt;
    return std::string(withoutQuotes(text.substr(search.valueStart, search.valueEnd - search.valueStart)));
}

std::string iniString(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view fallback) {
    return iniValue(text, section, key).value_or(std::string(withoutQuotes(fallback)));
}

int32_t iniInt(std::string_view text, std::string_view section, std::string_view key, int32_t fallback) {
    const std::string value = iniValue(text, section, key).value_or("");
    return value.empty() ? fallback : leadingInt(value);
}

void applyIniWrite(std::string& text, std::string_view section, std::optional<std::string_view> key,
                   std::optional<std::string_view> value) {
    const IniSearch search = searchIni(text, section, key);
    if (!key) {
        if (search.sectionFound) text.erase(search.sectionStart, search.sectionEnd - search.sectionStart);
        return;
    }
    const std::string line = value ? entryLine(*key, *value) : "";
    if (search.entryStart >= 0) {
        text.replace(size_t(search.entryStart), size_t(search.entryEnd - search.entryStart), line);
        return;
    }
    if (!value) return;
    if (search.sectionFound) {
        const bool lineEnded = search.insertAt > 0 && text[search.insertAt - 1] == '\n';
        text.insert(search.insertAt, lineEnded ? line : "\r\n" + line);
        return;
    }
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    text.append("[").append(section).append("]\r\n").append(line);
}

}  // namespace tovrank
