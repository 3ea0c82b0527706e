#include "disc/CueSheet.h"

#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "platform/Platform.h"

namespace tovrank {

namespace {

constexpr size_t maxLineLength = 511;
constexpr size_t maxImageNameLength = 299;
// A real sheet is a few hundred bytes; anything beyond this is not read.
constexpr size_t maxSheetBytes = 1 << 20;

void skipBlanks(std::string_view& text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
}

void skipWhitespace(std::string_view& text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' ||
                             text.front() == '\n' || text.front() == '\v' || text.front() == '\f')) {
        text.remove_prefix(1);
    }
}

bool consumeLiteral(std::string_view& text, std::string_view literal) {
    if (!text.starts_with(literal)) return false;
    text.remove_prefix(literal.size());
    return true;
}

// A decimal number after optional whitespace and sign, like scanf's %d; huge values saturate.
std::optional<int64_t> consumeNumber(std::string_view& text) {
    skipWhitespace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    int64_t value = 0;
    while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
        if (value < (int64_t(1) << 40)) value = value * 10 + (text.front() - '0');
        text.remove_prefix(1);
    }
    return negative ? -value : value;
}

// `FILE "name"`: the name up to the closing quote, at most 299 characters.
std::optional<std::string> fileLineName(std::string_view line) {
    if (!consumeLiteral(line, "FILE")) return std::nullopt;
    skipWhitespace(line);
    if (!consumeLiteral(line, "\"")) return std::nullopt;
    size_t length = 0;
    while (length < line.size() && length < maxImageNameLength && line[length] != '"')
        ++length;
    if (length == 0) return std::nullopt;
    return std::string(line.substr(0, length));
}

struct IndexLine {
    int64_t number;
    int64_t sector;
};

// `INDEX nn mm:ss:ff` with its position as a sector number.
std::optional<IndexLine> indexLine(std::string_view line) {
    if (!consumeLiteral(line, "INDEX")) return std::nullopt;
    auto number = consumeNumber(line);
    auto minutes = number ? consumeNumber(line) : std::nullopt;
    if (!minutes || !consumeLiteral(line, ":")) return std::nullopt;
    auto seconds = consumeNumber(line);
    if (!seconds || !consumeLiteral(line, ":")) return std::nullopt;
    auto frames = consumeNumber(line);
    if (!frames) return std::nullopt;
    return IndexLine{*number, (*minutes * 60 + *seconds) * 75 + *frames};
}

int trackHeaderSize(std::string_view line) {
    if (line.find("MODE1/2352") != std::string_view::npos) return 16;
    if (line.find("MODE2/2352") != std::string_view::npos) return 24;
    return 0;
}

void readCueLine(std::string_view line, CueDataTrack& sheet, int& currentHeaderSize) {
    skipBlanks(line);
    if (auto name = fileLineName(line)) {
        sheet.imageName = *name;
    } else if (line.starts_with("TRACK")) {
        currentHeaderSize = trackHeaderSize(line);
        if (currentHeaderSize != 0) {
            sheet.headerSize = currentHeaderSize;
            sheet.trackStart = 0;
        }
    } else if (auto index = indexLine(line); index && index->number == 1 && currentHeaderSize != 0) {
        // Positions outside the sector numbers of an image are not positions at all.
        if (index->sector >= 0 && index->sector <= std::numeric_limits<uint32_t>::max()) {
            sheet.trackStart = uint32_t(index->sector);
        }
    }
}

}  // namespace

CueDataTrack parseCueSheet(std::string_view text) {
    CueDataTrack sheet;
    int currentHeaderSize = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        size_t length = end == std::string_view::npos ? text.size() : end + 1;
        if (length > maxLineLength) length = maxLineLength;
        readCueLine(text.substr(0, length), sheet, currentHeaderSize);
        text.remove_prefix(length);
    }
    return sheet;
}

std::optional<CueDataTrack> readCueSheet(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::openFile(path, "rb"), &std::fclose);
    if (!file || platform::pathIsFolder(path)) return std::nullopt;
    std::vector<char> text(maxSheetBytes);
    size_t got = std::fread(text.data(), 1, text.size(), file.get());
    return parseCueSheet(std::string_view(text.data(), got));
}

}  // namespace tovrank
