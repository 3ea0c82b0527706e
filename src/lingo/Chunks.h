// Chunk expressions: the characters, words, items and lines of a text, singly or as ranges, nested
// (a word of a line of an item ...). Texts are byte strings; every position is a byte offset.
//
// Use from the interpreter. A chunk instruction carries eight chunk numbers on the value stack
// (the last line on top). Pop them into an array in push order and convert them once:
//
//     LingoValue numbers[8];                     // numbers[0] = first char ... numbers[7] = last line
//     ChunkSpec spec = chunkSpecFromValues(numbers);
//     LingoValue part = getChunk(plainText(source), spec);                          // read
//     LingoValue text = replaceChunk(plainText(old), spec, plainText(value),
//                                    ChunkMode(operand >> 4));                      // put
//     LingoValue text = replaceChunk(plainText(old), spec, "", ChunkMode::Delete);   // delete
//
// The property layer uses countChunks (the number of words of a text) and lastChunk (the last line).
// Words are separated by runs of TAB, LF, CR and space; items by the item delimiter (',' until the
// movie property itemDelimiter changes it); lines by CR or LF, each such byte separating two lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lingo/Value.h"

namespace tovrank {

enum class ChunkType : int32_t { Char = 1, Word = 2, Item = 3, Line = 4 };

// How replaceChunk puts the new text; any value other than Into, After and Delete means Before.
enum class ChunkMode : int32_t { Into = 1, After = 2, Before = 3, Delete = 4 };

// One level of a chunk expression, counted from 1. A first of 0 leaves the level unused; a last of 0
// (or any last below the first) means the first.
struct ChunkLevel {
    int32_t first = 0;
    int32_t last = 0;

    bool used() const { return first != 0; }
};

// The eight chunk numbers in the order the bytecode pushes them. Levels apply from the outside in:
// lines, then items, words and characters.
struct ChunkSpec {
    ChunkLevel chars;
    ChunkLevel words;
    ChunkLevel items;
    ChunkLevel lines;

    const ChunkLevel& level(ChunkType type) const;
    ChunkLevel& level(ChunkType type);
    // Chunk numbers for one level only.
    static ChunkSpec single(ChunkType type, int32_t first, int32_t last = 0);
};

// Reads the eight values (push order: first char, last char, first word, ... last line) with
// toInteger. The values stay the caller's.
ChunkSpec chunkSpecFromValues(const LingoValue* values);

// Byte offsets start … end (end excluded) of a chunk within `text`.
struct ChunkRange {
    size_t start = 0;
    size_t end = 0;

    size_t length() const { return end - start; }
};

// Locates chunks first … last of one type; a chunk beyond the text gives an empty range at the end.
ChunkRange chunkRange(std::string_view text, ChunkType type, int32_t first, int32_t last);

// The bytes of the chunk as a new string value.
LingoValue getChunk(std::string_view text, const ChunkSpec& spec);

// The text with the chunk replaced (Into), followed (After) or preceded (Before) by `newText`, or
// removed with one adjoining separator (Delete). Putting into a line or item beyond the last first
// adds the missing separators. Returns a new string value.
LingoValue replaceChunk(std::string_view text, const ChunkSpec& spec, std::string_view newText,
                        ChunkMode mode);

// Number of chunks of a type (1 chars, 2 words, 3 items, 4 lines); 0 for other types. A line break
// at the very end does not start another line.
int32_t countChunks(std::string_view text, int32_t type);

// The last chunk of a type in the value's plain text; the empty string for types other than 1 … 4 or
// a text without such chunks.
LingoValue lastChunk(const LingoValue& value, int32_t type);

// The item delimiter is process-wide, ',' at start-up.
struct ChunkSettings {
    char itemDelimiter = ',';
};
ChunkSettings& chunkSettings();
// Writing the movie property itemDelimiter: the first byte of the text, ',' for an empty text.
void setItemDelimiter(std::string_view text);

}  // namespace tovrank
