// Member properties by name and by number (groups 9, 10, 11, 13), member references formed from
// Lingo values, field texts, and the properties of values (lists, points, rects, property lists,
// child objects, windows, members named by numbers and names).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineProperties.h"
#include "engine/EngineServices.h"
#include "engine/MemberProperties.h"
#include "engine/MemberRefs.h"
#include "engine/Navigation.h"
#include "engine/ObjectProperties.h"
#include "engine/RenderFixture.h"
#include "lingo/Objects.h"
#include "lingo/Runtime.h"
#include "lingo/Script.h"
#include "lingo/Symbols.h"
#include "lingo/ValueOps.h"
#include "support/LogCapture.h"

namespace tovrank::rendertest {
namespace {

// Takes the library first and the member second, the reverse of memberRefOf and of the operands of
// the numbered properties.
LingoValue ref(int32_t castLib, int32_t member) {
    return LingoValue::memberRef(castLib, member);
}
LingoValue text(const char* value) {
    return LingoValue::string(value);
}

// Library 1: 1 picture (100 x 50, reg 10,20), 2 label (field), 3 knop (button), 4 box (shape
// 40 x 30), 5 beep (sound of 2 s), 6 rich text, 7 a script, 8 an empty slot, 9 a video of 90 ticks,
// 10 a bitmap that cannot be decoded, 11 a sound with rate 0. Library 2 "Second": 7 other.
// Library 3 "Third": 7 seventh.
class MemberPropertiesTest : public RenderTest {
  protected:
    void SetUp() override {
        // The base class must run first, because the lines below fill the movie it provides. The
        // two libraries must exist before members are put in them.
        RenderTest::SetUp();
        installEngineHooks();
        addCastLib("Second");
        addCastLib("Third");

        // The outer vector holds the 50 rows and the inner one the 100 pixels of a row; the last
        // two arguments are the registration point.
        movies.bitmap(1, std::vector<std::vector<uint8_t>>(50, std::vector<uint8_t>(100, 1)), 8, 10, 20);
        movies.member(1, MemberType::bitmap).name = "picture";
        DecodedText& label = movies.field(2, "Hallo", 200, 20);
        label.fontName = "Arial";
        movies.member(2, MemberType::field).name = "label";
        movies.field(3, "OK", 40, 20, MemberType::button);
        CastMember& box = movies.shape(4, 1);
        // The box starts at 5,5 rather than at the origin, so the expected rect(0, 0, 40, 30)
        // proves that reading moves a shape's rect to 0,0.
        box.rectLeft = box.rectTop = 5;
        box.rectRight = 45;
        box.rectBottom = 35;
        CastMember& beep = movies.member(5, MemberType::sound);
        beep.soundCache = std::make_unique<SoundSample>();
        // 22050 frames at 11025 per second last 2 seconds, which the duration property reports as
        // 120 ticks of a sixtieth of a second.
        beep.soundCache->sampleRate = 11025;
        beep.soundCache->frameCount = 22050;
        CastMember& rich = movies.member(6, MemberType::richText);
        rich.richTextPlain = "Rijk";
        rich.richTextDecoded = true;
        movies.member(7, MemberType::script).script = &script;
        movies.member(9, MemberType::digitalVideo).fileName = "film.avi";
        // Has a type but no picture data, so its width must read as 0 and its registration point
        // as 0,0.
        movies.member(10, MemberType::bitmap);
        // With a rate of 0 the length cannot be found by dividing; the duration must come out as
        // 0.
        movies.member(11, MemberType::sound).soundCache = std::make_unique<SoundSample>();
        movies.solidBitmap(7, 4, 4, 1, 2);
        movies.member(7, MemberType::bitmap, 2).name = "other";
        movies.solidBitmap(7, 4, 4, 1, 3);
        movies.member(7, MemberType::bitmap, 3).name = "seventh";

        engineServices().video.openVideoFile = [this](const std::string&) {
            // The pointer is just a non-null token for an open video. It refers to an int, so no
            // replacement service may look inside it, and the empty deleter keeps shared_ptr from
            // freeing a field of the fixture.
            return std::shared_ptr<VideoFile>(reinterpret_cast<VideoFile*>(&fakeVideo), [](VideoFile*) {});
        };
        engineServices().video.durationTicks = [](const VideoFile&) { return 90; };
    }

    void addCastLib(const char* name) {
        auto castLib = std::make_unique<CastLib>();
        castLib->name = name;
        // Counted before the push, so the new library gets the next number: with one library
        // present, Second becomes 2 and Third becomes 3.
        castLib->libNumber = movies.movie.castLibCount() + 1;
        // Member numbers start at 1 and slot n - 1 holds member n. Eight slots make member 8 an
        // empty but existing one and member 9 a missing one.
        castLib->members.resize(8);
        movies.movie.castLibs.push_back(std::move(castLib));
    }

    // Slot 1 is member 2 of the first library. The reference reaches the live text cache, so tests
    // can set its fields directly and see what a write changed.
    DecodedText& label() { return *movies.movie.castLibs[0]->members[1].textCache; }

    ScriptRecord script;
    int fakeVideo = 0;
};

// ---- reading --------------------------------------------------------------------------------------

TEST_F(MemberPropertiesTest, PropertiesOfMembersOfEveryType) {
    struct Case {
        LingoValue reference;
        const char* name;
        std::string literal;
    };
    // The number property packs the library into the high bits as (library - 1) * 65536 + member:
    // member 7 of library 3 gives 2 * 65536 + 7 = 131079, and library 1 adds nothing. Property
    // names ignore case. An empty slot still has a number and the type #empty, and a member
    // without text answers text properties with defaults such as size 12 and colour 255.
    const Case cases[] = {
        {ref(1, 7), "number", "7"},
        {ref(3, 7), "number", "131079"},
        {ref(2, 7), "NUMBER", "65543"},
        {ref(1, 8), "number", "8"},
        {ref(1, 1), "name", "\"picture\""},
        {ref(1, 2), "text", "\"Hallo\""},
        {ref(1, 3), "text", "\"OK\""},
        {ref(1, 6), "text", "\"Rijk\""},
        {ref(1, 1), "text", "\"\""},
        {ref(1, 1), "loaded", "1"},
        {ref(1, 2), "type", "#field"},
        {ref(1, 5), "castType", "#sound"},
        {ref(1, 8), "type", "#empty"},
        {ref(1, 9), "type", "#digitalVideo"},
        {ref(1, 7), "scriptText", "\" \""},
        {ref(1, 1), "scriptText", "\"\""},
        {ref(1, 1), "rect", "rect(0, 0, 100, 50)"},
        {ref(1, 1), "width", "100"},
        {ref(1, 1), "height", "50"},
        {ref(1, 1), "regPoint", "point(10, 20)"},
        {ref(1, 2), "rect", "rect(0, 0, 200, 20)"},
        {ref(1, 2), "regPoint", "point(0, 0)"},
        {ref(1, 4), "rect", "rect(0, 0, 40, 30)"},
        {ref(1, 10), "width", "0"},
        {ref(1, 10), "regPoint", "point(0, 0)"},
        {ref(1, 5), "duration", "120"},
        {ref(1, 11), "duration", "0"},
        {ref(1, 9), "duration", "90"},
        {ref(1, 1), "duration", "0"},
        {ref(1, 1), "fileName", "\"\""},
        // Black stored as RGB: the test palette's black.
        {ref(1, 2), "foreColor", std::to_string(black)},
        {ref(1, 1), "foreColor", "255"},
        {ref(1, 2), "backColor", "0"},
        {ref(1, 2), "textSize", "12"},
        {ref(1, 1), "textSize", "12"},
        {ref(1, 2), "textFont", "\"Arial\""},
        {ref(1, 1), "textFont", "\"\""},
        {ref(1, 2), "hilite", "0"},
        {ref(1, 2), "textStyle", "0"},
        {ref(1, 1), "picture", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(literalText(getMemberProperty(c.reference, c.name)), c.literal)
            << literalText(c.reference) << " " << c.name;
}

TEST_F(MemberPropertiesTest, TextColoursStoredAsRgbReadAsTheNearestPaletteIndex) {
    // A stored colour with rgbColorFlag set is looked up in the palette; without the flag the
    // value is already an index and is returned as it is, like 35.
    const struct {
        uint32_t stored;
        int32_t index;
    } cases[] = {
        {DecodedText::rgbColorFlag | 0xFF0000, red},
        {DecodedText::rgbColorFlag | 0x0000F0, blue},
        {DecodedText::rgbColorFlag | 0x808080, 128},
        {DecodedText::rgbColorFlag | 0xFFFFFF, white},
        {35, 35},  // a palette index stays
    };
    for (const auto& c : cases) {
        label().textColor = c.stored;
        EXPECT_EQ(literalText(getMemberProperty(ref(1, 2), "foreColor")), std::to_string(c.index))
            << c.stored;
    }
}

TEST_F(MemberPropertiesTest, MembersThatDoNotExistHaveANumberOfMinusOneEmptyTextsAndZeros) {
    // Covers a member past the slots, member 0, a library that does not exist and the number just
    // after the last slot. The integer and the name fail too, because getMemberProperty accepts
    // references and does not search; getObjectProperty is the one that resolves numbers and
    // names.
    const LingoValue missing[] = {ref(1, 99),     ref(1, 0), ref(5, 1), ref(3, 9), LingoValue::integer(1),
                                  text("picture")};
    for (const LingoValue& reference : missing) {
        EXPECT_EQ(literalText(getMemberProperty(reference, "number")), "-1") << literalText(reference);
        EXPECT_EQ(literalText(getMemberProperty(reference, "name")), "\"\"");
        EXPECT_EQ(literalText(getMemberProperty(reference, "text")), "\"\"");
        EXPECT_EQ(literalText(getMemberProperty(reference, "type")), "0");
        EXPECT_EQ(literalText(getMemberProperty(reference, "loaded")), "0");
    }
    // Without a movie even a reference that was valid before counts as missing. This stays last in
    // the test, since no later lookup could succeed.
    stage().stageContext.movie = nullptr;
    EXPECT_EQ(literalText(getMemberProperty(ref(1, 1), "number")), "-1");
}

TEST_F(MemberPropertiesTest, MemberGroupsNameTheMemberByOperandsAndThePropertyByNumber) {
    struct Case {
        int32_t group, number;
        std::vector<LingoValue> operands;
        const char* literal;
    };
    // The first operand names the member by number, name or reference, and the second names the
    // library; 0, Void or no second operand leaves the library open. The property numbers are the
    // indexes of the name table in the next test, so 10 is number and 19 is type. A library of -1
    // matches nothing and gives -1, and property 25 lies outside the table and gives 0.
    const Case cases[] = {
        {9, 1, {LingoValue::integer(1), LingoValue::integer(0)}, "\"picture\""},
        {10, 2, {text("label"), LingoValue()}, "\"Hallo\""},
        {9, 10, {LingoValue::integer(7), LingoValue::integer(3)}, "131079"},
        {9, 10, {LingoValue::integer(7), text("Second")}, "65543"},
        {11, 10, {text("seventh")}, "131079"},            // one operand: the older layout
        {13, 10, {LingoValue::integer(65543)}, "65543"},  // the library in the high bits
        {9, 19, {text("knop"), LingoValue()}, "0"},       // no member of that name
        {9, 19, {LingoValue::integer(3), LingoValue()}, "#button"},
        {9, 7, {LingoValue::integer(2)}, "12"},
        {9, 13, {ref(1, 5)}, "120"},
        {9, 11, {LingoValue::integer(1)}, "0"},  // size: not kept
        {9, 25, {LingoValue::integer(1)}, "0"},
        {9, 10, {LingoValue::integer(7), LingoValue::integer(-1)}, "-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(literalText(getPropertyById(c.group, c.number, c.operands.data(), int(c.operands.size()))),
                  c.literal)
            << c.group << "/" << c.number;
}

TEST_F(MemberPropertiesTest, PropertyNamesByNumber) {
    // The index in this array is the property number. The question marks at 0 and 20 pin down both
    // ends of the valid range, 1 to 19.
    const char* names[] = {"?",         "name",     "text",       "textStyle",     "textFont", "textHeight",
                           "textAlign", "textSize", "picture",    "hilite",        "number",   "size",
                           "loop",      "duration", "controller", "directToStage", "sound",    "foreColor",
                           "backColor", "type",     "?"};
    for (int32_t number = 0; number <= 20; ++number)
        EXPECT_EQ(memberPropertyName(number), names[number]) << number;
    EXPECT_EQ(memberPropertyName(-3), "?");
}

// ---- writing --------------------------------------------------------------------------------------

TEST_F(MemberPropertiesTest, WritesChangeTheTextSettingsAndMarkTheTextChanged) {
    // Longer than a font name may be: a stored name is cut to 63 characters, which the TEXTFONT
    // row below expects.
    const std::string longFont(80, 'f');
    struct Case {
        const char* name;
        LingoValue value;
        const char* property;  // read back by name
        std::string literal;
    };
    // The rows run in order on the same field. The rect row keeps just the size, 60 - 10 = 50 by
    // 40 - 10 = 30, and the point in the last row is not a rect, so the size from the row before
    // must remain. Values are converted to the property's type: 12 becomes the text "12", and the
    // text "35" becomes colour 35.
    const Case cases[] = {
        {"text", text("Nieuw"), "text", "\"Nieuw\""},
        {"text", LingoValue::integer(12), "text", "\"12\""},
        {"foreColor", text("35"), "foreColor", "35"},
        {"textSize", LingoValue::integer(18), "textSize", "18"},
        {"textFont", text("Courier"), "textFont", "\"Courier\""},
        {"TEXTFONT", LingoValue::string(longFont), "textFont",
         literalText(LingoValue::string(longFont.substr(0, 63)))},
        {"rect", LingoValue::rect(10, 10, 60, 40), "rect", "rect(0, 0, 50, 30)"},
        {"rect", LingoValue::point(1, 2), "rect", "rect(0, 0, 50, 30)"},
    };
    for (const Case& c : cases) {
        label().decoded = false;
        // Cleared before the write so that a flag left by the previous row cannot satisfy the
        // check. The row with the ignored point must set it as well.
        stage().stageContext.dirty = false;
        setMemberProperty(ref(1, 2), c.name, c.value);
        EXPECT_EQ(literalText(getMemberProperty(ref(1, 2), c.property)), c.literal) << c.name;
        EXPECT_TRUE(stage().stageContext.dirty) << c.name;
    }
    // A rect write ends up in the box width of the text itself, not just in what the property
    // reads back.
    EXPECT_EQ(label().boxWidth, 50);
}

TEST_F(MemberPropertiesTest, TextStyleKeepsBoldAndAlignmentNamesCentreAndRight) {
    struct Case {
        const char* name;
        const char* value;
        // A pointer to member lets one table check both the style and the alignment field.
        int32_t DecodedText::*field;
        int32_t expected;
    };
    // The order matters: bold italic sets the style to 1, so the 0 of the next row shows a real
    // change, and right sets -1 before links returns it to 0. The style word with a capital B
    // gives 0, while CENTER in capitals is accepted. An unknown alignment word counts as left,
    // which is 0.
    const Case cases[] = {
        {"textStyle", "bold italic", &DecodedText::fontStyle, 1},
        {"textStyle", "Bold", &DecodedText::fontStyle, 0},
        {"textStyle", "plain", &DecodedText::fontStyle, 0},
        {"textAlign", "CENTER", &DecodedText::alignment, 1},
        {"textAlign", "right", &DecodedText::alignment, -1},
        {"textAlign", "links", &DecodedText::alignment, 0},
    };
    for (const Case& c : cases) {
        // Each write must set this flag again, even one that stores the value already there, such
        // as plain after Bold.
        label().decoded = false;
        setMemberProperty(ref(1, 2), c.name, text(c.value));
        EXPECT_EQ(label().*c.field, c.expected) << c.name << " " << c.value;
        EXPECT_TRUE(label().decoded) << c.name;
    }
}

TEST_F(MemberPropertiesTest, NamesAndRegistrationPoints) {
    setMemberProperty(ref(1, 4), "name", text("doos"));
    // The search ignores case. Its result holds the library number itself in the high bits, here 1
    // * 65536 + 4 = 65540, unlike the number property, which subtracts one from the library and
    // would read 4.
    EXPECT_EQ(findMemberByName(movies.movie, "DOOS", 0), 1 << 16 | 4);

    setMemberProperty(ref(1, 1), "regPoint", LingoValue::point(3, 4));
    EXPECT_EQ(literalText(getMemberProperty(ref(1, 1), "regPoint")), "point(3, 4)");
    // Neither write may take effect: a rect is not a point, and a field has no registration point
    // to set.
    setMemberProperty(ref(1, 1), "regPoint", LingoValue::rect(7, 7, 7, 7));
    setMemberProperty(ref(1, 2), "regPoint", LingoValue::point(5, 5));
    EXPECT_EQ(literalText(getMemberProperty(ref(1, 1), "regPoint")), "point(3, 4)");
    EXPECT_EQ(literalText(getMemberProperty(ref(1, 2), "regPoint")), "point(0, 0)");
}

TEST_F(MemberPropertiesTest, WritesToMissingMembersOrMembersWithoutTextChangeNothing) {
    setMemberProperty(ref(1, 99), "text", text("x"));
    // The label is member 2, but a bare integer is not a reference here, so its text must stay as
    // it was.
    setMemberProperty(LingoValue::integer(2), "text", text("x"));
    EXPECT_FALSE(stage().stageContext.dirty);
    EXPECT_EQ(label().text, "Hallo");

    setMemberProperty(ref(1, 1), "text", text("x"));
    setMemberProperty(ref(1, 1), "textSize", LingoValue::integer(30));
    EXPECT_EQ(literalText(getMemberProperty(ref(1, 1), "text")), "\"\"");
    EXPECT_EQ(literalText(getMemberProperty(ref(1, 1), "textSize")), "12");
    // Cleared so that the flag checked below can come only from the hilite write.
    stage().stageContext.dirty = false;
    setMemberProperty(ref(1, 2), "hilite", LingoValue::integer(1));
    EXPECT_TRUE(stage().stageContext.dirty);  // an existing member: marked even for a name without effect
}

// ---- member references and field texts ------------------------------------------------------------

TEST_F(MemberPropertiesTest, CastLibraryNumbersOfValues) {
    struct Case {
        LingoValue value;
        int32_t number;
    };
    // 0 means that no library was given, and -1 that the one given was not found. Library names
    // ignore case. Text is always taken as a name, so "2" gives -1 although the integer 2 is
    // accepted.
    const Case cases[] = {{LingoValue(), 0},           {text("second"), 2},         {text("Nergens"), -1},
                          {LingoValue::castLib(3), 3}, {LingoValue::integer(2), 2}, {text("2"), -1}};
    for (const Case& c : cases)
        EXPECT_EQ(castLibNumberOf(c.value), c.number) << literalText(c.value);
}

TEST_F(MemberPropertiesTest, MemberReferencesOfValues) {
    struct Case {
        LingoValue member, castLib;
        const char* reference;
        const char* log;
    };
    // A value that is already a reference wins over the library argument. A number without a
    // library is unpacked, so 65543 is member 7 of library 2, but with library 1 given just its
    // low 16 bits count and it means member 7 there. A name that is not found logs a message,
    // while an unknown library fails silently. The text "7" is a name, not a number.
    const Case cases[] = {
        {ref(2, 9), text("Third"), "(member 9 of castLib 2)", ""},
        {text("OTHER"), LingoValue(), "(member 7 of castLib 2)", ""},
        {text("other"), LingoValue::integer(3), "(member 0 of castLib 0)",
         "[lingo] member niet gevonden: \"other\"\n"},
        {text("seventh"), text("Third"), "(member 7 of castLib 3)", ""},
        {LingoValue::integer(7), LingoValue::integer(3), "(member 7 of castLib 3)", ""},
        {LingoValue::integer(65543), LingoValue(), "(member 7 of castLib 2)", ""},
        {LingoValue::integer(65543), LingoValue::integer(1), "(member 7 of castLib 1)", ""},
        {LingoValue::integer(7), text("Nergens"), "(member 0 of castLib 0)", ""},
        {text("7"), LingoValue(), "(member 0 of castLib 0)", "[lingo] member niet gevonden: \"7\"\n"},
    };
    for (const Case& c : cases) {
        lingoRuntime() = LingoRuntime{};
        // A new capture for each case, so the comparison below sees the messages of one lookup and
        // the silent cases can expect an empty log.
        LogCapture log;
        EXPECT_EQ(literalText(memberRefOf(c.member, c.castLib)), c.reference) << literalText(c.member);
        EXPECT_EQ(log.text(), c.log) << literalText(c.member);
    }
}

TEST_F(MemberPropertiesTest, FieldTextsAreReadAndWrittenAsTheTextProperty) {
    // Goes through the hook that SetUp installed, the way the language runtime reaches the engine,
    // rather than through getMemberProperty.
    EXPECT_EQ(literalText(engineHooks().getFieldText(text("label"), LingoValue())), "\"Hallo\"");
    EXPECT_EQ(literalText(engineHooks().getFieldText(LingoValue::integer(2), LingoValue::integer(0))),
              "\"Hallo\"");
    EXPECT_EQ(literalText(engineHooks().getFieldText(LingoValue::integer(50), LingoValue())), "\"\"");

    const LingoValue newText = text("Dag");
    label().decoded = false;
    engineHooks().setFieldText(LingoValue::integer(2), LingoValue(), newText);
    EXPECT_EQ(label().text, "Dag");
    EXPECT_TRUE(label().decoded);
    EXPECT_TRUE(stage().stageContext.dirty);
    // A count of 1 shows that the hook neither kept a reference to the value nor released the
    // caller's.
    EXPECT_EQ(newText.referenceCount(), 1);  // the caller keeps its value
}

// ---- properties of values -------------------------------------------------------------------------

LingoValue listOf(std::initializer_list<int32_t> items) {
    LingoValue list = LingoValue::newList(ValueKind::List);
    for (int32_t item : items)
        list.append(LingoValue::integer(item));
    return list;
}

TEST_F(MemberPropertiesTest, CornersAndSizesOfListsPointsAndRects) {
    struct Case {
        LingoValue object;
        const char* name;
        const char* literal;
    };
    // The names stand for positions in the list: x or left is the first item, y, locV or top the
    // second, right the third and bottom the fourth. Width and height are differences, so the list
    // 1, 2, 3, 9 has the width 3 - 1 = 2. A point has no third item, so right and width are Void
    // for it, and a name that is not a position is Void even for a rect.
    const Case cases[] = {
        {LingoValue::point(3, 4), "x", "3"},
        {LingoValue::point(3, 4), "locV", "4"},
        {LingoValue::point(3, 4), "width", "<Void>"},
        {LingoValue::point(3, 4), "right", "<Void>"},
        {LingoValue::rect(10, 20, 50, 80), "width", "40"},
        {LingoValue::rect(10, 20, 50, 80), "HEIGHT", "60"},
        {LingoValue::rect(10, 20, 50, 80), "left", "10"},
        {LingoValue::rect(10, 20, 50, 80), "top", "20"},
        {LingoValue::rect(10, 20, 50, 80), "right", "50"},
        {LingoValue::rect(10, 20, 50, 80), "bottom", "80"},
        {LingoValue::rect(10, 20, 50, 80), "name", "<Void>"},
        {listOf({1, 2, 3, 9}), "width", "2"},
        {listOf({1, 2, 3}), "y", "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(literalText(getObjectProperty(c.object, intern(c.name))), c.literal)
            << literalText(c.object) << " " << c.name;

    // The value is const, but its items are shared storage that setObjectProperty can still
    // change. Writing locV changes the top to 25. Width is computed and cannot be written, and the
    // point has no fourth item for bottom, so those two writes are ignored.
    const LingoValue r = LingoValue::rect(10, 20, 50, 80);
    setObjectProperty(r, intern("right"), LingoValue::integer(70));
    setObjectProperty(r, intern("locV"), LingoValue::integer(25));
    setObjectProperty(r, intern("width"), LingoValue::integer(1));
    const LingoValue p = LingoValue::point(1, 2);
    setObjectProperty(p, intern("bottom"), LingoValue::integer(9));
    EXPECT_EQ(literalText(r), "rect(10, 25, 70, 80)");
    EXPECT_EQ(literalText(p), "point(1, 2)");
}

TEST_F(MemberPropertiesTest, PropertyListsMatchSymbolKeysOnly) {
    // A property list is filled with keys and values in turn, so these four items make two pairs:
    // the text "a" with 1 and the symbol #a with 2.
    LingoValue list = LingoValue::newList(ValueKind::PropList);
    list.append(text("a"));
    list.append(LingoValue::integer(1));
    list.append(LingoValue::symbol(intern("a")));
    list.append(LingoValue::integer(2));
    EXPECT_EQ(literalText(getObjectProperty(list, intern("A"))), "2");
    EXPECT_TRUE(getObjectProperty(list, intern("b")).isVoid());
    // Replaces the value under the existing symbol key and leaves the text key alone; the next
    // write finds no #b and adds a new pair at the end.
    setObjectProperty(list, intern("a"), LingoValue::integer(3));
    setObjectProperty(list, intern("b"), text("x"));
    EXPECT_EQ(literalText(list), "[\"a\": 1, #a: 3, #b: \"x\"]");
}

TEST_F(MemberPropertiesTest, ChildObjectPropertiesAndTheirAbsence) {
    // Declared before the object made from it, so it is destroyed after it.
    ScriptRecord parent;
    parent.properties = {intern("pValue")};
    const LingoValue object = newInstance(&parent, nullptr, 0);
    setObjectProperty(object, intern("pValue"), LingoValue::integer(42));
    // pExtra is not among the properties the script declares, yet the write creates it on this
    // object. Reading a name that was never set gives Void and logs a message.
    setObjectProperty(object, intern("pExtra"), LingoValue::integer(7));
    EXPECT_EQ(literalText(getObjectProperty(object, intern("pValue"))), "42");
    EXPECT_EQ(literalText(getObjectProperty(object, intern("PEXTRA"))), "7");
    LogCapture log;
    EXPECT_TRUE(getObjectProperty(object, intern("pNothing")).isVoid());
    EXPECT_EQ(log.text(), "[lingo] property pNothing niet gevonden\n");
}

TEST_F(MemberPropertiesTest, WindowPropertiesAndTheStage) {
    MovieWindow& window = findOrCreateWindow("Paneel");
    const LingoValue value = LingoValue::window(&window);
    setObjectProperty(value, intern("rect"), LingoValue::rect(10, 20, 330, 260));
    // Not a rect, so the corners set by the line above must survive.
    setObjectProperty(value, intern("rect"), LingoValue::point(1, 1));
    // File names are cut to 259 characters.
    setObjectProperty(value, intern("fileName"), LingoValue::string(std::string(300, 'p')));
    setObjectProperty(value, intern("visible"), LingoValue::integer(0));
    setObjectProperty(value, intern("modal"), LingoValue::integer(1));
    setObjectProperty(value, intern("windowType"), text("4"));
    setObjectProperty(value, intern("title"), text("x"));
    EXPECT_EQ((std::array{window.left, window.top, window.right, window.bottom}),
              (std::array{10, 20, 330, 260}));
    EXPECT_EQ(window.fileName.size(), 259u);
    EXPECT_FALSE(window.visible);
    EXPECT_TRUE(window.modal);
    EXPECT_EQ(window.windowType, 4);
    struct Case {
        const char* name;
        const char* literal;
    };
    // The modal state and the window type were written above and did change the window, but they
    // cannot be read back by name.
    const Case cases[] = {{"rect", "rect(10, 20, 330, 260)"},
                          {"visible", "0"},
                          {"name", "\"Paneel\""},
                          {"modal", "<Void>"},
                          {"windowType", "<Void>"}};
    for (const Case& c : cases)
        EXPECT_EQ(literalText(getObjectProperty(value, intern(c.name))), c.literal) << c.name;

    const LingoValue stageValue = LingoValue::stageWindow();
    EXPECT_EQ(literalText(getObjectProperty(stageValue, intern("rect"))), "rect(0, 0, 640, 480)");
    EXPECT_TRUE(getObjectProperty(stageValue, intern("name")).isVoid());
    setObjectProperty(stageValue, intern("rect"), LingoValue::rect(1, 2, 3, 4));
}

TEST_F(MemberPropertiesTest, NumbersNamesAndReferencesStandForMembers) {
    // Here the integer 1 is resolved to the picture and the text "other" is searched by name,
    // whereas getMemberProperty treats both as missing.
    EXPECT_EQ(literalText(getObjectProperty(LingoValue::integer(1), intern("width"))), "100");
    EXPECT_EQ(literalText(getObjectProperty(text("other"), intern("number"))), "65543");
    EXPECT_EQ(literalText(getObjectProperty(ref(3, 7), intern("name"))), "\"seventh\"");
    setObjectProperty(LingoValue::integer(2), intern("text"), text("Via nummer"));
    EXPECT_EQ(label().text, "Via nummer");
    setObjectProperty(text("label"), intern("textSize"), LingoValue::integer(9));
    EXPECT_EQ(label().fontSize, 9);

    // Void, a float and a symbol never name a member: 1.0 is not taken as member 1, and the symbol
    // is not searched as a name.
    for (const LingoValue& other :
         {LingoValue(), LingoValue::fromFloat(1.0), LingoValue::symbol(intern("a"))}) {
        EXPECT_TRUE(getObjectProperty(other, intern("width")).isVoid()) << literalText(other);
        setObjectProperty(other, intern("width"), LingoValue::integer(1));
    }
}

}  // namespace
}  // namespace tovrank::rendertest
