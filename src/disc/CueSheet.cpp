/*
 * Parses cue sheets into either of two results: parseCueSheet finds the image and its data track,
 * parseCueTracks lists all files and tracks. Both cut the text into lines with forEachSheetLine
 * and pass them to a line reader that remembers the current track between calls. Line order
 * therefore matters: an INDEX line belongs to the TRACK above it, and a track to the FILE above
 * it. Lines that match no known form are skipped.
 */
#include "disc/CueSheet.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "base/Files.h"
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

// Removes the literal only on a match, with letter case respected; otherwise the text stays as it
// was.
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
    // By now white space and a sign may be gone from the text, so a caller cannot retry at the old
    // position.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    int64_t value = 0;
    while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
        // Digits past the bound are consumed but no longer counted. The value stays below about
        // 1.1e13, so the callers' conversion to sectors fits in 64 bits.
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

// The sector is unchecked and can be negative or beyond 32 bits; the line readers test its range
// before storing it.
struct IndexLine {
    int64_t number;
    int64_t sector;
};

// `INDEX nn mm:ss:ff` with its position as a sector number.
std::optional<IndexLine> indexLine(std::string_view line) {
    if (!consumeLiteral(line, "INDEX")) return std::nullopt;
    auto number = consumeNumber(line);
    // Each step runs only if the one before succeeded, so a half-written position gives no index
    // at all.
    auto minutes = number ? consumeNumber(line) : std::nullopt;
    if (!minutes || !consumeLiteral(line, ":")) return std::nullopt;
    auto seconds = consumeNumber(line);
    if (!seconds || !consumeLiteral(line, ":")) return std::nullopt;
    auto frames = consumeNumber(line);
    if (!frames) return std::nullopt;
    // A second has 75 frames, one sector each: 00:02:00 is sector 150.
    return IndexLine{*number, (*minutes * 60 + *seconds) * 75 + *frames};
}

// The bytes in front of the user data in a raw 2352-byte sector: 12 of sync and 4 of header, plus
// an 8-byte subheader in mode 2. Other track types give 0, which readCueLine takes as "not a data
// track".
int trackHeaderSize(std::string_view line) {
    if (line.find("MODE1/2352") != std::string_view::npos) return 16;
    if (line.find("MODE2/2352") != std::string_view::npos) return 24;
    return 0;
}

void readCueLine(std::string_view line, CueDataTrack& sheet, int& currentHeaderSize) {
    skipBlanks(line);
    // The helpers take the line by value, so a failed attempt leaves it whole for the next one.
    if (auto name = fileLineName(line)) {
        sheet.imageName = *name;
    } else if (line.starts_with("TRACK")) {
        // An audio track sets this to 0, which makes its INDEX lines count for nothing while the
        // data track found earlier stays in the sheet. With several data tracks the last one wins.
        currentHeaderSize = trackHeaderSize(line);
        if (currentHeaderSize != 0) {
            sheet.headerSize = currentHeaderSize;
            // Without this, a data track lacking an INDEX 01 would keep the start of the one
            // before.
            sheet.trackStart = 0;
        }
    } else if (auto index = indexLine(line); index && index->number == 1 && currentHeaderSize != 0) {
        // Positions outside the sector numbers of an image are not positions at all.
        if (index->sector >= 0 && index->sector <= std::numeric_limits<uint32_t>::max()) {
            sheet.trackStart = uint32_t(index->sector);
        }
    }
}

// `FILE "name" TYPE`, or an unquoted name up to the last blank before the type.
std::optional<CueFile> trackFileLine(std::string_view line) {
    if (!line.starts_with("FILE")) return std::nullopt;
    CueFile file;
    if (auto quoted = fileLineName(line)) {
        file.name = *quoted;
    } else {
        line.remove_prefix(4);
        skipWhitespace(line);
        // The line still carries its line end, which has to go before the last blank can be the
        // one in front of the type.
        while (!line.empty() &&
               (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        // "disc one.bin BINARY" splits at its last blank, so the name may itself contain blanks.
        const size_t typeAt = line.find_last_of(" \t");
        if (typeAt == std::string_view::npos || typeAt == 0) return std::nullopt;
        file.name = std::string(line.substr(0, std::min(typeAt, maxImageNameLength)));
        // Several blanks may stand between name and type; the split removes just the last.
        while (!file.name.empty() && (file.name.back() == ' ' || file.name.back() == '\t'))
            file.name.pop_back();
        if (file.name.empty()) return std::nullopt;
    }
    // Looking only from the last space on keeps a "WAVE" inside the name from counting as the
    // type.
    const size_t typeAt = line.rfind(' ');
    const std::string_view type = typeAt == std::string_view::npos ? std::string_view() : line.substr(typeAt);
    // A search rather than a comparison, since a quoted line still has its leading space and line
    // end here.
    file.wave = type.find("WAVE") != std::string_view::npos;
    file.bigEndian = type.find("MOTOROLA") != std::string_view::npos;
    return file;
}

// `REM LEAD-OUT mm:ss:ff` as a sector number.
std::optional<int64_t> leadOutLine(std::string_view line) {
    if (!consumeLiteral(line, "REM LEAD-OUT")) return std::nullopt;
    auto minutes = consumeNumber(line);
    if (!minutes || !consumeLiteral(line, ":")) return std::nullopt;
    auto seconds = consumeNumber(line);
    if (!seconds || !consumeLiteral(line, ":")) return std::nullopt;
    auto frames = consumeNumber(line);
    if (!frames) return std::nullopt;
    return (*minutes * 60 + *seconds) * 75 + *frames;
}

// Sector numbers must fit in 32 unsigned bits.
bool isImageSector(int64_t sector) {
    return sector >= 0 && sector <= std::numeric_limits<uint32_t>::max();
}

// `current` is the index of the track the following lines belong to, or -1.
void readTrackLine(std::string_view line, CueTrackList& sheet, int& current) {
    skipBlanks(line);
    if (auto file = trackFileLine(line)) {
        sheet.files.push_back(*file);
    } else if (consumeLiteral(line, "TRACK")) {
        // Cleared before the number is checked, so that the INDEX lines of a refused track do not
        // overwrite the previous track's positions.
        current = -1;
        const auto number = consumeNumber(line);
        if (!number || *number < 1 || *number > maxCueTrackNumber) return;
        CueTrack& track = sheet.tracks.emplace_back();
        track.number = int(*number);
        // The latest FILE line applies; -1 when no file has been named yet.
        track.fileIndex = int(sheet.files.size()) - 1;
        track.audio = line.find("AUDIO") != std::string_view::npos;
        current = int(sheet.tracks.size()) - 1;
    } else if (auto index = indexLine(line); index && current >= 0 && isImageSector(index->sector)) {
        // INDEX 01 is where the track proper starts and INDEX 00 where its pregap does; higher
        // numbers are ignored.
        if (index->number == 1) sheet.tracks[size_t(current)].start = index->sector;
        if (index->number == 0) sheet.tracks[size_t(current)].pregapStart = index->sector;
    } else if (auto leadOut = leadOutLine(line); leadOut && current >= 0 && isImageSector(*leadOut)) {
        // The lead-out goes to the track above it, so each track can carry its own.
        sheet.tracks[size_t(current)].leadOut = *leadOut;
    }
}

// Calls `readLine` with each line of at most 511 characters.
template <typename LineReader>
void forEachSheetLine(std::string_view text, LineReader readLine) {
    while (!text.empty()) {
        size_t end = text.find('\n');
        // The newline stays part of the line, so even a blank line has length 1 and the loop moves
        // forward.
        size_t length = end == std::string_view::npos ? text.size() : end + 1;
        // The rest of a long line is not dropped but read as a line of its own: 600 characters
        // give 511 and then 89.
        if (length > maxLineLength) length = maxLineLength;
        readLine(text.substr(0, length));
        text.remove_prefix(length);
    }
}

}  // namespace

CueTrackList parseCueTracks(std::string_view text) {
    CueTrackList sheet;
    // Lives outside the lambda because it must carry over from line to line.
    int current = -1;
    forEachSheetLine(text, [&](std::string_view line) { readTrackLine(line, sheet, current); });
    return sheet;
}

CueDataTrack parseCueSheet(std::string_view text) {
    CueDataTrack sheet;
    int currentHeaderSize = 0;
    forEachSheetLine(text, [&](std::string_view line) { readCueLine(line, sheet, currentHeaderSize); });
    return sheet;
}

std::optional<std::string> readCueText(const std::string& path) {
    const FileHandle file = openFileHandle(path, "rb");
    // Some systems let a folder be opened for reading, so a handle alone does not prove a file.
    if (!file || platform::pathIsFolder(path)) return std::nullopt;
    std::string text(maxSheetBytes, '\0');
    // Shrinks the buffer to what was read. A longer sheet is cut at 1 MiB, and a read error looks
    // like a shorter file.
    text.resize(std::fread(text.data(), 1, text.size(), file.get()));
    return text;
}

std::optional<CueDataTrack> readCueSheet(const std::string& path) {
    auto text = readCueText(path);
    // Nothing means the file could not be opened; a readable file without a data track still gives
    // a CueDataTrack with its defaults.
    if (!text) return std::nullopt;
    return parseCueSheet(*text);
}

}  // namespace tovrank
