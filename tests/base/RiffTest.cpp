/*
 * Builds RIFF chunks byte by byte and walks them. The declared size is passed apart from the data,
 * so a chunk can claim more than it holds. A walk looks at the current chunk with chunk() and then
 * moves on with next() or, for a list, enterList(), until chunk() returns nothing.
 */
#include "base/Riff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrank {
namespace {

// A chunk: its code, its declared size (little-endian) and the bytes that follow the header.
std::vector<uint8_t> riffChunk(const char (&code)[5], uint32_t declaredSize, std::vector<uint8_t> data) {
    // Only the four letters are copied; the array's fifth element is the closing zero.
    std::vector<uint8_t> bytes(code, code + 4);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(uint8_t(declaredSize >> shift));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// The codes of the walk, entering every LIST; a chunk cut at the end is marked with '~'.
std::string walkedCodes(const std::vector<uint8_t>& bytes, size_t begin, size_t end) {
    std::string codes;
    RiffWalker walk(bytes, begin, end);
    // Looking at a chunk does not move the walk, so each turn has to end in enterList() or next().
    while (const std::optional<RiffChunk> chunk = walk.chunk()) {
        // The code keeps its own padding, so "odd " followed by the separator gives two spaces in
        // the expected text.
        codes += fourCCText(chunk->id) + (chunk->complete() ? " " : "~ ");
        if (chunk->id == fourCC("LIST")) {
            walk.enterList();
        } else {
            walk.next();
        }
    }
    return codes;
}

TEST(Riff, WalksChunksInOrder) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t end;
        std::string codes;
    };
    const std::vector<uint8_t> odd = riffChunk("odd ", 3, {1, 2, 3, 0});
    const std::vector<uint8_t> even = riffChunk("even", 2, {1, 2});
    // An end of 100 lies past the bytes, so there the data itself ends the walk. The LIST size of
    // 14 covers its 4-byte type and the first 10-byte chunk; the second chunk follows the list.
    // Two such chunks with an end of 10 give one code, because the second header starts at 10;
    // with an end of 8 the first still counts as complete though its data lies beyond.
    const Case cases[] = {
        {"an odd size is followed by a pad byte", joined({odd, even}), 100, "odd  even "},
        {"a chunk past the end is cut and ends the walk", joined({riffChunk("long", 50, {1, 2}), even}), 100,
         "long~ "},
        {"a missing pad byte ends the walk", riffChunk("odd ", 3, {1, 2, 3}), 100, "odd  "},
        {"a header cut by the end is no chunk", joined({even, {'x', 'y', 'z'}}), 100, "even "},
        {"lists are entered and the walk goes on after them",
         joined({riffChunk("LIST", 14, {'h', 'd', 'r', 'l'}), even, even}), 100, "LIST even even "},
        {"a header must lie before the walk's end", joined({even, even}), 10, "even "},
        {"data may run past the walk's end", joined({even, even}), 8, "even "},
        {"nothing to walk", {}, 100, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(walkedCodes(c.bytes, 0, c.end), c.codes);
    }
}

TEST(Riff, ChunkDataAndListType) {
    const std::vector<uint8_t> bytes =
        joined({riffChunk("LIST", 6, {'m', 'o', 'v', 'i', 7, 8}), riffChunk("LIST", 2, {'a', 'b'})});
    RiffWalker walk(bytes, 0);
    std::optional<RiffChunk> list = walk.chunk();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->dataOffset, 8u);
    // The list's data includes its 4-byte type, so 6 bytes leave 2 for the content.
    EXPECT_EQ(list->data.size(), 6u);
    EXPECT_EQ(list->listType(), fourCC("movi"));
    // next() steps over the whole list, its content included, to the second one.
    walk.next();
    list = walk.chunk();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->listType(), 0u);  // too short for a type
}

TEST(Riff, FormAndHeaderChecks) {
    const std::vector<uint8_t> wave = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
    EXPECT_TRUE(isRiffForm(wave, fourCC("WAVE")));
    EXPECT_FALSE(isRiffForm(wave, fourCC("AVI ")));
    // Eleven bytes cut off the last letter of the form type.
    EXPECT_FALSE(isRiffForm(std::span(wave).first(11), fourCC("WAVE")));

    // Four different bytes show the byte order, and the header is read although none of the
    // declared data follows.
    const std::optional<RiffChunkHeader> header = readRiffChunkHeader(riffChunk("data", 0x01020304, {}));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->id, fourCC("data"));
    EXPECT_EQ(header->size, 0x01020304u);
    EXPECT_FALSE(readRiffChunkHeader(std::span(wave).first(7)));
}

}  // namespace
}  // namespace tovrank
