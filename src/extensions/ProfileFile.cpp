#include "extensions/ProfileFile.h"

#include "base/Files.h"
#include "base/Text.h"

namespace tovrank {

namespace {

// A formatted entry line holds at most this many characters.
constexpr size_t maxEntryLine = 1199;

bool isIniSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isIniSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isIniSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

enum class LineClass { Blank, Header, Entry, Other };

struct ParsedLine {
    LineClass kind = LineClass::Other;
    std::string_view name;  // section name or key
    size_t valueStart = 0;  // offsets within the line
    size_t valueEnd = 0;
};

ParsedLine parseLine(std::string_view line) {
    ParsedLine parsed;
    const std::string_view content = trimmed(line);
    if (content.empty() || content.front() == ';') {
        parsed.kind = LineClass::Blank;
        return parsed;
    }
    if (content.front() == '[') {
        parsed.kind = LineClass::Header;
        const std::string_view inside = content.substr(1);
        parsed.name = trimmed(inside.substr(0, inside.find(']')));
        return parsed;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return parsed;
    parsed.kind = LineClass::Entry;
    parsed.name = trimmed(line.substr(0, equals));
    const std::string_view afterEquals = line.substr(equals + 1);
    const std::string_view value = trimmed(afterEquals);
    parsed.valueStart = value.empty() ? equals + 1 : size_t(value.data() - line.data());
    parsed.valueEnd = parsed.valueStart + value.size();
    return parsed;
}

std::string_view withoutQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

std::string textOfFile(const std::optional<std::vector<uint8_t>>& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace

ProfileSearch searchProfile(std::string_view text, std::string_view section, std::string_view key) {
    ProfileSearch search;
    bool open = false;
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        const size_t feed = text.find('\n', lineStart);
        const size_t next = feed == std::string_view::npos ? text.size() : feed + 1;
        const std::string_view line =
            text.substr(lineStart, (feed == std::string_view::npos ? text.size() : feed) - lineStart);
        const ParsedLine parsed = parseLine(line);
        if (parsed.kind == LineClass::Header) {
            if (open) break;
            if (parsed.name.size() == section.size() && equalsIgnoreCase(parsed.name, section)) {
                open = true;
                search.sectionFound = true;
                search.headerStart = int64_t(lineStart);
                search.sectionEnd = search.insertAt = int64_t(next);
            }
        } else if (open) {
            search.sectionEnd = int64_t(next);
            if (parsed.kind != LineClass::Blank) search.insertAt = int64_t(next);
            if (parsed.kind == LineClass::Entry && parsed.name.size() == key.size() &&
                equalsIgnoreCase(parsed.name, key)) {
                search.entryStart = int64_t(lineStart);
                search.entryEnd = int64_t(next);
                search.valueStart = int64_t(lineStart + parsed.valueStart);
                search.valueEnd = int64_t(lineStart + parsed.valueEnd);
                break;
            }
        }
        lineStart = next;
    }
    return search;
}

std::string profileStringFromText(std::string_view text, std::string_view section, std::string_view key,
                                  std::string_view defaultValue, size_t maxChars) {
    const ProfileSearch search = searchProfile(text, section, key);
    const std::string_view value =
        search.entryStart >= 0
            ? text.substr(size_t(search.valueStart), size_t(search.valueEnd - search.valueStart))
            : defaultValue;
    return boundedCopy(withoutQuotes(value), maxChars);
}

std::string profileTextWithEntry(std::string_view text, std::string_view section,
                                 std::optional<std::string_view> key, std::optional<std::string_view> value) {
    std::string result(text);
    if (!key) {
        const ProfileSearch search = searchProfile(text, section, "");
        if (search.sectionFound)
            result.erase(size_t(search.headerStart), size_t(search.sectionEnd - search.headerStart));
        return result;
    }
    const ProfileSearch search = searchProfile(text, section, *key);
    std::string entryLine;
    if (value) {
        entryLine = std::string(*key) + "=" + std::string(*value);
        if (entryLine.size() > maxEntryLine - 2) entryLine.resize(maxEntryLine - 2);
        entryLine += "\r\n";
    }
    if (search.entryStart >= 0) {
        result.replace(size_t(search.entryStart), size_t(search.entryEnd - search.entryStart), entryLine);
    } else if (!value) {
        // Nothing to remove.
    } else if (search.sectionFound) {
        const size_t at = size_t(search.insertAt);
        if (at > 0 && result[at - 1] != '\n') entryLine.insert(0, "\r\n");
        result.insert(at, entryLine);
    } else {
        if (!result.empty() && result.back() != '\n') result += "\r\n";
        result += "[" + std::string(section) + "]\r\n" + entryLine;
    }
    return result;
}

std::string readProfileString(const std::string& path, std::string_view section, std::string_view key,
                              std::string_view defaultValue, size_t maxChars) {
    return profileStringFromText(textOfFile(readDataFile(path)), section, key, defaultValue, maxChars);
}

int32_t readProfileInt(const std::string& path, std::string_view section, std::string_view key,
                       int32_t defaultValue) {
    const std::string value = readProfileString(path, section, key, "", 511);
    return value.empty() ? defaultValue : leadingInt(value);
}

bool writeProfileString(const std::string& sourcePath, const std::string& targetPath,
                        std::string_view section, std::optional<std::string_view> key,
                        std::optional<std::string_view> value) {
    const std::optional<std::string> existing = resolveHostPath(sourcePath);
    const std::string text = existing ? textOfFile(readWholeFile(*existing)) : std::string();
    const std::string edited = profileTextWithEntry(text, section, key, value);
    return writeWholeFile(hostPathForWriting(targetPath), edited.data(), edited.size());
}

}  // namespace tovrank
