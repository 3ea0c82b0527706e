// Locating chunks in a text and rebuilding texts around them.
#include "lingo/Chunks.h"

#include <algorithm>
#include <array>
#include <string>

#include "lingo/ValueOps.h"

namespace tovrank {

namespace {

// Putting into line or item n of a shorter text pads it with separators; a wild n beyond this many
// separators is not padded (the text goes at the end instead of exhausting memory).
constexpr int64_t kMaxChunkPadding = 1 << 20;

// Levels from the outside in.
constexpr std::array<ChunkType, 4> kLevelOrder = {ChunkType::Line, ChunkType::Item, ChunkType::Word,
                                                  ChunkType::Char};

bool isWordSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Each character is a break of its own, so "\r\n" separates two lines with an empty one between
// them.
bool isLineBreak(char c) {
    return c == '\r' || c == '\n';
}

bool isSeparator(char c, ChunkType type) {
    return type == ChunkType::Line ? isLineBreak(c) : c == chunkSettings().itemDelimiter;
}

size_t countSeparators(std::string_view text, ChunkType type) {
    return size_t(std::count_if(text.begin(), text.end(), [type](char c) { return isSeparator(c, type); }));
}

// Turns 1-based inclusive positions into a 0-based range with an exclusive end: chars 2 to 3 of
// "hello" are {1, 3}. The 64-bit arithmetic keeps first - 1 from overflowing, and clamping the end
// to no less than start keeps the length from going negative.
ChunkRange charRange(std::string_view text, int32_t first, int32_t last) {
    const int64_t length = int64_t(text.size());
    const int64_t start = std::clamp<int64_t>(int64_t(first) - 1, 0, length);
    const int64_t end = std::clamp<int64_t>(last, start, length);
    return {size_t(start), size_t(end)};
}

// Each pass skips white space, then walks over one word. A first below 1 or past the last word is
// never matched and gives an empty range at the end of the text.
ChunkRange wordRange(std::string_view text, int32_t first, int32_t last) {
    const size_t length = text.size();
    size_t start = length;
    bool firstFound = false;
    int64_t number = 0;
    size_t i = 0;
    while (true) {
        while (i < length && isWordSpace(text[i]))
            ++i;
        if (i == length) break;
        ++number;
        const size_t wordStart = i;
        while (i < length && !isWordSpace(text[i]))
            ++i;
        if (number == first) {
            start = wordStart;
            firstFound = true;
        }
        // Tested after start is set, so a one-word range returns in the same pass. When last
        // exceeds the word count, the range runs to the end of the text, trailing white space
        // included.
        if (number == last && firstFound) return {start, i};
    }
    return firstFound ? ChunkRange{start, length} : ChunkRange{length, length};
}

// Items and lines: chunk n ends at the n-th separator.
ChunkRange separatedRange(std::string_view text, ChunkType type, int32_t first, int32_t last) {
    const size_t length = text.size();
    if (first < 1) return {length, length};
    // Chunk 1 has no separator before it, so it counts as found before the scan.
    bool firstFound = first == 1;
    size_t start = 0;
    int64_t chunk = 1;
    for (size_t i = 0; i < length; ++i) {
        if (!isSeparator(text[i], type)) continue;
        // Must come before the increment, because this separator still closes the current chunk.
        // For item 2 of "a,b,c" the comma at 1 sets start to 2 and the comma at 3 returns {2, 3}.
        if (chunk == last && firstFound) return {start, i};
        ++chunk;
        if (chunk == first) {
            start = i + 1;
            firstFound = true;
        }
    }
    return firstFound ? ChunkRange{start, length} : ChunkRange{length, length};
}

// Deleting a word, item or line also removes the white space or separator that joins it to its
// neighbours inside the enclosing range.
void widenForDelete(std::string_view text, ChunkType type, ChunkRange enclosing, ChunkRange& chunk) {
    if (type == ChunkType::Word) {
        // The white space after the word goes first, and that before it only if none follows: "one
        // two three" without word 2 is "one three", without word 3 "one two". The enclosing bounds
        // protect the line break or delimiter around the word.
        if (chunk.end < enclosing.end && isWordSpace(text[chunk.end])) {
            while (chunk.end < enclosing.end && isWordSpace(text[chunk.end]))
                ++chunk.end;
        } else {
            while (chunk.start > enclosing.start && isWordSpace(text[chunk.start - 1]))
                --chunk.start;
        }
        return;
    }
    // Only one separator goes, so empty neighbours survive: "a,b,,c" without item 2 is "a,,c".
    if (chunk.end < enclosing.end && isSeparator(text[chunk.end], type)) {
        ++chunk.end;
    } else if (chunk.start > enclosing.start && isSeparator(text[chunk.start - 1], type)) {
        --chunk.start;
    }
}

}  // namespace

const ChunkLevel& ChunkSpec::level(ChunkType type) const {
    switch (type) {
        case ChunkType::Word:
            return words;
        case ChunkType::Item:
            return items;
        case ChunkType::Line:
            return lines;
        default:
            return chars;
    }
}

ChunkLevel& ChunkSpec::level(ChunkType type) {
    // Casting const away is allowed here because this overload runs only on a non-const object.
    return const_cast<ChunkLevel&>(static_cast<const ChunkSpec&>(*this).level(type));
}

ChunkSpec ChunkSpec::single(ChunkType type, int32_t first, int32_t last) {
    ChunkSpec spec;
    spec.level(type) = {first, last};
    return spec;
}

// The caller must supply eight values: first and last for chars, words, items and lines, in that
// order.
ChunkSpec chunkSpecFromValues(const LingoValue* values) {
    ChunkSpec spec;
    ChunkLevel* levels[] = {&spec.chars, &spec.words, &spec.items, &spec.lines};
    for (size_t i = 0; i < 4; ++i)
        *levels[i] = {toInteger(values[2 * i]), toInteger(values[2 * i + 1])};
    return spec;
}

ChunkRange chunkRange(std::string_view text, ChunkType type, int32_t first, int32_t last) {
    // A last below first selects a single chunk: 3 to 0 is read as 3 to 3.
    last = std::max(last, first);
    switch (type) {
        case ChunkType::Char:
            return charRange(text, first, last);
        case ChunkType::Word:
            return wordRange(text, first, last);
        case ChunkType::Item:
        case ChunkType::Line:
            return separatedRange(text, type, first, last);
    }
    return {text.size(), text.size()};
}

LingoValue getChunk(std::string_view text, const ChunkSpec& spec) {
    ChunkRange range{0, text.size()};
    for (ChunkType type : kLevelOrder) {
        const ChunkLevel& level = spec.level(type);
        if (!level.used()) continue;
        const ChunkRange inner =
            chunkRange(text.substr(range.start, range.length()), type, level.first, level.last);
        range = {range.start + inner.start, range.start + inner.end};
    }
    return LingoValue::string(text.substr(range.start, range.length()));
}

LingoValue replaceChunk(std::string_view oldText, const ChunkSpec& spec, std::string_view newText,
                        ChunkMode mode) {
    // A copy is needed because padding inserts into it; views of it are taken afresh after each
    // insertion, which may move the buffer.
    std::string text(oldText);
    ChunkRange chunk{0, text.size()};
    ChunkRange enclosing = chunk;
    ChunkType innermost = ChunkType::Char;
    bool anyLevel = false;
    for (ChunkType type : kLevelOrder) {
        const ChunkLevel& level = spec.level(type);
        if (!level.used()) continue;
        // Keeps the range around the innermost used level, which widenForDelete needs as its
        // limit.
        enclosing = chunk;
        if ((type == ChunkType::Line || type == ChunkType::Item) && mode != ChunkMode::Delete) {
            const std::string_view inside =
                std::string_view(text).substr(enclosing.start, enclosing.length());
            const int64_t existing = 1 + int64_t(countSeparators(inside, type));
            // Item 5 of "a,b" finds 2 existing items, so 3 delimiters are added and the new text
            // lands after "a,b,,,". They go at the end of the enclosing range, so inside a line
            // they stay ahead of its break.
            const int64_t missing = int64_t(level.first) - existing;
            if (missing > 0 && missing <= kMaxChunkPadding) {
                const char separator = type == ChunkType::Line ? '\r' : chunkSettings().itemDelimiter;
                text.insert(enclosing.end, size_t(missing), separator);
                enclosing.end += size_t(missing);
            }
        }
        const ChunkRange inner =
            chunkRange(std::string_view(text).substr(enclosing.start, enclosing.length()), type, level.first,
                       level.last);
        chunk = {enclosing.start + inner.start, enclosing.start + inner.end};
        innermost = type;
        anyLevel = true;
    }
    // A chunk that does not exist is an empty range at the end; without the length test, deleting
    // it could take a neighbouring separator.
    if (mode == ChunkMode::Delete && anyLevel && innermost != ChunkType::Char && chunk.length() > 0)
        widenForDelete(text, innermost, enclosing, chunk);

    const std::string_view whole(text);
    std::string result;
    result.reserve(text.size() + newText.size());
    switch (mode) {
        case ChunkMode::Into:
        // Delete also writes newText, so it purely removes only when newText is empty.
        case ChunkMode::Delete:
            result.append(whole.substr(0, chunk.start)).append(newText).append(whole.substr(chunk.end));
            break;
        case ChunkMode::After:
            result.append(whole.substr(0, chunk.end)).append(newText).append(whole.substr(chunk.end));
            break;
        default:
            result.append(whole.substr(0, chunk.start)).append(newText).append(whole.substr(chunk.start));
            break;
    }
    return LingoValue::string(result);
}

int32_t countChunks(std::string_view text, int32_t type) {
    switch (ChunkType(type)) {
        case ChunkType::Char:
            return int32_t(text.size());
        case ChunkType::Word: {
            int32_t words = 0;
            for (size_t i = 0; i < text.size(); ++i) {
                // A word is counted at its first character, so runs of white space and blanks at
                // either end add nothing.
                if (!isWordSpace(text[i]) && (i == 0 || isWordSpace(text[i - 1]))) ++words;
            }
            return words;
        }
        case ChunkType::Item:
            return text.empty() ? 0 : 1 + int32_t(countSeparators(text, ChunkType::Item));
        case ChunkType::Line:
            if (text.empty()) return 0;
            // A final break opens no further line: "a\r" has 1 line, whereas "a," has 2 items. The
            // check for empty text above also keeps back() from being called on it.
            return 1 + int32_t(countSeparators(text, ChunkType::Line)) - (isLineBreak(text.back()) ? 1 : 0);
    }
    return 0;
}

LingoValue lastChunk(const LingoValue& value, int32_t type) {
    const std::string text = plainText(value);
    const int32_t count = countChunks(text, type);
    // The type is checked before getChunk, since level() would treat an unknown one as chars.
    if (type < 1 || type > 4 || count <= 0) return LingoValue::string("");
    return getChunk(text, ChunkSpec::single(ChunkType(type), count));
}

ChunkSettings& chunkSettings() {
    // One shared instance, created on the first call; a changed delimiter affects every later item
    // count and lookup.
    static ChunkSettings settings;
    return settings;
}

void setItemDelimiter(std::string_view text) {
    // Only the first byte is used, and empty text restores the comma.
    chunkSettings().itemDelimiter = text.empty() ? ',' : text[0];
}

}  // namespace tovrank
