#include "shell/IniFile.h"

#include <algorithm>
#include <tuple>

#include "base/Files.h"
#include "base/Text.h"

namespace tovrank {

namespace {

constexpr std::string_view whiteSpace = " \t\n\v\f\r";
// New entry lines are formatted into a buffer of this many bytes (one is the terminator).
constexpr size_t entryLineBuffer = 1200;

enum class LineKind { blank, comment, header, entry, other };

// One line of the text: [start, end) without its line feed; `next` is the following line's offset.
struct IniLine {
    size_t start = 0;
    size_t end = 0;
    size_t next = 0;
    LineKind kind = LineKind::other;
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
        line.kind = LineKind::blank;
    } else if (text[from] == ';') {
        line.kind = LineKind::comment;
    } else if (text[from] == '[') {
        line.kind = LineKind::header;
        const size_t close = text.substr(0, to).find(']', from + 1);
        line.name = trimmed(text, from + 1, close == std::string_view::npos ? to : close);
    } else if (const size_t equals = text.substr(0, to).find('=', from); equals != std::string_view::npos) {
        line.kind = LineKind::entry;
        line.name = trimmed(text, from, equals);
        std::tie(line.valueStart, line.valueEnd) = trimmedSpan(text, equals + 1, to);
    }
    return line;
}

std::string entryLine(std::string_view key, std::string_view value) {
    std::string line;
    line.append(key).append("=").append(value).append("\r\n");
    return boundedCopy(line, entryLineBuffer - 1);
}

std::string fileText(const std::string& path) {
    const auto hostPath = resolveHostPath(path);
    if (!hostPath) return "";
    const auto bytes = readWholeFile(*hostPath);
    if (!bytes) return "";
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace

IniSearch searchIni(std::string_view text, std::string_view section, std::optional<std::string_view> key) {
    IniSearch search;
    bool open = false;
    for (size_t offset = 0; offset < text.size();) {
        const IniLine line = parseLine(text, offset);
        offset = line.next;
        if (line.kind == LineKind::header) {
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
        if (line.kind != LineKind::blank) search.insertAt = line.next;
        if (key && line.kind == LineKind::entry && equalsIgnoreCase(line.name, *key)) {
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
    std::string_view value = text.substr(search.valueStart, search.valueEnd - search.valueStart);
    const bool quoted =
        value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    if (quoted) value = value.substr(1, value.size() - 2);
    return std::string(value);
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

size_t readIniString(const std::string& path, std::string_view section, std::string_view key,
                     std::string_view fallback, char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    const std::string value = readIniText(path, section, key, fallback);
    const size_t stored = std::min(value.size(), size - 1);
    std::copy_n(value.data(), stored, buffer);
    buffer[stored] = '\0';
    return stored;
}

std::string readIniText(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view fallback) {
    return iniValue(fileText(path), section, key).value_or(std::string(fallback));
}

int32_t readIniInt(const std::string& path, std::string_view section, std::string_view key,
                   int32_t fallback) {
    const std::string value = readIniText(path, section, key);
    return value.empty() ? fallback : leadingInt(value);
}

bool writeIniString(const std::string& path, std::string_view section, std::optional<std::string_view> key,
                    std::optional<std::string_view> value) {
    std::string text = fileText(path);
    applyIniWrite(text, section, key, value);
    return writeWholeFile(hostPathForWriting(path), text.data(), text.size());
}

}  // namespace tovrank
