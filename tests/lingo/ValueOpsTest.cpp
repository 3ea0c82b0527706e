/*
 * Pins down how Lingo values are written as text, converted, compared, calculated with and copied,
 * and how symbol names are numbered. Most tests walk a table of cases, build their inputs with the
 * short builders and compare results through the literal text form, so a fault in that form shows
 * up in many of them. Reference counts and block identities are checked where sharing or copying
 * matters. The last tests use lists that contain themselves or nest very deeply, where plain
 * recursion would not end or would exhaust the stack.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lingo/KnownSymbol.h"
#include "lingo/LingoLayer.h"
#include "lingo/Script.h"
#include "lingo/Symbols.h"
#include "lingo/Value.h"
#include "lingo/ValueBuilders.h"
#include "lingo/ValueOps.h"

namespace tovrank {
namespace {

using namespace lingotest;

// The ends of the 32-bit range, used where conversions must stop at the limit and where arithmetic
// must wrap around it.
constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();
constexpr int32_t kMinInt = std::numeric_limits<int32_t>::min();

// Stand-ins for records of other subsystems: the values only carry and compare their addresses.
XObjectInstance* fakeXObject(int& storage) {
    // The pointer is only an address and must not be dereferenced, since an int lies behind it.
    return reinterpret_cast<XObjectInstance*>(&storage);
}
MovieWindow* fakeWindow(int& storage) {
    return reinterpret_cast<MovieWindow*>(&storage);
}

TEST(Symbols, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
    const int32_t first = intern("MixedCaseName");
    EXPECT_EQ(intern("MIXEDCASENAME"), first);
    EXPECT_EQ(intern("mixedcasename"), first);
    EXPECT_EQ(symbolName(first), "MixedCaseName");
    EXPECT_NE(intern("MixedCaseName2"), first);
    // Numbers just outside either end of the table give "?" instead of reading past it.
    EXPECT_EQ(symbolName(-1), "?");
    EXPECT_EQ(symbolName(symbolCount()), "?");
}

// A name the runtime keeps is interned again once the table was emptied, under whatever number the
// new table gives it.
TEST(Symbols, KnownNamesAreInternedAgainAfterAReset) {
    KnownSymbol known("knownName");
    EXPECT_EQ(symbolName(known()), "knownName");
    resetLingoLayer();
    // Two other names go in before the known one is asked for again, so a number remembered from
    // before the reset would be likely to name something else.
    intern("first");
    intern("second");
    const int32_t number = known();
    EXPECT_EQ(symbolName(number), "knownName");
    EXPECT_EQ(intern("KNOWNNAME"), number);
}

TEST(ValueText, LiteralFormOfAMixedList) {
    // An empty list and an empty property list differ in their text, [] against [:], and void is
    // spelled out inside a list.
    LingoValue value = list({integer(1), text("a"), sym("b"), real(2.5), list(), propList(),
                             LingoValue::point(1, 2), LingoValue::rect(1, 2, 3, 4), LingoValue()});
    EXPECT_EQ(literal(value), "[1, \"a\", #b, 2.5000, [], [:], point(1, 2), rect(1, 2, 3, 4), <Void>]");
    // A list asked for its plain form still writes its items literally.
    EXPECT_EQ(plainText(list({text("a"), sym("b")})), "[\"a\", #b]");
    // The items alternate between key and value, so these four make two entries.
    EXPECT_EQ(literal(propList({sym("x"), integer(1), text("y"), list({real(-0.5)})})),
              "[#x: 1, \"y\": [-0.5000]]");
}

// The two forms differ for three kinds here: void is empty in plain form, strings gain quotes and
// symbols gain the # sign in literal form. Quotes inside a string are not escaped. A float is
// rounded to four decimals but keeps its sign, so -0.00004 becomes -0.0000.
TEST(ValueText, PlainAndLiteralFormsByKind) {
    ScriptRecord parent;
    parent.memberNumber = 7;
    InstanceBlock child;
    child.script = &parent;
    // An instance without a script is written with the number 0, so the text form must allow for a
    // null script pointer.
    InstanceBlock orphan;
    int xobjectStorage = 0;
    int windowStorage = 0;

    struct Case {
        LingoValue value;
        const char* plain;
        const char* literal;
    };
    const Case cases[] = {
        {LingoValue(), "", "<Void>"},
        {integer(-42), "-42", "-42"},
        {real(3.0), "3.0000", "3.0000"},
        {real(1.5), "1.5000", "1.5000"},
        {real(-0.00004), "-0.0000", "-0.0000"},
        {text("say \"hi\""), "say \"hi\"", "\"say \"hi\"\""},
        {sym("abc"), "abc", "#abc"},
        {LingoValue::point(3, -4), "point(3, -4)", "point(3, -4)"},
        {LingoValue::memberRef(2, 5), "(member 5 of castLib 2)", "(member 5 of castLib 2)"},
        {LingoValue::castLib(3), "(castLib 3)", "(castLib 3)"},
        {LingoValue::instance(&child), "<offspring 7>", "<offspring 7>"},
        {LingoValue::instance(&orphan), "<offspring 0>", "<offspring 0>"},
        {LingoValue::script(&parent), "(script 7)", "(script 7)"},
        {LingoValue::xobject(fakeXObject(xobjectStorage)), "<Object:XObject>", "<Object:XObject>"},
        {LingoValue::window(fakeWindow(windowStorage)), "(window)", "(window)"},
        {LingoValue::varRef(intern("abc")), "?", "?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plainText(c.value), c.plain) << c.literal;
        EXPECT_EQ(literalText(c.value), c.literal) << c.literal;
    }
}

// With four decimals 1e300 would need 301 digits, a point and 4 more digits, 306 characters in
// all, and only the first 63 are kept. The cut can therefore drop the decimal point and change how
// the number reads. The second value is far below the limit and is merely rounded, .123456 to
// .1235.
TEST(ValueText, FloatFormIsCutTo63Characters) {
    const std::string text = plainText(real(1e300));
    EXPECT_EQ(text.size(), 63u);
    EXPECT_EQ(text.substr(0, 4), "1000");
    EXPECT_EQ(plainText(real(123456789.123456)), "123456789.1235");
}

TEST(ValueText, FormatValueAppendsToTheBuffer) {
    std::string out = "x = ";
    // The last argument chooses the literal form. Void in plain form adds nothing, so the list's
    // text is followed directly by the exclamation mark, which has no quotes.
    formatValue(list({integer(1)}), out, true);
    formatValue(LingoValue(), out, false);
    formatValue(text("!"), out, false);
    EXPECT_EQ(out, "x = [1]!");
}

TEST(ValueText, ValueToTextSharesAStringAndMakesOthersNew) {
    LingoValue original = text("abc");
    LingoValue same = valueToText(original);
    // A string is already text, so the same block comes back with a second reference. Changing
    // that block through one value would show in the other.
    EXPECT_EQ(same.blockIdentity(), original.blockIdentity());
    EXPECT_EQ(original.referenceCount(), 2);
    LingoValue number = valueToText(real(0.5));
    EXPECT_EQ(number.kind(), ValueKind::String);
    EXPECT_EQ(number.stringBytes(), "0.5000");
    EXPECT_EQ(number.referenceCount(), 1);
}

// Blanks around the number are skipped, but the rest of the text must be used up completely. A
// point or an exponent makes the result a non-integer even if its value is whole, as in "5." and
// "1e3". Too large an exponent gives infinity and still counts as a number, and too small a one
// gives 0. The C library's strtod also takes "0x10", "inf" and "nan", which must be refused here.
TEST(Conversions, ParseNumber) {
    struct Case {
        const char* text;
        bool ok;
        double value;
        bool isInteger;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"12", true, 12, true},     {" \t12 \r\n", true, 12, true}, {"-7", true, -7, true},
        {"+3", true, 3, true},      {"1.5", true, 1.5, false},      {".5", true, 0.5, false},
        {"5.", true, 5, false},     {"1e3", true, 1000, false},     {"2E-2", true, 0.02, false},
        {"-0", true, 0, true},      {"1e400", true, inf, false},    {"-1e400", true, -inf, false},
        {"1e-400", true, 0, false}, {"12x", false, 0, false},       {"x12", false, 0, false},
        {"", false, 0, false},      {"   ", false, 0, false},       {".", false, 0, false},
        {"-", false, 0, false},     {"1e", false, 0, false},        {"e5", false, 0, false},
        {"0x10", false, 0, false},  {"inf", false, 0, false},       {"nan", false, 0, false},
        {"1 2", false, 0, false},   {"1,5", false, 0, false},
    };
    for (const Case& c : cases) {
        const ParsedNumber parsed = parseNumber(c.text);
        EXPECT_EQ(parsed.ok, c.ok) << '"' << c.text << '"';
        // For text that is refused, value and isInteger are not part of what is checked.
        if (!c.ok || !parsed.ok) continue;
        EXPECT_EQ(parsed.value, c.value) << c.text;
        EXPECT_EQ(parsed.isInteger, c.isInteger) << c.text;
    }
}

// Floats round to the nearest integer with halves away from zero, so 2.5 gives 3 and -2.5 gives
// -3, while number texts are cut toward zero, so "7.9" gives 7. The value 0.49999999999999994 must
// give 0; adding 0.5 and rounding down would give 1, because the sum itself rounds to 1.0. A
// member reference reads as its member number, not its cast number.
TEST(Conversions, ToInteger) {
    struct Case {
        LingoValue value;
        int32_t expected;
    };
    const Case cases[] = {
        {integer(-9), -9},
        {real(2.5), 3},
        {real(-2.5), -3},
        {real(2.4999), 2},
        {real(-0.5), -1},
        {real(0.49999999999999994), 0},
        {text("7.9"), 7},
        {text("-7.9"), -7},
        {text("abc"), 0},
        {text(" 12 "), 12},
        {text("12x"), 0},
        {LingoValue::memberRef(3, 9), 9},
        {LingoValue(), 0},
        {list({integer(5)}), 0},
        // Outside the 32-bit range the nearest end of the range; not-a-number reads 0.
        {real(1e10), kMaxInt},
        {real(-1e10), kMinInt},
        {real(2147483647.4), kMaxInt},
        {text("99999999999"), kMaxInt},
        {text("-1e300"), kMinInt},
        {real(std::nan("")), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toInteger(c.value), c.expected) << literal(c.value);
    // A symbol converts to its table number, which is known only at run time, so it is tested
    // outside the table.
    const int32_t symbolNumber = intern("someName");
    EXPECT_EQ(toInteger(LingoValue::symbol(symbolNumber)), symbolNumber);
}

TEST(Conversions, ToFloatAndIsTrue) {
    EXPECT_EQ(toFloat(integer(3)), 3.0);
    EXPECT_EQ(toFloat(text(" 2.5")), 2.5);
    EXPECT_EQ(toFloat(text("x")), 0.0);
    // Symbols and member references read as 0 here, although toInteger gives their numbers.
    EXPECT_EQ(toFloat(sym("abc")), 0.0);
    EXPECT_EQ(toFloat(LingoValue::memberRef(1, 4)), 0.0);

    struct Case {
        LingoValue value;
        bool expected;
    };
    // Truth of a text depends on its numeric value, so "0.0" and "abc" are both false. A float is
    // not rounded first, since 0.1 is true although it would round to 0. Symbols, member
    // references and even empty lists are true.
    const Case cases[] = {
        {LingoValue(), false}, {integer(0), false}, {integer(-1), true},
        {real(0.0), false},    {real(0.1), true},   {text("0"), false},
        {text("1.5"), true},   {text("2"), true},   {text("abc"), false},
        {text("0.0"), false},  {text(""), false},   {sym("abc"), true},
        {list(), true},        {propList(), true},  {LingoValue::memberRef(1, 1), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isTrue(c.value), c.expected) << literal(c.value);
}

// Reduces a comparison result to -1, 0 or 1, because compareValues can return a byte difference of
// any size.
int sign(int n) {
    return (n > 0) - (n < 0);
}

TEST(Comparison, NumbersNumericTextsByteWise) {
    struct Case {
        LingoValue a;
        LingoValue b;
        int expectedSign;
    };
    // Two texts are compared as bytes even if both look like numbers, so "10" comes before "9"
    // because '1' is below '9'. Other kinds fall back to their plain text: a symbol takes part
    // without its # sign, and the list [1] equals the text "[1]".
    const Case cases[] = {
        {integer(1), real(1.0), 0},     {integer(2), real(1.5), 1},
        {integer(10), text("9"), 1},  // a number meets a number-like text: numeric
        {text("9"), integer(10), -1},   {text("10"), text("9"), -1},  // two texts: byte-wise
        {text("abc"), text("ABD"), -1}, {text("ABC"), text("abc"), 0},
        {text("a"), text("ab"), -1},    {LingoValue(), integer(1), -1},  // void counts as 0 against a number
        {LingoValue(), real(-1), 1},    {LingoValue(), text(""), 0},     // otherwise void is the empty text
        {integer(5), text("x"), -1},                                     // "5" < "x"
        {sym("b"), text("a"), 1},       {list({integer(1)}), text("[1]"), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(compareValues(c.a, c.b)), c.expectedSign) << literal(c.a) << " vs " << literal(c.b);
    }
    // The difference of the first differing lower-cased bytes.
    EXPECT_EQ(compareValues(text("a"), text("C")), 'a' - 'c');
    // The end of the shorter text counts as a zero byte, so the result is the full value of 'b'.
    EXPECT_EQ(compareValues(text("ab"), text("a")), 'b');
}

TEST(Comparison, OnlyTheFirst1023BytesCount) {
    const std::string common(1023, 'q');
    // The differing letters are at position 1024, just past the limit. The next line drops one q,
    // which moves them to position 1023, where they count.
    EXPECT_EQ(compareValues(text(common + "a"), text(common + "b")), 0);
    EXPECT_LT(compareValues(text(common.substr(1) + "a"), text(common.substr(1) + "b")), 0);
    // Long non-string values are cut the same way.
    LingoValue longList = LingoValue::newList(ValueKind::List, 400);
    for (int i = 0; i < 400; ++i)
        longList.append(integer(1));
    // The copy keeps the next append from changing longList as well. The 400 ones take 400 digits,
    // 399 separators of two characters and two brackets, 1200 characters in all, so the added 2
    // lies beyond the cut.
    LingoValue otherList = deepCopy(longList);
    otherList.append(integer(2));
    EXPECT_EQ(compareValues(longList, text(plainText(otherList))), 0);
}

// Equality is stricter than ordering: void equals a numeric 0 but not the empty text, while
// compareValues returns 0 for void against the empty text. Instances and XObjects are equal only
// by address, so first and second differ although they share a script and have the same text form.
// Lists are compared item by item, which lets 1 match 1.0 although their texts differ. A symbol
// matches a text with its name in any case.
TEST(Equality, Rules) {
    ScriptRecord script;
    InstanceBlock first;
    first.script = &script;
    InstanceBlock second;
    second.script = &script;
    int storage = 0;
    const LingoValue xobject = LingoValue::xobject(fakeXObject(storage));

    struct Case {
        LingoValue a;
        LingoValue b;
        bool expected;
    };
    const Case cases[] = {
        {LingoValue(), LingoValue(), true},
        {LingoValue(), integer(0), true},
        {real(0.0), LingoValue(), true},
        {LingoValue(), text(""), false},
        {LingoValue(), sym("a"), false},
        {sym("abc"), sym("ABC"), true},
        {sym("abc"), text("ABC"), true},
        {text("aBc"), sym("abc"), true},
        {sym("abc"), integer(1), false},
        {sym("abc"), text("abd"), false},
        {LingoValue::instance(&first), LingoValue::instance(&first), true},
        {LingoValue::instance(&first), LingoValue::instance(&second), false},
        {LingoValue::instance(&first), text("<offspring 0>"), false},
        {xobject, xobject, true},
        {xobject, text("<Object:XObject>"), false},
        {LingoValue::memberRef(1, 2), LingoValue::memberRef(1, 2), true},
        {LingoValue::memberRef(1, 2), LingoValue::memberRef(2, 2), false},
        {list({integer(1), text("A")}), list({real(1.0), text("a")}), true},
        {list({integer(1)}), list({integer(1), integer(2)}), false},
        {propList({sym("a"), integer(1)}), propList({sym("a"), integer(1)}), true},
        {propList({sym("a"), integer(1)}), propList({sym("b"), integer(1)}), false},
        {LingoValue::point(1, 2), LingoValue::point(1, 2), true},
        {LingoValue::point(1, 2), list({integer(1), integer(2)}), false},  // text forms differ
        {text("ABC"), text("abc"), true},
        {integer(1), text("1"), true},
        {integer(1), real(1.0), true},
        {text(" 1 "), integer(1), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(valuesEqual(c.a, c.b), c.expected) << literal(c.a) << " = " << literal(c.b);
    }
}

// Integer division cuts toward zero and the remainder takes the sign of the dividend: -7 by 2
// gives -3 and -1. A zero divisor gives 0, as a float if either operand is one. A text counts as
// an integer or a float by the rules of parseNumber, so "3" plus 1 is 4 and "1e2" plus 1 is 101.0,
// and text that is no number counts as 0.
TEST(Arithmetic, Scalars) {
    using Op = ArithmeticOp;
    struct Case {
        Op op;
        LingoValue a;
        LingoValue b;
        LingoValue expected;
    };
    // The last integer cases need care in C++, where signed overflow is undefined and dividing the
    // smallest int by -1 can trap the processor. The product of 65536 with itself is 2 to the
    // 32nd, whose low 32 bits are 0.
    const Case cases[] = {
        {Op::Divide, integer(7), integer(2), integer(3)},
        {Op::Divide, integer(-7), integer(2), integer(-3)},
        {Op::Modulo, integer(-7), integer(2), integer(-1)},
        {Op::Modulo, integer(7), integer(-2), integer(1)},
        {Op::Divide, integer(7), integer(0), integer(0)},
        {Op::Modulo, integer(7), integer(0), integer(0)},
        {Op::Divide, real(7.0), integer(0), real(0.0)},
        {Op::Modulo, real(7.5), real(0.0), real(0.0)},
        {Op::Modulo, real(-7.5), integer(2), real(-1.5)},
        {Op::Add, text("1.5"), integer(1), real(2.5)},
        {Op::Add, text("3"), integer(1), integer(4)},
        {Op::Add, text("1e2"), integer(1), real(101.0)},
        {Op::Multiply, integer(3), real(2.0), real(6.0)},
        {Op::Subtract, integer(1), text("abc"), integer(1)},
        {Op::Add, LingoValue(), integer(1), integer(1)},
        {Op::Add, LingoValue::memberRef(1, 5), integer(1), integer(6)},
        // 32-bit two's complement, no trap.
        {Op::Add, integer(kMaxInt), integer(1), integer(kMinInt)},
        {Op::Subtract, integer(kMinInt), integer(1), integer(kMaxInt)},
        {Op::Multiply, integer(65536), integer(65536), integer(0)},
        {Op::Divide, integer(kMinInt), integer(-1), integer(kMinInt)},
        {Op::Modulo, integer(kMinInt), integer(-1), integer(0)},
        // A property list is a scalar here and reads as 0.
        {Op::Add, propList({sym("a"), integer(5)}), integer(1), integer(1)},
    };
    for (const Case& c : cases) {
        const LingoValue result = arithmetic(c.op, c.a, c.b);
        // The kind is checked apart from the text, so that a result of the wrong type is reported
        // as such.
        EXPECT_EQ(result.kind(), c.expected.kind())
            << literal(c.a) << " op" << int(c.op) << " " << literal(c.b);
        EXPECT_EQ(literal(result), literal(c.expected))
            << literal(c.a) << " op" << int(c.op) << " " << literal(c.b);
    }
    const int32_t symbolNumber = intern("counted");
    EXPECT_EQ(toInteger(arithmetic(Op::Add, LingoValue::symbol(symbolNumber), integer(0))), symbolNumber);
}

// A single value is applied to each item, on either side of the operator, and nested lists are
// handled the same way. With two lists, the left one decides the length and kind of the result:
// its surplus items stay as they are, and surplus items on the right are ignored. So a rect plus a
// point moves only the first two coordinates, and [1] minus [10, 20] is [-9].
TEST(Arithmetic, ListsWorkItemByItem) {
    using Op = ArithmeticOp;
    struct Case {
        Op op;
        LingoValue a;
        LingoValue b;
        const char* expected;
    };
    const Case cases[] = {
        {Op::Add, list({integer(1), integer(2)}), integer(1), "[2, 3]"},
        {Op::Add, integer(1), list({integer(1), integer(2)}), "[2, 3]"},
        {Op::Add, list({integer(1), integer(2), integer(3)}), list({integer(10), integer(20)}),
         "[11, 22, 3]"},
        {Op::Subtract, list({integer(1)}), list({integer(10), integer(20)}), "[-9]"},
        {Op::Multiply, LingoValue::point(1, 2), integer(2), "point(2, 4)"},
        {Op::Add, LingoValue::rect(0, 0, 10, 10), LingoValue::point(5, 5), "rect(5, 5, 10, 10)"},
        {Op::Add, list({integer(1), integer(2)}), LingoValue::point(10, 20), "[11, 22]"},
        {Op::Divide, list({real(1.0), list({integer(4)})}), integer(2), "[0.5000, [2]]"},
        {Op::Add, list({integer(1)}), propList({sym("a"), integer(5)}), "[1]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(literal(arithmetic(c.op, c.a, c.b)), c.expected);
}

TEST(Arithmetic, ResultIsANewListAndOperandsKeepTheirCounts) {
    LingoValue operand = list({text("2"), integer(3)});
    {
        LingoValue result = arithmetic(ArithmeticOp::Add, operand, integer(1));
        EXPECT_NE(result.blockIdentity(), operand.blockIdentity());
        EXPECT_EQ(result.referenceCount(), 1);
        EXPECT_EQ(literal(result), "[3, 4]");
    }
    EXPECT_EQ(operand.referenceCount(), 1);
    EXPECT_EQ(operand.item(0).referenceCount(), 1);
}

TEST(ConcatText, PlainFormsWithOptionalSpace) {
    EXPECT_EQ(concatText(integer(1), text("a"), false).stringBytes(), "1a");
    EXPECT_EQ(concatText(integer(1), text("a"), true).stringBytes(), "1 a");
    // The space is added even though void contributes no text.
    EXPECT_EQ(concatText(LingoValue(), sym("x"), true).stringBytes(), " x");
    // Inside a list the string keeps its quotes, although a string on its own is joined without
    // them.
    EXPECT_EQ(concatText(real(1.5), list({text("b")}), false).stringBytes(), "1.5000[\"b\"]");
    EXPECT_EQ(concatText(text("a"), text("b"), false).referenceCount(), 1);
}

// Lists of each kind are copied at each level, while strings keep their block and gain a
// reference. The index into a property list counts keys and values alike, so item(2).item(1) is
// the point stored under #p.
TEST(DeepCopy, CopiesListsAndSharesStrings) {
    LingoValue inner = list({integer(1)});
    LingoValue shared = text("kept");
    LingoValue original = list({inner, shared, propList({sym("p"), LingoValue::point(1, 2)})});
    LingoValue copy = deepCopy(original);
    EXPECT_EQ(literal(copy), literal(original));
    EXPECT_NE(copy.blockIdentity(), original.blockIdentity());
    EXPECT_NE(copy.item(0).blockIdentity(), inner.blockIdentity());
    EXPECT_NE(copy.item(2).item(1).blockIdentity(), original.item(2).item(1).blockIdentity());
    EXPECT_EQ(copy.item(2).kind(), ValueKind::PropList);
    EXPECT_EQ(copy.item(1).blockIdentity(), shared.blockIdentity());
    EXPECT_EQ(shared.referenceCount(), 3);  // the variable, the original list and the copy

    // The original holds the same block as inner and sees the appended item, whereas the copy has
    // a list of its own.
    inner.append(integer(2));
    EXPECT_EQ(literal(copy.item(0)), "[1]");
    EXPECT_EQ(literal(original.item(0)), "[1, 2]");

    // Dropping the copy gives back its one reference to the string. The count of inner stays at 2,
    // for the variable and the original list.
    copy = LingoValue();
    EXPECT_EQ(shared.referenceCount(), 2);
    EXPECT_EQ(inner.referenceCount(), 2);

    LingoValue scalar = text("s");
    LingoValue scalarCopy = deepCopy(scalar);
    EXPECT_EQ(scalarCopy.blockIdentity(), scalar.blockIdentity());
}

// A list can hold itself; no operation may loop on it.
TEST(CyclicLists, OperationsEnd) {
    LingoValue cyclic = list({integer(1)});
    // The list now holds a reference to its own block, so its count cannot fall to zero by itself.
    cyclic.append(cyclic);
    EXPECT_EQ(literal(cyclic), "[1, ...]");
    EXPECT_TRUE(valuesEqual(cyclic, cyclic));
    LingoValue twin = list({integer(1)});
    twin.append(twin);
    // The two have the same shape and the same text but are different blocks, so the result is
    // false. The ordering below works on the text, "[1, ...]" for both, and returns 0.
    EXPECT_FALSE(valuesEqual(cyclic, twin));
    // The inner occurrence of the list counts as 0, so adding 1 gives 1 in the second place.
    EXPECT_EQ(literal(arithmetic(ArithmeticOp::Add, cyclic, integer(1))), "[2, 1]");
    LingoValue copy = deepCopy(cyclic);
    // The copy's second item is the original list and not the copy, so the copy is not cyclic
    // itself.
    EXPECT_EQ(copy.item(1).blockIdentity(), cyclic.blockIdentity());
    EXPECT_EQ(compareValues(cyclic, twin), 0);

    // Break the cycles so that the blocks are freed.
    for (LingoValue* value : {&cyclic, &twin, &copy})
        value->listBlock()->items.clear();
}

// Structures nested beyond 200 levels are written cut, compare unequal and are copied only down to
// that depth.
TEST(CyclicLists, DeepNestingIsCut) {
    LingoValue outer = list();
    LingoValue twin = list();
    // Each pass wraps the previous list in a new one, which makes chains of equal shape that share
    // no block. Both go far past the limit of 200 levels.
    for (int i = 0; i < 5000; ++i) {
        outer = list({outer});
        twin = list({twin});
    }
    const std::string text = literal(outer);
    EXPECT_NE(text.find("..."), std::string::npos);
    EXPECT_LT(text.size(), 1000u);
    EXPECT_FALSE(valuesEqual(outer, twin));
    LingoValue copy = deepCopy(outer);
    EXPECT_NE(copy.blockIdentity(), outer.blockIdentity());
    EXPECT_TRUE(valuesEqual(outer, copy));  // the copy shares what lies deeper than the limit
}

// l = [l] a million times, alternating the list kinds: freeing it takes no native frame per level,
// and writing, comparing and copying it stop at the nesting limit.
TEST(CyclicLists, AMillionLevelsAreFreedWrittenComparedAndCopied) {
    // The loop starts at 0, so the last index is 999999, which leaves 3 when divided by 4. The
    // outermost level is therefore a rect, which the arithmetic check below relies on.
    constexpr int levels = 1000000;
    const ValueKind kinds[] = {ValueKind::List, ValueKind::PropList, ValueKind::Point, ValueKind::Rect};
    LingoValue deep = list({text("bottom")});
    for (int i = 0; i < levels; ++i) {
        LingoValue outer = LingoValue::newList(kinds[i % 4]);
        if (outer.kind() == ValueKind::PropList) outer.append(integer(i));  // the key
        // Moving hands over the only reference, so each level has a single owner. A leftover
        // reference would keep the inner levels alive when the outermost one is released.
        outer.append(std::move(deep));
        deep = std::move(outer);
    }
    const std::string text = plainText(deep);
    EXPECT_NE(text.find("..."), std::string::npos);
    EXPECT_LT(text.size(), 2000u);
    EXPECT_EQ(valueToText(deep).stringBytes(), text);
    EXPECT_EQ(compareValues(deep, deep), 0);
    EXPECT_TRUE(valuesEqual(deep, deep));
    LingoValue copy = deepCopy(deep);
    EXPECT_NE(copy.blockIdentity(), deep.blockIdentity());
    // The copy is a rect holding an item, so it must differ from an empty list.
    EXPECT_FALSE(valuesEqual(copy, list()));
    EXPECT_EQ(literal(arithmetic(ArithmeticOp::Add, deep, integer(1))).substr(0, 5), "rect(");
    copy = LingoValue();  // frees the copied levels; the levels it shares stay
    deep = LingoValue();  // frees all million
}

}  // namespace
}  // namespace tovrank
