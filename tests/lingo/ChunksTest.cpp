/*
 * Checks the functions that read, count and edit the characters, words, items and lines of a text.
 * Most tests walk a table of cases, where a failed EXPECT reports its row and lets the remaining
 * rows run. Small builders make the one-level specs, while nested specs are filled in field by
 * field. The item delimiter is shared by the whole process, which is why the fixture resets the
 * Lingo layer around each test.
 */
#include "lingo/Chunks.h"

#include <gtest/gtest.h>

#include "lingo/LingoLayer.h"
#include "lingo/ValueBuilders.h"

namespace tovrank {
namespace {

using namespace lingotest;

class ChunksTest : public ::testing::Test {
  protected:
    // The reset before a test guards against state left by other suites in the process, and the
    // one after it keeps a changed delimiter from leaking into them.
    void SetUp() override { resetLingoLayer(); }
    void TearDown() override { resetLingoLayer(); }
};

// Copies the bytes out while the value returned by getChunk still exists. That temporary is gone
// once the return statement ends, so a view into it could not be handed back.
std::string chunkText(std::string_view text, const ChunkSpec& spec) {
    return std::string(getChunk(text, spec).stringBytes());
}

// A last of 0 selects the first chunk alone, so chars(2) means character 2 and chars(2, 4) means
// characters 2 to 4. The other three builders follow the same rule.
ChunkSpec chars(int32_t first, int32_t last = 0) {
    return ChunkSpec::single(ChunkType::Char, first, last);
}
ChunkSpec words(int32_t first, int32_t last = 0) {
    return ChunkSpec::single(ChunkType::Word, first, last);
}
ChunkSpec items(int32_t first, int32_t last = 0) {
    return ChunkSpec::single(ChunkType::Item, first, last);
}
ChunkSpec lines(int32_t first, int32_t last = 0) {
    return ChunkSpec::single(ChunkType::Line, first, last);
}

TEST_F(ChunksTest, SingleLevels) {
    struct Case {
        const char* text;
        ChunkSpec spec;
        const char* expected;
    };
    // Positions count from 1, and a range that runs past the end is cut: chars(2, 9) of "abc"
    // gives "bc". A negative first with a positive last still covers the start of the text, so
    // chars(-2, 2) gives "ab". A first of 0 leaves the level unused, so items(0) returns all of
    // "a,b".
    const Case cases[] = {
        {"abcdef", chars(2, 4), "bcd"},
        {"abc", chars(5), ""},
        {"abc", chars(2, 9), "bc"},
        {"abc", chars(3, 1), "c"},  // a last below the first means the first
        {"abc", chars(-2, 2), "ab"},
        {"abc", chars(-5), ""},
        {"abcdef", ChunkSpec{}, "abcdef"},
        {"  one\t two  three", words(2), "two"},
        {"one two three", words(4), ""},
        {"one two three", words(2, 3), "two three"},
        {"one two three  ", words(2, 7), "two three  "},  // the range runs to the end
        {"one two", words(-1, 2), ""},
        {"", words(1), ""},
        {"a,b,c", items(2), "b"},
        {"a,b,c", items(4), ""},
        {"a,b,c", items(2, 3), "b,c"},
        {"a,b,c", items(2, 8), "b,c"},
        {"a,", items(2), ""},
        {",", items(1), ""},
        {"a,b", items(0), "a,b"},
        {"a,b", items(-1), ""},
        {"one\r\ntwo", lines(2), ""},  // CR and LF each end a line
        {"one\r\ntwo", lines(3), "two"},
        {"one\rtwo\nthree", lines(2, 3), "two\nthree"},
        {"one\r", lines(2), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chunkText(c.text, c.spec), c.expected)
            << '"' << c.text << "\" chars " << c.spec.chars.first << " words " << c.spec.words.first
            << " items " << c.spec.items.first << " lines " << c.spec.lines.first;
    }
}

TEST_F(ChunksTest, NestedLevelsApplyFromLinesInward) {
    ChunkSpec spec;
    spec.lines = {2, 0};
    spec.items = {2, 0};
    spec.words = {2, 0};
    spec.chars = {2, 3};
    EXPECT_EQ(chunkText("x\ra,b1 b2 b3,c\ry", spec), "2");
    spec.chars = {};
    EXPECT_EQ(chunkText("x\ra,b1 bee b3,c\ry", spec), "bee");
    spec.lines = {5, 0};
    EXPECT_EQ(chunkText("x\ra,b1 bee b3,c\ry", spec), "");
}

TEST_F(ChunksTest, ItemDelimiterIsProcessWide) {
    // Only the first character counts, so ";x" makes ';' the delimiter and the x is dropped. From
    // then on a comma is ordinary text, and "a,b;c" has "a,b" as its first item.
    setItemDelimiter(";x");
    EXPECT_EQ(chunkSettings().itemDelimiter, ';');
    EXPECT_EQ(chunkText("a;b", items(2)), "b");
    EXPECT_EQ(chunkText("a,b;c", items(1)), "a,b");
    EXPECT_EQ(countChunks("a;b;c", 3), 3);
    setItemDelimiter("");
    EXPECT_EQ(chunkSettings().itemDelimiter, ',');
}

TEST_F(ChunksTest, SpecFromTheEightPushedValues) {
    // The values come in pairs of first and last, in the order chars, words, items, lines. Each is
    // converted to an integer: the string "3" becomes 3, a default LingoValue becomes 0, and 4.6
    // is rounded to 5 rather than cut to 4.
    const LingoValue values[8] = {integer(1), integer(2), text("3"),  LingoValue(),
                                  real(4.6),  integer(0), integer(7), integer(8)};
    const ChunkSpec spec = chunkSpecFromValues(values);
    EXPECT_EQ(spec.chars.first, 1);
    EXPECT_EQ(spec.chars.last, 2);
    EXPECT_EQ(spec.words.first, 3);
    EXPECT_EQ(spec.words.last, 0);
    EXPECT_EQ(spec.items.first, 5);
    EXPECT_EQ(spec.items.last, 0);
    EXPECT_EQ(spec.lines.first, 7);
    EXPECT_EQ(spec.lines.last, 8);
    // The conversion must not keep a reference to the string it read, so the count is back at the
    // single owner, the array.
    EXPECT_EQ(values[2].referenceCount(), 1);
}

TEST_F(ChunksTest, Counts) {
    struct Case {
        const char* text;
        int32_t type;
        int32_t expected;
    };
    // Types 1 to 4 are chars, words, items and lines, and other numbers count 0. Delimiters
    // separate items, so "," has two. Line breaks end lines, so "a\r" has one line, while "a\r\nb"
    // has three because CR and LF each close one.
    const Case cases[] = {
        {"abc", 1, 3}, {"", 1, 0},      {"  a b\t\tc ", 2, 3}, {"   ", 2, 0},   {"", 3, 0},
        {",", 3, 2},   {"a,b,c", 3, 3}, {"abc", 3, 1},         {"", 4, 0},      {"a", 4, 1},
        {"a\r", 4, 1}, {"a\rb", 4, 2},  {"a\r\nb", 4, 3},      {"a\r\n", 4, 2}, {"\r", 4, 1},
        {"abc", 0, 0}, {"abc", 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(countChunks(c.text, c.type), c.expected) << c.text << " type " << c.type;
}

TEST_F(ChunksTest, LastChunk) {
    struct Case {
        // Held as a LingoValue instead of a C string so that a row can also pass a number.
        LingoValue value;
        int32_t type;
        const char* expected;
    };
    // A separator at the end matters differently by type. The blank after "three" does not start
    // another word, and the final CR of "one\rtwo\r" does not start another line, so the last line
    // is "two".
    const Case cases[] = {
        {text("abc"), 1, "c"},
        {text("one two three "), 2, "three"},
        {text("a,"), 3, ""},
        {text("a,b"), 3, "b"},
        {text("one\rtwo\r"), 4, "two"},
        {text(""), 4, ""},
        {text("abc"), 5, ""},
        {integer(1234), 1, "4"},  // the plain text of any value
    };
    for (const Case& c : cases)
        EXPECT_EQ(lastChunk(c.value, c.type).stringBytes(), c.expected) << literal(c.value);
}

TEST_F(ChunksTest, ReplaceInsertAndDelete) {
    struct Case {
        const char* text;
        ChunkSpec spec;
        const char* newText;
        ChunkMode mode;
        const char* expected;
    };
    const ChunkMode into = ChunkMode::Into;
    const ChunkMode after = ChunkMode::After;
    const ChunkMode before = ChunkMode::Before;
    const ChunkMode remove = ChunkMode::Delete;
    // Writing to a missing item or line first pads with separators: item 4 of "a,b" needs two more
    // commas, giving "a,b,,x". Characters are not padded, so character 9 of "abc" is simply
    // appended. Deleting takes the separator after the chunk, or the one before it when the chunk
    // is last, so "a,b,c" without item 3 is "a,b". For words, the whole run of blanks after the
    // word goes too.
    const Case cases[] = {
        {"a", lines(3), "x", into, "a\r\rx"},
        {"a,b", items(4), "x", into, "a,b,,x"},
        {"a b", words(1), "x", after, "ax b"},
        {"a b", words(2), "x", before, "a xb"},
        {"a b", words(2), "x", ChunkMode(7), "a xb"},  // any other mode puts before
        {"a b", words(2), "xyz", into, "a xyz"},
        {"abc", chars(2), "XY", into, "aXYc"},
        {"abc", chars(9), "!", into, "abc!"},
        {"abc", ChunkSpec{}, "x", into, "x"},
        {"a b c", words(2), "", remove, "a c"},
        {"a b c", words(3), "", remove, "a b"},
        {"a  b\t c", words(2), "", remove, "a  c"},
        {"a", words(1), "", remove, ""},
        {"a b", words(5), "", remove, "a b"},
        {"a,b,c", items(2), "", remove, "a,c"},
        {"a,b,c", items(3), "", remove, "a,b"},
        {"a,b,c", items(1), "", remove, "b,c"},
        {"a,b", items(5), "", remove, "a,b"},  // no padding when deleting
        {"one\rtwo\rthree", lines(2), "", remove, "one\rthree"},
        {"one\rtwo", lines(2), "", remove, "one"},
        {"abc", chars(2), "", remove, "ac"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replaceChunk(c.text, c.spec, c.newText, c.mode).stringBytes(), c.expected)
            << '"' << c.text << "\" mode " << int(c.mode);
    }
}

TEST_F(ChunksTest, ReplaceInsideNestedLevels) {
    ChunkSpec spec;
    spec.lines = {2, 0};
    spec.items = {3, 0};
    // Padding happens inside the enclosing line, not at the end of the text.
    EXPECT_EQ(replaceChunk("l1\ra\rl3", spec, "x", ChunkMode::Into).stringBytes(), "l1\ra,,x\rl3");
    spec.items = {2, 0};
    EXPECT_EQ(replaceChunk("l1\ra,b,c\rl3", spec, "", ChunkMode::Delete).stringBytes(), "l1\ra,c\rl3");
    // The last item of a line keeps the line break after it.
    spec.items = {3, 0};
    EXPECT_EQ(replaceChunk("l1\ra,b,c\rl3", spec, "", ChunkMode::Delete).stringBytes(), "l1\ra,b\rl3");
    // The line level is still 2 from above, so this deletes word 2 of item 1, the "b" in "a b".
    // The blank before it goes as well, and the comma stays because it lies outside the item.
    spec.words = {2, 0};
    spec.items = {1, 0};
    EXPECT_EQ(replaceChunk("l1\ra b,c\rl3", spec, "", ChunkMode::Delete).stringBytes(), "l1\ra,c\rl3");
}

TEST_F(ChunksTest, WildLineNumbersDoNotExhaustMemory) {
    // Padding up to this line would take almost two billion line breaks. It is left out
    // altogether, and the new text goes straight to the end.
    const LingoValue result = replaceChunk("a", lines(2000000000), "x", ChunkMode::Into);
    EXPECT_EQ(result.stringBytes(), "ax");
    EXPECT_EQ(chunkText("abc", chars(2147483647)), "");
    // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit in an
    // int. Both extremes check that position arithmetic does not overflow into a valid range.
    EXPECT_EQ(chunkText("abc", chars(-2147483647 - 1)), "");
}

TEST_F(ChunksTest, ResultsAreNewStrings) {
    // The range covers the whole text, the case where sharing an existing string would be
    // tempting; a count of 1 means the caller is the sole holder.
    const LingoValue part = getChunk("abc", chars(1, 3));
    EXPECT_EQ(part.referenceCount(), 1);
    const LingoValue replaced = replaceChunk("abc", chars(1), "", ChunkMode::Delete);
    EXPECT_EQ(replaced.referenceCount(), 1);
}

}  // namespace
}  // namespace tovrank
