/*
 * Checks number parsing, comparisons that ignore case, and JSON output against fixed texts. The
 * JSON test builds one nested value by chained calls, closing each object or array it opens before
 * reading the text.
 */
#include "base/Text.h"

#include <gtest/gtest.h>

#include "base/JsonWriter.h"

namespace tovrank {
namespace {

TEST(Text, LeadingInteger) {
    struct Case {
        const char* text;
        int32_t expected;
    };
    // Leading spaces and tabs are skipped, and a sign counts only directly before a digit, so "-
    // 5" gives 0. Numbers out of range stop at the int32_t limits. The lowest one is written as a
    // subtraction because 2147483648 does not fit an int.
    const Case cases[] = {
        {"42", 42},
        {"  -7x", -7},
        {"+3", 3},
        {"abc", 0},
        {"", 0},
        {"12abc34", 12},
        {"\t 5", 5},
        {"- 5", 0},
        {"0009", 9},
        {"99999999999", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999", -2147483647 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(leadingInt(c.text), c.expected) << c.text;
}

TEST(Text, CaseInsensitiveComparison) {
    EXPECT_TRUE(equalsIgnoreCase("Start.DXR", "start.dxr"));
    EXPECT_FALSE(equalsIgnoreCase("start", "start1"));
    // Only ASCII letters fold; bytes from 0x80 up compare exactly.
    EXPECT_FALSE(equalsIgnoreCase("\xC4", "\xE4"));
    EXPECT_TRUE(containsIgnoreCase("on mouseDown SkipIntro", "skipintro"));
    EXPECT_TRUE(endsWithIgnoreCase("TRACK.CUE", ".cue"));
    // The ending is longer than the text, which must give false.
    EXPECT_FALSE(endsWithIgnoreCase("cue", ".cue"));
    EXPECT_EQ(boundedCopy("abcdef", 3), "abc");
    EXPECT_EQ(formatText("%s.%04d.bmp", "out.bmp", 25), "out.bmp.0025.bmp");
}

TEST(JsonWriter, NestedStructureAndEscapes) {
    JsonWriter json;
    json.beginObject();
    json.key("name").value("a\"b\\\n\x01");
    json.key("list").beginArray().value(1).value(true).null().endArray();
    json.key("empty").beginObject().endObject();
    json.endObject();
    EXPECT_EQ(json.text(),
              "{\n  \"name\": \"a\\\"b\\\\\\n\\u0001\",\n  \"list\": [\n    1,\n    true,\n    null\n  ],\n"
              "  \"empty\": {}\n}\n");
    // Movie texts are Windows-1252: the euro sign and a-umlaut come out as UTF-8.
    EXPECT_EQ(JsonWriter::quote("\x80\xE4"), "\"\xE2\x82\xAC\xC3\xA4\"");
}

}  // namespace
}  // namespace tovrank
