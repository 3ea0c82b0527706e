/*
 * Checks the decoding of two kinds of text member: fields and buttons through decodeText, and rich
 * text through decodeRichText. For the first kind, styledText builds the characters and style
 * runs, fontMap the table that turns a run's font number into a name, and fieldData the box
 * settings; decodeText has to combine all three. For the second kind, richPicture and richTextData
 * supply a picture stream and its colours. Malformed or absent pieces must lead to defaults or to
 * no result, as the case tables spell out.
 */
#include "moviefiles/Text.h"

#include <gtest/gtest.h>

#include "moviefiles/Movie.h"
#include "moviefiles/MovieFixtures.h"

namespace tovrank {
namespace {

using testing::allFileShapes;
using testing::appendBE16;
using testing::appendBE32;
using testing::FileShape;
using testing::MovieBuilder;
using testing::TestMember;

using ByteList = std::vector<uint8_t>;

// The values of one run as they are stored. Colour components have 16 bits, of which the decoder
// keeps the high byte.
struct StyleRun {
    uint16_t fontNumber;
    uint8_t style;
    uint16_t size;
    uint16_t red, green, blue;
};

// Layout: a 12-byte header, the characters, a 16-bit run count, then 20 bytes per run. A
// claimedLength of 0 means the real length, so this helper can claim too much text but can't claim
// none for a non-empty string.
ByteList styledText(const std::string& text, const std::vector<StyleRun>& runs, uint32_t claimedLength = 0) {
    ByteList out;
    appendBE32(out, 12);
    appendBE32(out, claimedLength ? claimedLength : uint32_t(text.size()));
    appendBE32(out, 0);
    out.insert(out.end(), text.begin(), text.end());
    appendBE16(out, uint16_t(runs.size()));
    for (const StyleRun& run : runs) {
        // This first long is 0 in each run, even when there are several. What sets the first run
        // apart is its place in the list.
        appendBE32(out, 0);
        appendBE16(out, 14);
        appendBE16(out, 11);
        appendBE16(out, run.fontNumber);
        out.push_back(run.style);
        out.push_back(0);
        appendBE16(out, run.size);
        for (uint16_t component : {run.red, run.green, run.blue})
            appendBE16(out, component);
    }
    return out;
}

struct FontEntry {
    uint16_t number;
    std::string name;
};

// Builds the map in three parts: 36 bytes with the entry count at 16, then 8 bytes per font, then
// the names after 8 more bytes. With two fonts the entries end at 36 + 16 = 52 and the names start
// at 60.
ByteList fontMap(const std::vector<FontEntry>& fonts) {
    const uint32_t mapLength = uint32_t(36 + 8 * fonts.size());
    ByteList names;
    std::vector<uint32_t> offsets;
    for (const FontEntry& font : fonts) {
        // Name offsets count from the start of the name area and point at the 4-byte length before
        // the characters. After "Times" at 0 the next name is at 4 + 5 = 9.
        offsets.push_back(uint32_t(names.size()));
        appendBE32(names, uint32_t(font.name.size()));
        names.insert(names.end(), font.name.begin(), font.name.end());
    }
    ByteList out;
    appendBE32(out, mapLength);
    appendBE32(out, uint32_t(names.size()));
    out.resize(16, 0);
    appendBE32(out, uint32_t(fonts.size()));
    out.resize(36, 0);
    for (size_t k = 0; k < fonts.size(); ++k) {
        appendBE32(out, offsets[k]);
        appendBE16(out, 0);
        appendBE16(out, fonts[k].number);
    }
    // Adds the 8 zero bytes between entries and names. Without them the stored offsets would point
    // into the wrong place.
    out.resize(mapLength + 8, 0);
    out.insert(out.end(), names.begin(), names.end());
    return out;
}

// Field data: border 2, margin 4, shadow 1, box type 3, alignment, background, box 10,20 - 60,220.
ByteList fieldData(int16_t alignment, size_t length = 26) {
    ByteList data = {2, 4, 1, 3};
    appendBE16(data, uint16_t(alignment));
    // The low bytes are noise on purpose: only the high bytes count, so the background is
    // 0xC08040.
    for (uint16_t component : std::initializer_list<uint16_t>{0xC0FF, 0x8001, 0x40FF})
        appendBE16(data, component);
    appendBE16(data, 0);
    for (int16_t word : std::initializer_list<int16_t>{10, 20, 60, 220})
        appendBE16(data, uint16_t(word));
    // Pads past the box, which ends at byte 22, so that the text shadow lands at offset 24.
    data.resize(24, 0);
    data.push_back(5);  // text shadow
    // The final resize can also shorten the data. A length of 22 keeps the whole box but cuts off
    // the text shadow.
    data.resize(length, 0);
    return data;
}

// Passing nullopt leaves the STXT chunk out altogether, which differs from a chunk that is present
// but too short.
TestMember field(int32_t type, ByteList specific, std::optional<ByteList> stxt) {
    TestMember member{type, "Veld", std::nullopt, std::move(specific)};
    if (stxt) member.data.push_back({"STXT", *stxt});
    return member;
}

// Carries the file shape as the test parameter, so the same expectations are run for each shape.
class TextLayouts : public ::testing::TestWithParam<FileShape> {};

TEST_P(TextLayouts, FieldTakesItsFirstStyleRunAndBox) {
    MovieBuilder builder(GetParam());
    // The second run has another font, style and size, so any value taken from it would be
    // noticed.
    builder.add(field(MemberType::field, fieldData(-1),
                      styledText("Hallo wereld", {{7, 5, 18, 0x12FF, 0x3400, 0x56AA}, {3, 0, 9, 0, 0, 0}})));
    builder.add(field(MemberType::button, fieldData(1, 22), styledText("Knop", {{3, 2, 10, 0, 0, 0xFF00}})));
    builder.addChunk("Fmap", fontMap({{3, "Times"}, {7, "Comic Sans MS"}}), 0);
    auto movie = builder.load();
    ASSERT_TRUE(movie);
    CastLib& cast = *movie->castLibs[0];

    DecodedText* text = decodeText(cast, cast.members[0]);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->decoded);
    EXPECT_EQ(text->text, "Hallo wereld");
    EXPECT_EQ(text->fontName, "Comic Sans MS");
    EXPECT_EQ(text->fontSize, 18);
    EXPECT_EQ(text->fontStyle, 5);
    // High bytes 0x12, 0x34 and 0x56 form the colour. The added 0x1000000 marks a colour that came
    // from a style run; the default 255 lacks it.
    EXPECT_EQ(text->textColor, 0x1123456u);
    EXPECT_EQ(text->alignment, -1);
    EXPECT_EQ(text->borderSize, 2);
    EXPECT_EQ(text->margin, 4);
    EXPECT_EQ(text->boxShadow, 1);
    EXPECT_EQ(text->boxType, 3);
    EXPECT_EQ(text->backColor, 0xC08040u);
    EXPECT_EQ(text->boxTop, 10);
    EXPECT_EQ(text->boxLeft, 20);
    // The box is stored as edges and decoded as a size: 60 - 10 = 50 high and 220 - 20 = 200 wide.
    EXPECT_EQ(text->boxHeight, 50);
    EXPECT_EQ(text->boxWidth, 200);
    EXPECT_EQ(text->textShadow, 5);
    EXPECT_EQ(decodeText(cast, cast.members[0]), text) << "decoded once, then cached";

    DecodedText* button = decodeText(cast, cast.members[1]);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text, "Knop");
    EXPECT_EQ(button->fontName, "Times");
    EXPECT_EQ(button->alignment, 1);
    EXPECT_EQ(button->textShadow, 0) << "22 bytes of data carry no text shadow";
    // Blue from a run has the same low 24 bits as the default 255, so only the mark bit tells them
    // apart.
    EXPECT_EQ(button->textColor, 0x10000FFu);
}

INSTANTIATE_TEST_SUITE_P(AllShapes, TextLayouts, ::testing::ValuesIn(allFileShapes()),
                         [](const auto& test) { return testing::describe(test.param); });

TEST(Text, DefaultsAndFallbacks) {
    const std::string longName(80, 'F');
    // Each case gives a member and the complete set of values expected from it. Without usable
    // style runs the result is Arial, size 12, style 0 and colour 255. When only the font lookup
    // fails, the font becomes Arial but the run's size, style and colour are kept.
    struct Case {
        const char* what;
        TestMember member;
        bool withFontMap;
        std::string text, font;
        int32_t size, style;
        uint32_t color;
    } cases[] = {
        {"no style runs", field(MemberType::field, {}, styledText("Zonder stijl", {})), true, "Zonder stijl",
         "Arial", 12, 0, 255},
        {"font number missing from the map",
         field(MemberType::field, {}, styledText("a", {{9, 1, 14, 0, 0, 0}})), true, "a", "Arial", 14, 1,
         0x1000000},
        {"no font map", field(MemberType::field, {}, styledText("a", {{3, 1, 14, 0, 0, 0}})), false, "a",
         "Arial", 14, 1, 0x1000000},
        {"font name cut to 63", field(MemberType::field, {}, styledText("a", {{4, 0, 12, 0, 0, 0}})), true,
         "a", std::string(63, 'F'), 12, 0, 0x1000000},
        {"text length beyond the chunk", field(MemberType::field, {}, styledText("Afgekapt", {}, 500)), true,
         "Afgekapt", "Arial", 12, 0, 255},
        {"no STXT", field(MemberType::field, fieldData(0), std::nullopt), true, "", "Arial", 12, 0, 255},
        {"STXT under 12 bytes", field(MemberType::field, {}, ByteList(11, 0)), true, "", "Arial", 12, 0, 255},
        {"text ends at a zero byte", field(MemberType::field, {}, styledText(std::string("ab\0cd", 5), {})),
         true, "ab", "Arial", 12, 0, 255},
    };
    for (const Case& c : cases) {
        MovieBuilder builder({});
        builder.add(c.member);
        // Font 4 has an 80-character name for the case that expects 63. Number 9 is not in the
        // map, so that lookup must fail.
        if (c.withFontMap) builder.addChunk("Fmap", fontMap({{3, "Times"}, {4, longName}}), 0);
        auto movie = builder.load();
        ASSERT_TRUE(movie);
        CastLib& cast = *movie->castLibs[0];
        DecodedText* text = decodeText(cast, cast.members[0]);
        // A field always gets a result here, even with no STXT chunk or one of 11 bytes, which is
        // shorter than its header. The text is then empty and not null.
        ASSERT_TRUE(text) << c.what;
        EXPECT_EQ(text->text, c.text) << c.what;
        EXPECT_EQ(text->fontName, c.font) << c.what;
        EXPECT_EQ(text->fontSize, c.size) << c.what;
        EXPECT_EQ(text->fontStyle, c.style) << c.what;
        EXPECT_EQ(text->textColor, c.color) << c.what;
        // The background comes from the field data and not from the style run. Members without
        // that data fall back to white.
        EXPECT_EQ(text->backColor, c.member.specificData.empty() ? 0xFFFFFFu : 0xC08040u) << c.what;
    }
}

TEST(Text, OnlyFieldsAndButtonsHaveText) {
    MovieBuilder builder({});
    // Both members carry a well-formed STXT chunk, so it is their type alone that makes decodeText
    // return null.
    builder.add(field(MemberType::bitmap, {}, styledText("x", {})));
    builder.add(field(MemberType::richText, {}, styledText("x", {})));
    auto movie = builder.load();
    ASSERT_TRUE(movie);
    CastLib& cast = *movie->castLibs[0];
    EXPECT_FALSE(decodeText(cast, cast.members[0]));
    EXPECT_FALSE(decodeText(cast, cast.members[1]));
}

TEST(Text, FontMapReadsOnlyTheEntriesInUse) {
    ByteList map = fontMap({{3, "Times"}, {7, "Verdana"}});
    // Lowers the big-endian count at offsets 16 to 19 from 2 to 1. The entry for font 7 is still
    // in the bytes, but it must no longer be found.
    map[19] = 1;  // entries used
    testing::ContainerBuilder container;
    container.add("Fmap", map);
    auto file = parseChunkFile("m.dir", container.build());
    ASSERT_TRUE(file);
    EXPECT_EQ(fontNameFromMap(*file, 3), "Times");
    EXPECT_EQ(fontNameFromMap(*file, 7), std::nullopt);

    // At 31 bytes the count can still be read, but the entries, which start at 36, are gone. The
    // lookup must give nothing and not read past the end.
    map.resize(31);
    testing::ContainerBuilder shortMap;
    shortMap.add("Fmap", map);
    EXPECT_EQ(fontNameFromMap(*parseChunkFile("m.dir", shortMap.build()), 3), std::nullopt);
}

// An RTE2 payload: width, height, bits per level, then the level stream.
ByteList richPicture(uint16_t width, uint16_t height, uint16_t depth, const ByteList& stream) {
    // The three header words take 6 bytes, so a payload of 5 bytes can't be a picture.
    ByteList out;
    for (uint16_t word : {width, height, depth})
        appendBE16(out, word);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

TEST(RichText, LevelStream) {
    constexpr uint32_t red = 0xFF0000;
    // At 4 bits the full level is 15. A lower level is one pixel with alpha level * 255 / 15, so 7
    // gives 0x77. 0x0F is followed by a count of opaque pixels, 0x00 by a count of transparent
    // ones or by 0 to end the row, and 0x1F by three colour bytes. A transparent run keeps the
    // current colour with alpha 0, while pixels that the stream never reaches stay 0.
    struct Case {
        const char* what;
        ByteList payload;
        std::vector<uint32_t> expected;  // 0: transparent
    } cases[] = {
        {"one partial pixel", richPicture(3, 1, 4, {0x07}), {0x77000000 | red, 0, 0}},
        {"an opaque run",
         richPicture(6, 1, 4, {0x0F, 0x05}),
         {0xFF000000 | red, 0xFF000000 | red, 0xFF000000 | red, 0xFF000000 | red, 0xFF000000 | red, 0}},
        {"a transparent run", richPicture(3, 1, 4, {0x00, 0x02, 0x0F, 0x01}), {red, red, 0xFF000000 | red}},
        {"0 0 ends the row",
         richPicture(2, 2, 4, {0x00, 0x00, 0x0F, 0x02}),
         {0, 0, 0xFF000000 | red, 0xFF000000 | red}},
        {"runs are cut at the row's end",
         richPicture(2, 2, 4, {0x0F, 0x05, 0x07}),
         {0xFF000000 | red, 0xFF000000 | red, 0x77000000 | red, 0}},
        {"colour changes persist across rows",
         richPicture(1, 2, 4, {0x1F, 0, 0, 0xFF, 0x0F, 1, 0x07}),
         {0xFF0000FF, 0x770000FF}},
        {"alpha rounds down", richPicture(1, 1, 3, {0x06}), {0xDA000000 | red}},
        {"8 bits per level", richPicture(2, 1, 8, {0x80, 0xFF, 0x01}), {0x80000000 | red, 0xFF000000 | red}},
        {"1 bit per level", richPicture(3, 1, 1, {0x01, 0x02}), {0xFF000000 | red, 0xFF000000 | red, 0}},
        {"a colour cut short ends the row", richPicture(2, 1, 4, {0x07, 0x1F, 0x00}), {0x77000000 | red, 0}},
        {"a count cut short ends the row", richPicture(2, 1, 4, {0x07, 0x0F}), {0x77000000 | red, 0}},
        {"levels above full count as opaque", richPicture(1, 1, 2, {0x09}), {0xFF000000 | red}},
    };
    // The full level follows the depth. At 3 bits it is 7, so level 6 gives 6 * 255 / 7 = 218.57,
    // cut to 218 or 0xDA. At 1 bit it is 1, so the byte 0x01 already starts an opaque run and the
    // next byte is its count.
    for (const Case& c : cases) {
        int32_t width = 0, height = 0;
        EXPECT_EQ(decodeRichTextPicture(c.payload, red, width, height), c.expected) << c.what;
    }
}

TEST(RichText, UnusablePictureHeaders) {
    // Depths of 0 and 9, a zero width or height, a header of 5 bytes and a 4096 by 4096 picture
    // with no stream are all refused.
    for (const ByteList& payload :
         {richPicture(2, 2, 9, {1}), richPicture(2, 2, 0, {1}), richPicture(0, 2, 4, {1}),
          richPicture(2, 0, 4, {1}), ByteList{0, 1, 0, 1, 0}, richPicture(4096, 4096, 4, {})}) {
        // Starting at 7 proves that a refused picture resets both sizes to 0, so a caller isn't
        // left with old values.
        int32_t width = 7, height = 7;
        EXPECT_TRUE(decodeRichTextPicture(payload, 0, width, height).empty());
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
    }
}

// The two colours are stored differently: the text colour in three adjacent bytes, the background
// in the high bytes of three 16-bit words at 28, 30 and 32. The last word ends at 34, the least
// length that gives colours.
ByteList richTextData(uint32_t color, uint32_t back) {
    ByteList data(34, 0);
    data[25] = uint8_t(color >> 16);
    data[26] = uint8_t(color >> 8);
    data[27] = uint8_t(color);
    data[28] = uint8_t(back >> 16);
    data[30] = uint8_t(back >> 8);
    data[32] = uint8_t(back);
    return data;
}

TEST(RichText, MemberPictureAndPlainText) {
    for (const FileShape& shape : allFileShapes()) {
        MovieBuilder builder(shape);
        TestMember rich{MemberType::richText, "Rijk", std::nullopt, richTextData(0x102030, 0xA0B0C0)};
        const std::string plain = "Rijke tekst";
        rich.data.push_back({"RTE1", ByteList(plain.begin(), plain.end())});
        // A full level with a count of 2 fills the 2 by 1 picture, so both pixels show the
        // member's own text colour at full alpha.
        rich.data.push_back({"RTE2", richPicture(2, 1, 4, {0x0F, 0x02})});
        builder.add(rich);
        // One byte short of the 34 needed. The 0xFF fill would give a white background if the
        // colours were read anyway.
        TestMember noPicture{MemberType::richText, "Kaal", std::nullopt, ByteList(33, 0xFF)};
        // The zero byte ends the plain text, so "y" must not appear.
        noPicture.data.push_back({"RTE1", {'x', 0, 'y'}});
        builder.add(noPicture);
        builder.add(field(MemberType::field, {}, std::nullopt));
        auto movie = builder.load();
        ASSERT_TRUE(movie);
        CastLib& cast = *movie->castLibs[0];

        CastMember& member = cast.members[0];
        // This call also fills in the member's size, background colour and plain text, so it has
        // to come before the expectations on those fields.
        const std::vector<uint32_t>* picture = decodeRichText(cast, member);
        ASSERT_TRUE(picture);
        EXPECT_EQ(*picture, (std::vector<uint32_t>{0xFF102030, 0xFF102030}));
        EXPECT_EQ(member.richTextWidth, 2);
        EXPECT_EQ(member.richTextHeight, 1);
        EXPECT_EQ(member.richTextBackColor, 0xA0B0C0u);
        EXPECT_EQ(member.richTextPlain, plain);
        EXPECT_EQ(decodeRichText(cast, member), picture);

        CastMember& bare = cast.members[1];
        // Without an RTE2 chunk there is no picture and the result is null, yet the plain text
        // from RTE1 must still be stored in the member.
        EXPECT_FALSE(decodeRichText(cast, bare));
        EXPECT_EQ(bare.richTextPlain, "x");
        EXPECT_EQ(bare.richTextBackColor, 0u) << "data under 34 bytes gives no colours";

        // A field member isn't rich text, so it has no picture to return.
        EXPECT_FALSE(decodeRichText(cast, cast.members[2]));
    }
}

}  // namespace
}  // namespace tovrank
