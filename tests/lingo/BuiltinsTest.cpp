/*
 * Calls the Lingo built-ins directly as native functions and checks their results, their changes
 * to lists and the references they hold. Tables pair a name and its arguments with a Lingo
 * literal, so that one text comparison covers both contents and kinds; call runs a row and
 * describe words its failure message. Sorting is compared with a plain insertion sort instead,
 * since the outcome for mixed kinds depends on the steps taken. The fixture resets the runtime
 * around each test, and tests that need globals, hooks or random state set these themselves.
 */
#include "lingo/Builtins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "base/Session.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/LingoLayer.h"
#include "lingo/Runtime.h"
#include "lingo/Symbols.h"
#include "lingo/ValueBuilders.h"
#include "lingo/ValueOps.h"

namespace tovrank {
namespace {

using namespace lingotest;

class BuiltinsTest : public ::testing::Test {
  protected:
    void SetUp() override { resetAll(); }
    void TearDown() override { resetAll(); }

    // Registration comes after the reset, so call finds its functions even when the reset empties
    // the registry. As TearDown runs this too, the built-ins stay registered after a test.
    static void resetAll() {
        resetLingoLayer();
        registerLingoBuiltins();
    }
};

// The arguments arrive as copies, but a copied list shares its block with the caller's value, so
// changes made by the function are visible outside. The copies let go of their references on
// return, which the reference counts tested further down rely on. The result starts as void, and
// that is what a function which writes no result gives. An unknown name fails the test and also
// gives void, without a call through a null pointer.
LingoValue call(std::string_view name, std::vector<LingoValue> arguments = {}) {
    const NativeFunction function = findBuiltin(intern(name));
    EXPECT_NE(function, nullptr) << name;
    LingoValue result;
    if (function) function(result, arguments);
    return result;
}

// Gives the call as Lingo would show it, such as add([1], 2), or max() without arguments. The text
// is taken from the values as they are now, so for a function that changes its argument it must be
// built before the call.
std::string describe(std::string_view name, const std::vector<LingoValue>& arguments) {
    std::string text(name);
    text += '(';
    for (size_t i = 0; i < arguments.size(); ++i)
        text += (i ? ", " : "") + literal(arguments[i]);
    return text + ')';
}

TEST_F(BuiltinsTest, EveryNameIsRegistered) {
    const char* const names[] = {
        "count",      "getAt",     "setAt",     "getLast",  "add",     "addAt",     "append",    "deleteAt",
        "deleteOne",  "getPos",    "getOne",    "getaProp", "getProp", "setaProp",  "setProp",   "addProp",
        "deleteProp", "getPropAt", "duplicate", "point",    "rect",    "intersect", "union",     "inside",
        "offsetRect", "string",    "length",    "voidp",    "objectp", "symbolp",   "stringp",   "integerp",
        "floatp",     "listp",     "abs",       "integer",  "float",   "random",    "charToNum", "numToChar",
        "offset",     "value",     "ilk",       "nothing",  "max",     "min",       "list",      "sort",
        "symbol",     "sqrt",      "chars",     "findPos",
    };
    // Guards the table itself: a name added or dropped must be matched here and in the count of
    // distinct functions below.
    EXPECT_EQ(std::size(names), 52u);
    // A set keeps each function once, so 52 names with two shared pairs leave 50. A further pair
    // bound to one function by mistake would lower that count, although every lookup would still
    // succeed.
    std::set<NativeFunction> functions;
    for (const char* name : names) {
        const NativeFunction function = findBuiltin(intern(name));
        EXPECT_NE(function, nullptr) << name;
        functions.insert(function);
    }
    // Upper case finds the same function, so this line checks letter case as well as the sharing
    // of setProp and setaProp.
    EXPECT_EQ(findBuiltin(intern("SETPROP")), findBuiltin(intern("setaProp")));
    EXPECT_EQ(findBuiltin(intern("getProp")), findBuiltin(intern("getaProp")));
    EXPECT_EQ(functions.size(), 50u);  // two pairs share a function
}

// Calls that change their first argument: the list afterwards and the result.
TEST_F(BuiltinsTest, ChangingListsAndPropertyLists) {
    struct Case {
        const char* name;
        std::vector<LingoValue> arguments;  // the first is the list changed
        const char* after;
    };
    // Positions start at 1. Writing past the end of a list fills the gap with 0: setAt at 5 in [1,
    // 2] puts 0 at 3 and 4. A position of 0 is ignored by setAt but means the front for addAt, and
    // a huge one leaves the list alone. Property lists do not grow by position. Keys match one way
    // only: the text "a" finds the property #a, but the symbol #a does not find the property "a".
    // On a plain list setProp and deleteProp take their key as a position.
    const Case cases[] = {
        {"setAt", {list({integer(1), integer(2)}), integer(5), sym("v")}, "[1, 2, 0, 0, #v]"},
        {"setAt", {list({integer(1), integer(2)}), integer(1), text("x")}, "[\"x\", 2]"},
        {"setAt", {list({integer(1)}), integer(0), integer(9)}, "[1]"},
        {"setAt", {list({integer(1)}), integer(2000000000), integer(9)}, "[1]"},
        {"setAt", {propList({sym("a"), integer(1)}), integer(1), integer(9)}, "[#a: 9]"},
        {"setAt", {propList({sym("a"), integer(1)}), integer(2), integer(9)}, "[#a: 1]"},
        {"setAt", {LingoValue::point(1, 2), integer(2), integer(9)}, "point(1, 9)"},
        {"setAt", {text("abc"), integer(1), integer(9)}, "\"abc\""},
        {"addAt", {list({integer(1), integer(2)}), integer(10), sym("v")}, "[1, 2, 0, 0, 0, 0, 0, 0, 0, #v]"},
        {"addAt", {list({integer(1), integer(2)}), integer(0), sym("v")}, "[#v, 1, 2]"},
        {"addAt", {list({integer(1), integer(2)}), integer(2), sym("v")}, "[1, #v, 2]"},
        {"addAt", {propList(), integer(1), sym("v")}, "[:]"},
        {"add", {list({integer(1)}), integer(2)}, "[1, 2]"},
        {"add", {propList(), integer(2)}, "[:]"},
        {"append", {list(), list()}, "[[]]"},
        {"deleteAt", {list({integer(1), integer(2), integer(3)}), integer(2)}, "[1, 3]"},
        {"deleteAt", {list({integer(1), integer(2), integer(3)}), integer(4)}, "[1, 2, 3]"},
        {"deleteAt", {propList({sym("a"), integer(1), sym("b"), integer(2)}), integer(1)}, "[#b: 2]"},
        {"deleteOne", {list({integer(1), integer(2), integer(1)}), integer(1)}, "[2, 1]"},
        {"deleteOne", {list({integer(1)}), text("1")}, "[]"},
        {"deleteOne", {propList({sym("a"), integer(1), sym("b"), integer(2)}), integer(2)}, "[#a: 1]"},
        {"setaProp", {propList({sym("a"), integer(1)}), sym("b"), integer(2)}, "[#a: 1, #b: 2]"},
        {"setaProp", {propList({sym("a"), integer(1)}), sym("A"), integer(5)}, "[#a: 5]"},
        // A string key never matches a symbol property.
        {"setaProp", {propList({text("a"), integer(1)}), sym("a"), integer(2)}, "[\"a\": 1, #a: 2]"},
        {"setaProp", {propList({sym("a"), integer(1)}), text("a"), integer(2)}, "[#a: 2]"},
        {"setProp", {list({integer(5), integer(6)}), integer(2), sym("x")}, "[5, #x]"},
        {"addProp", {propList({sym("a"), integer(1)}), sym("a"), integer(2)}, "[#a: 1, #a: 2]"},
        {"addProp", {list(), sym("a"), integer(2)}, "[]"},
        {"deleteProp", {propList({sym("a"), integer(1), sym("b"), integer(2)}), sym("b")}, "[#a: 1]"},
        {"deleteProp", {propList({text("b"), integer(2)}), sym("b")}, "[\"b\": 2]"},
        {"deleteProp", {list({integer(1), integer(2)}), integer(1)}, "[2]"},
        {"sort", {list({integer(3), real(1.5), integer(2)})}, "[1.5000, 2, 3]"},
        // Numbers meet number-like texts numerically, texts compare as text.
        {"sort", {list({text("10"), integer(9), text("abc"), integer(2)})}, "[2, 9, \"10\", \"abc\"]"},
        // Equal elements keep their order.
        {"sort", {list({text("b"), text("B"), text("a")})}, "[\"a\", \"b\", \"B\"]"},
        {"sort",
         {propList({sym("b"), integer(1), sym("a"), integer(2), sym("B"), integer(0)})},
         "[#a: 2, #b: 1, #b: 0]"},
        {"sort", {LingoValue::rect(4, 3, 2, 1)}, "rect(1, 2, 3, 4)"},
    };
    for (const Case& c : cases) {
        // A reference to the row's own value. call works on a copy of the vector, yet the list
        // block is shared, so the change is read here afterwards.
        const LingoValue& changed = c.arguments[0];
        // Built before the call, so that a failure shows the list as it was and not as the
        // function left it.
        const std::string description = describe(c.name, c.arguments);
        const LingoValue result = call(c.name, c.arguments);
        EXPECT_EQ(literal(changed), c.after) << description;
        EXPECT_TRUE(result.isVoid()) << description;
    }
}

// The order sort gave as an insertion sort: each element moves back while the one before it
// compares greater.
void insertionSorted(const LingoValue& x) {
    // Sorts in the block itself, so the caller's value changes although it is passed as const.
    // Points and rects are sorted through their items in the same way.
    std::vector<LingoValue>& items = x.listBlock()->items;
    // A property list stores key, value, key, value in one row, so a step covers two slots and
    // only the first, the key, is compared.
    const size_t stride = x.kind() == ValueKind::PropList ? 2 : 1;
    // The division drops a last key that has no value: five items make two pairs, and the fifth
    // stays at the end.
    for (size_t j = 1; j < items.size() / stride; ++j) {
        // Stopping at an equal neighbour is what keeps equal elements in order. With [#b: 1, #a:
        // 2, #B: 0], #a moves before #b, then #B meets an equal #b and stays, giving [#a: 2, #b:
        // 1, #B: 0].
        for (size_t k = j; k > 0 && compareValues(items[(k - 1) * stride], items[k * stride]) > 0; --k) {
            // Key and value move together; swapping the key alone would hand it the value of its
            // neighbour.
            for (size_t i = 0; i < stride; ++i)
                std::swap(items[(k - 1) * stride + i], items[k * stride + i]);
        }
    }
}

// Small pseudo-random numbers, the same in every run.
struct Sequence {
    uint32_t state = 12345;
    // Gives 0 to below - 1; below must be greater than zero, as it is the divisor. The unsigned
    // product wraps by rule, so the row is the same on every platform. The upper 16 bits are used
    // because the low bits of such a generator repeat after a few steps. From 12345 the first
    // upper half is 54236, so a first next(2) gives 0.
    int32_t next(int32_t below) {
        state = state * 1103515245u + 12345u;
        return int32_t((state >> 16) % uint32_t(below));
    }
};

// Equal keys (1 and 1.0, "b" and "B", #a and "A", void and 0) are told apart by their text, so the
// table shows that they keep their order.
TEST_F(BuiltinsTest, SortKeepsTheInsertionSortOrderForEveryMixOfKinds) {
    // Mixed numbers and texts can compare in a circle: 9 is below "10" as a number, "10" is below
    // "9" as a text, and "9" equals 9. No single order is then right, and the result depends on
    // which elements are compared when. The expected list therefore comes from the insertion sort
    // and not from a check that neighbours are in order.
    const LingoValue v;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<LingoValue> cases = {
        list({integer(3), real(1.0), integer(2), integer(1), real(2.0), integer(-5), real(0.5)}),
        list({integer(2), v, integer(0), integer(-1), v, real(0.0)}),
        list({real(2), real(nan), integer(1), real(nan), integer(0)}),
        list({text("b"), text("B"), text("a"), text("A"), text("ab"), text(""), text("Ab"), v}),
        list({sym("b"), text("B"), sym("a"), text("a"), text("c"), sym("q"), text("Q"), text("A")}),
        list({list({integer(2)}), list({integer(1)}), LingoValue::point(1, 2), LingoValue::rect(1, 2, 3, 4),
              text("[1]"), propList()}),
        // Numbers with texts: 10 > "9" as numbers, "9" > "10" as texts, "10" = 10.
        list({text("10"), integer(9), text("9"), integer(10), text("abc"), real(2.5), text("2.5"), v}),
        list({integer(10), text("5a"), integer(9), text("a"), integer(1), sym("x")}),
        propList({sym("b"), integer(1), sym("a"), integer(2), sym("B"), integer(3), sym("a"), integer(4)}),
        propList({integer(2), text("x"), text("1"), text("y"), integer(1), text("z"), text("b"), text("w")}),
        propList({sym("b"), integer(1), sym("a"), integer(2), sym("c")}),  // a key without value
        LingoValue::point(5, -5),
        LingoValue::rect(4, 3, 2, 1),
    };
    // Longer lists, so that the merges have more than one run to merge.
    Sequence random;
    // All four lists draw from one generator in a fixed order, so adding or moving a draw in the
    // loop changes every list that follows from it.
    LingoValue numbers = list();
    LingoValue texts = list();
    LingoValue mixed = list();
    LingoValue pairs = propList();
    const char* words[] = {"a", "A", "b", "B", "ab", "Ab", "10", "9"};
    for (int i = 0; i < 300; ++i) {
        // Integers and floats of the same value compare equal but print differently, 7 against
        // 7.0000, so a swap of equals is noticed.
        numbers.append(random.next(2) ? integer(random.next(20)) : real(random.next(20)));
        texts.append(text(words[random.next(8)]));
        mixed.append(random.next(2) ? integer(random.next(20)) : text(words[random.next(8)]));
        // Only ten different keys for 300 pairs, so about thirty pairs share each key. The value i
        // records where a pair started and shows whether equal keys kept their order.
        pairs.append(integer(random.next(10)));
        pairs.append(integer(i));
    }
    for (LingoValue* longer : {&numbers, &texts, &mixed, &pairs})
        cases.push_back(*longer);

    // Each case is copied twice, once for each sort, since both work in place. The original stays
    // unsorted for the failure message.
    for (const LingoValue& original : cases) {
        const LingoValue expected = deepCopy(original);
        insertionSorted(expected);
        const LingoValue sorted = deepCopy(original);
        call("sort", {sorted});
        EXPECT_EQ(literal(sorted), literal(expected)) << literal(original);
    }
}

// The input runs 0, 999, 998 down to 1 and then starts again, a hundred times over. A sort that
// swaps neighbours would need about 2.5 billion swaps here, so this size also shows that sort does
// not go about it that way.
TEST_F(BuiltinsTest, SortOrdersAHundredThousandIntegers) {
    constexpr int32_t count = 100000;
    LingoValue numbers = list();
    for (int32_t i = 0; i < count; ++i)
        numbers.append(integer((count - i) % 1000));  // descending runs, every number 100 times
    call("sort", {numbers});
    // The size is settled first, because the loop below reads every index up to count.
    ASSERT_EQ(numbers.listSize(), size_t(count));
    // Each of the numbers 0 to 999 occurs 100 times, so position i must hold i / 100: positions 0
    // to 99 hold 0 and position 250 holds 2. The loop stops at the first mismatch instead of
    // reporting thousands.
    for (int32_t i = 0; i < count; ++i)
        ASSERT_EQ(numbers.item(size_t(i)).rawInteger(), i / 100) << i;
}

// Calls that only read: their results.
TEST_F(BuiltinsTest, ReadingListsAndPropertyLists) {
    // Many rows share these two lists, which works only because the functions in this table leave
    // their arguments alone. A function that changes a list belongs in the table above.
    const LingoValue pairs = propList({sym("a"), integer(1), sym("b"), integer(2), sym("c"), integer(3)});
    const LingoValue textKeys = propList({text("a"), integer(1)});
    struct Case {
        const char* name;
        std::vector<LingoValue> arguments;
        const char* expected;
    };
    // The answer for "not found" depends on the function: getPos and getOne give 0, while findPos
    // and getaProp give void. getOne gives the property on a property list but the position on a
    // plain one. max and min look inside a single list argument, even a nested one, but give a
    // property list back whole. Among equals the first wins, so max of 7 and 7.0 is 7 and min of
    // 1.0 and 1 is 1.0000.
    const Case cases[] = {
        {"count", {text("abc")}, "0"},
        {"count", {pairs}, "3"},
        {"count", {list({integer(1), integer(2)})}, "2"},
        {"count", {LingoValue::rect(1, 2, 3, 4)}, "4"},
        {"count", {}, "0"},
        {"getAt", {list({integer(5), integer(6)}), integer(2)}, "6"},
        {"getAt", {list({integer(5), integer(6)}), integer(3)}, "<Void>"},
        {"getAt", {list({integer(5), integer(6)}), integer(0)}, "<Void>"},
        {"getAt", {pairs, integer(2)}, "2"},
        {"getAt", {pairs, integer(4)}, "<Void>"},
        {"getAt", {text("abc"), integer(1)}, "<Void>"},
        {"getLast", {pairs}, "3"},
        {"getLast", {list()}, "<Void>"},
        {"getLast", {LingoValue::point(1, 2)}, "2"},
        {"getLast", {integer(5)}, "<Void>"},
        {"getPos", {list({integer(1), integer(2), integer(3)}), integer(2)}, "2"},
        {"getPos", {list({integer(1)}), integer(5)}, "0"},
        {"getPos", {pairs, integer(2)}, "2"},
        {"getPos", {text("abc"), text("b")}, "0"},
        {"getOne", {pairs, integer(2)}, "#b"},
        {"getOne", {pairs, integer(7)}, "0"},
        {"getOne", {list({integer(4), integer(5)}), integer(5)}, "2"},
        {"getaProp", {pairs, sym("B")}, "2"},
        {"getaProp", {pairs, sym("z")}, "<Void>"},
        {"getaProp", {textKeys, sym("a")}, "<Void>"},
        {"getaProp", {textKeys, text("A")}, "1"},
        {"getaProp", {pairs, text("c")}, "3"},
        {"getaProp", {list({integer(5), integer(6)}), integer(2)}, "6"},
        {"getaProp", {integer(5), integer(1)}, "<Void>"},
        {"getProp", {pairs, sym("a")}, "1"},
        {"getPropAt", {pairs, integer(2)}, "#b"},
        {"getPropAt", {pairs, integer(4)}, "<Void>"},
        {"getPropAt", {list({integer(1)}), integer(1)}, "<Void>"},
        {"findPos", {pairs, sym("c")}, "3"},
        {"findPos", {pairs, sym("z")}, "<Void>"},
        {"findPos", {textKeys, sym("a")}, "<Void>"},
        {"findPos", {list({integer(5), integer(6)}), integer(2)}, "2"},
        {"findPos", {list({integer(5), integer(6)}), integer(3)}, "<Void>"},
        {"findPos", {list({integer(5), integer(6)}), integer(0)}, "<Void>"},
        {"findPos", {LingoValue(), integer(1990)}, "<Void>"},
        {"findPos", {}, "<Void>"},
        {"max", {integer(3), integer(7), real(7.0)}, "7"},
        {"max", {}, "<Void>"},
        {"max", {list()}, "<Void>"},
        {"max", {list({integer(4), integer(9)})}, "9"},
        {"max", {list({list({integer(4), integer(9)})})}, "9"},
        {"max", {list({integer(5)})}, "5"},
        {"max", {integer(5)}, "5"},
        {"max", {pairs}, "[#a: 1, #b: 2, #c: 3]"},
        {"max", {text("abc"), text("ABD")}, "\"ABD\""},
        {"min", {integer(3), integer(1), integer(2)}, "1"},
        {"min", {list({integer(4), text("2"), integer(3)})}, "\"2\""},
        {"min", {real(1.0), integer(1)}, "1.0000"},
        {"list", {integer(1), text("a")}, "[1, \"a\"]"},
        {"list", {}, "[]"},
        {"duplicate", {pairs}, "[#a: 1, #b: 2, #c: 3]"},
        {"nothing", {integer(1)}, "<Void>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(literal(call(c.name, c.arguments)), c.expected) << describe(c.name, c.arguments);
}

TEST_F(BuiltinsTest, PointsAndRects) {
    struct Case {
        const char* name;
        std::vector<LingoValue> arguments;
        const char* expected;
    };
    const LingoValue box = LingoValue::rect(0, 0, 10, 10);
    // A rect includes its first two sides and excludes its last two, so (9, 9) is inside the box
    // and (10, 5) is not. An intersection without area gives all zeros. What is not a rect counts
    // as zeros, which pulls the union with 7 to (0, 0). Only two points together are spread into
    // four numbers by rect. offset moves its argument when that is a point or rect: point(1, 2)
    // lacks the last two numbers, which count as 0, and adding 1 to all gives rect(2, 3, 1, 1).
    const Case cases[] = {
        {"point", {integer(1), text("2")}, "point(1, \"2\")"},
        {"point", {}, "point(<Void>, <Void>)"},
        {"rect", {LingoValue::point(1, 2), LingoValue::point(3, 4)}, "rect(1, 2, 3, 4)"},
        {"rect", {LingoValue::point(1, 2), integer(5)}, "rect(point(1, 2), 5, <Void>, <Void>)"},
        {"rect", {integer(1), integer(2), integer(3), integer(4)}, "rect(1, 2, 3, 4)"},
        {"rect", {integer(1), real(2.5)}, "rect(1, 2.5000, <Void>, <Void>)"},
        {"intersect", {box, LingoValue::rect(5, 5, 20, 20)}, "rect(5, 5, 10, 10)"},
        {"intersect", {box, LingoValue::rect(20, 20, 30, 30)}, "rect(0, 0, 0, 0)"},
        {"intersect", {box, LingoValue::rect(10, 0, 20, 10)}, "rect(0, 0, 0, 0)"},  // touching only
        {"intersect", {box, list({text("2"), integer(2), integer(8), integer(8)})}, "rect(2, 2, 8, 8)"},
        {"union", {LingoValue::rect(0, 0, 1, 1), LingoValue::rect(5, 5, 6, 6)}, "rect(0, 0, 6, 6)"},
        {"union", {LingoValue::rect(1, 1, 2, 2), integer(7)}, "rect(0, 0, 2, 2)"},
        {"inside", {LingoValue::point(0, 0), box}, "1"},
        {"inside", {LingoValue::point(9, 9), box}, "1"},
        {"inside", {LingoValue::point(10, 5), box}, "0"},
        {"inside", {LingoValue::point(5, -1), box}, "0"},
        {"inside",
         {list({integer(1), integer(1)}), list({integer(0), integer(0), integer(2), integer(2)})},
         "1"},
        {"offsetRect", {LingoValue::rect(1, 2, 3, 4), integer(10), integer(20)}, "rect(11, 22, 13, 24)"},
        {"offset", {LingoValue::rect(1, 2, 3, 4), integer(1), integer(-1)}, "rect(2, 1, 4, 3)"},
        {"offset", {LingoValue::point(1, 2), integer(1), integer(1)}, "rect(2, 3, 1, 1)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(literal(call(c.name, c.arguments)), c.expected) << describe(c.name, c.arguments);
}

TEST_F(BuiltinsTest, TypeTestsAndIlk) {
    // Both values below carry the address of this integer in place of a real object, so rows that
    // use them may test the kind but must not need the object's contents.
    int storage = 0;
    const LingoValue xobject = LingoValue::xobject(reinterpret_cast<XObjectInstance*>(&storage));
    const LingoValue window = LingoValue::window(reinterpret_cast<MovieWindow*>(&storage));
    struct Case {
        const char* name;
        std::vector<LingoValue> arguments;
        const char* expected;
    };
    // A missing argument counts as void, so voidp() is 1. With one argument ilk names the kind;
    // with two it answers 1 or 0. The name #list is the wide one and also accepts points and
    // property lists, whereas #propList refuses a plain list. A member reference counts as an
    // object, a cast library does not.
    const Case cases[] = {
        {"voidp", {LingoValue()}, "1"},
        {"voidp", {integer(0)}, "0"},
        {"voidp", {}, "1"},
        {"symbolp", {sym("a")}, "1"},
        {"symbolp", {text("a")}, "0"},
        {"stringp", {text("")}, "1"},
        {"integerp", {integer(1)}, "1"},
        {"integerp", {real(1.0)}, "0"},
        {"floatp", {real(1.0)}, "1"},
        {"listp", {propList()}, "1"},
        {"listp", {LingoValue::point(1, 2)}, "1"},
        {"listp", {text("[]")}, "0"},
        {"objectp", {list()}, "1"},
        {"objectp", {LingoValue::memberRef(1, 1)}, "1"},
        {"objectp", {xobject}, "1"},
        {"objectp", {window}, "1"},
        {"objectp", {integer(1)}, "0"},
        {"objectp", {text("a")}, "0"},
        {"objectp", {LingoValue::castLib(1)}, "0"},
        {"ilk", {LingoValue::point(1, 2)}, "#point"},
        {"ilk", {LingoValue()}, "#void"},
        {"ilk", {real(1.0)}, "#float"},
        {"ilk", {propList()}, "#propList"},
        {"ilk", {xobject}, "#instance"},
        {"ilk", {LingoValue::varRef(intern("x"))}, "#void"},
        {"ilk", {LingoValue::memberRef(1, 1)}, "#member"},
        {"ilk", {window}, "#window"},
        {"ilk", {LingoValue::point(1, 2), sym("list")}, "1"},
        {"ilk", {LingoValue::point(1, 2), sym("point")}, "1"},
        {"ilk", {propList(), sym("LIST")}, "1"},
        {"ilk", {propList(), sym("propList")}, "1"},
        {"ilk", {list(), sym("propList")}, "0"},
        {"ilk", {integer(1), sym("list")}, "0"},
        {"ilk", {integer(1), sym("integer")}, "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(literal(call(c.name, c.arguments)), c.expected) << describe(c.name, c.arguments);
    // These kinds have no row above, so their names are asked for directly. An argument list is
    // called void, as a variable reference is.
    EXPECT_EQ(ilkName(ValueKind::ArgList), "void");
    EXPECT_EQ(ilkName(ValueKind::Picture), "picture");
}

TEST_F(BuiltinsTest, ConversionsAndText) {
    // Read by the rows that convert a bare word: the text "gCount" gives 5 through this global,
    // while gName holds a text that is no number and gives void.
    findOrCreateGlobal(intern("gCount")) = integer(5);
    findOrCreateGlobal(intern("gName")) = text("x");
    struct Case {
        const char* name;
        std::vector<LingoValue> arguments;
        const char* expected;
    };
    // integer rounds halves away from zero and stops at the 32-bit limit, so "1e10" gives
    // 2147483647. abs drops the fraction of a text instead, making "-4.7" into 4, and leaves the
    // smallest integer as it is, since its positive does not fit. length counts the printed form:
    // 1.5 prints as 1.5000, six characters. numToChar keeps the low eight bits, so 321 becomes 65,
    // the letter A. chars pulls its bounds into the text, and offset ignores letter case, finding
    // "bc" at 2 in "xBCbc".
    const Case cases[] = {
        {"string", {integer(12)}, "\"12\""},
        {"string", {sym("a")}, "\"a\""},
        {"string", {LingoValue()}, "\"\""},
        {"length", {text("abc")}, "3"},
        {"length", {real(1.5)}, "6"},
        {"length", {sym("ab")}, "2"},
        {"integer", {text("2.5")}, "3"},
        {"integer", {text("-2.5")}, "-3"},
        {"integer", {text("12")}, "12"},
        {"integer", {text(" 7 apples")}, "7"},  // anything after the literal is ignored
        {"integer", {text("#a")}, "<Void>"},
        {"integer", {text("\"5\"")}, "<Void>"},
        {"integer", {text("1e10")}, "2147483647"},
        {"integer", {LingoValue()}, "0"},
        {"integer", {real(2.5)}, "3"},
        {"integer", {text("gCount")}, "5"},  // a bare word reads the global of that name
        {"integer", {text("gName")}, "<Void>"},
        {"integer", {text("gUnknown")}, "<Void>"},
        {"float", {text("2.5")}, "2.5000"},
        {"float", {sym("a")}, "0.0000"},
        {"float", {integer(3)}, "3.0000"},
        {"abs", {integer(-3)}, "3"},
        {"abs", {real(-2.5)}, "2.5000"},
        {"abs", {text("-4.7")}, "4"},
        {"abs", {integer(std::numeric_limits<int32_t>::min())}, "-2147483648"},
        {"sqrt", {integer(4)}, "2.0000"},
        {"value", {text("[1, #a, \"b\"]")}, "[1, #a, \"b\"]"},
        {"value", {text("  12 and more")}, "12"},
        {"value", {text("gCount")}, "5"},
        {"value", {integer(5)}, "5"},
        {"symbol", {text("abc")}, "#abc"},
        {"symbol", {sym("x")}, "#x"},
        {"symbol", {integer(12)}, "#12"},
        {"charToNum", {text("A")}, "65"},
        {"charToNum", {text("")}, "0"},
        {"charToNum", {text("\xE9")}, "233"},
        {"charToNum", {integer(12)}, "49"},
        {"numToChar", {integer(321)}, "\"A\""},
        {"numToChar", {integer(-1)}, "\"\xFF\""},
        {"chars", {text("abcdef"), integer(2), integer(4)}, "\"bcd\""},
        {"chars", {text("abcdef"), integer(0), integer(2)}, "\"ab\""},
        {"chars", {text("abcdef"), integer(5), integer(2)}, "\"\""},
        {"chars", {text("abc"), integer(2), integer(99)}, "\"bc\""},
        {"chars", {integer(12345), integer(2), integer(3)}, "\"23\""},
        {"offset", {text("B"), text("abc")}, "2"},
        {"offset", {text(""), text("abc")}, "1"},
        {"offset", {text("x"), text("abc")}, "0"},
        {"offset", {text(""), text("")}, "0"},
        {"offset", {text("bc"), text("xBCbc")}, "2"},
        {"offset", {integer(3), integer(123)}, "3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(literal(call(c.name, c.arguments)), c.expected) << describe(c.name, c.arguments);

    // Tested outside the table because NaN is unequal to itself and its printed form is not
    // something to depend on.
    EXPECT_TRUE(std::isnan(call("sqrt", {integer(-1)}).rawFloat()));
    const LingoValue zero = call("numToChar", {integer(256)});
    // 256 has a low byte of 0, which gives a text of one zero byte. The length is passed because a
    // C string would end at that byte and compare as empty.
    EXPECT_EQ(zero.stringBytes(), std::string_view("\0", 1));
    const LingoValue original = text("same");
    const LingoValue converted = call("string", {original});
    // A text is handed back as the same block, not as a copy with equal contents; value does the
    // same with a list below.
    EXPECT_EQ(converted.blockIdentity(), original.blockIdentity());
    const LingoValue made = call("list");
    EXPECT_EQ(call("value", {made}).blockIdentity(), made.blockIdentity());
}

TEST_F(BuiltinsTest, RandomIsRepeatableInHeadlessRuns) {
    // Set before the first draw, because the numbers expected below follow from the headless seed.
    session().headlessMode = true;
    EXPECT_EQ(toInteger(call("random", {integer(10)})), 7);
    // The state is 3777279546 in decimal, and its remainder by 10 plus 1 is the 7 just drawn.
    EXPECT_EQ(randomState().state, 0xE124B63Au);  // one xorshift step from the headless seed
    // The next state is 2342155435, whose remainder by 1000 is 435, so 436 is drawn.
    EXPECT_EQ(toInteger(call("random", {integer(1000)})), 436);
    // random(0) still advances the generator.
    EXPECT_EQ(toInteger(call("random", {integer(0)})), 1);
    // A third step has been taken although the limit was 0. Skipping it would shift every later
    // number in a headless run.
    EXPECT_EQ(randomState().state, 0x64E1B3ACu);
    EXPECT_EQ(toInteger(call("random", {integer(-5)})), 1);

    // A fresh state starts the row again from the seed, so the second twenty draws must equal the
    // first twenty.
    randomState() = RandomState{};
    std::vector<int32_t> first;
    for (int i = 0; i < 20; ++i)
        first.push_back(nextRandom(100));
    randomState() = RandomState{};
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(nextRandom(100), first[size_t(i)]);
}

// Both ends must be reachable, so the set has to fill up with all ten numbers. With 1000 draws,
// missing one of them by chance is next to impossible.
TEST_F(BuiltinsTest, RandomStaysInRange) {
    std::set<int32_t> seen;
    for (int i = 0; i < 1000; ++i) {
        const int32_t n = toInteger(call("random", {integer(10)}));
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 10);
        seen.insert(n);
    }
    EXPECT_EQ(seen.size(), 10u);
    // An xorshift generator cannot leave a state of 0 and would give the same number for ever.
    EXPECT_NE(randomState().state, 0u);
    // At the largest limit the remainder is at most 2147483646, so adding 1 still fits and the
    // result does not turn negative.
    EXPECT_GE(nextRandom(std::numeric_limits<int32_t>::max()), 1);
}

TEST_F(BuiltinsTest, InstanceProperties) {
    InstanceBlock object;
    // Names and values are two rows matched by position, so both must have the same length: pName
    // is "kept", and ancestor is void.
    object.propertyNames = {intern("pName"), intern("ancestor")};
    object.propertyValues = {text("kept"), LingoValue()};
    const LingoValue instance = LingoValue::instance(&object);

    EXPECT_EQ(literal(call("getaProp", {instance, sym("PNAME")})), "\"kept\"");
    EXPECT_EQ(literal(call("getProp", {instance, text("pName")})), "<Void>");  // only symbols name properties
    EXPECT_EQ(literal(call("getaProp", {instance, sym("missing")})), "<Void>");
    // An existing name is overwritten in its place, whatever function of the pair is used. A new
    // symbol is added at the end of both rows, and a text key adds nothing, which is why three
    // names are expected afterwards.
    call("setaProp", {instance, sym("pName"), integer(3)});
    call("setProp", {instance, sym("pAdded"), integer(4)});
    call("setaProp", {instance, text("pText"), integer(5)});
    EXPECT_EQ(literal(object.propertyValues[0]), "3");
    // Stops the test when the third name is missing, because the next line reads index 2.
    ASSERT_EQ(object.propertyNames.size(), 3u);
    EXPECT_EQ(object.propertyNames[2], intern("pAdded"));
    EXPECT_EQ(literal(call("getaProp", {instance, sym("pAdded")})), "4");
}

TEST_F(BuiltinsTest, AppendOnAnXObjectGoesToTheHook) {
    int storage = 0;
    const LingoValue document = LingoValue::xobject(reinterpret_cast<XObjectInstance*>(&storage));
    std::vector<std::string> appended;
    // What the hook answers, changed between the two calls to show that append gives void either
    // way.
    bool handles = true;
    // The hook works on locals of this test by reference, so it must not be called once the test
    // has returned.
    builtinHooks().appendToObject = [&](const LingoValue& object, const LingoValue& item) {
        // The hook must receive the very object that was appended to, so identity is compared and
        // not a printed form.
        EXPECT_EQ(object.blockIdentity(), document.blockIdentity());
        appended.push_back(literal(item));
        return handles;
    };
    EXPECT_TRUE(call("append", {document, LingoValue::memberRef(1, 3)}).isVoid());
    handles = false;
    EXPECT_TRUE(call("append", {document, integer(2)}).isVoid());
    EXPECT_EQ(appended, (std::vector<std::string>{"(member 3 of castLib 1)", "2"}));
    // Lists never reach the hook.
    const LingoValue items = list();
    call("append", {items, integer(1)});
    EXPECT_EQ(appended.size(), 2u);
    EXPECT_EQ(literal(items), "[1]");
}

TEST_F(BuiltinsTest, StoredValuesAreRetainedAndReleased) {
    const LingoValue items = list();
    const LingoValue word = text("word");
    call("add", {items, word});
    // The list has one item, so writing at 3 puts 0 at 2 and gives ["word", 0, "word"]. With the
    // local variable that makes three references.
    call("setAt", {items, integer(3), word});
    EXPECT_EQ(word.referenceCount(), 3);
    {
        // The value read shares the block instead of copying the text. Its own reference, the
        // fourth, lasts until the end of this scope.
        const LingoValue read = call("getAt", {items, integer(1)});
        EXPECT_EQ(read.blockIdentity(), word.blockIdentity());
        EXPECT_EQ(word.referenceCount(), 4);
    }
    EXPECT_EQ(word.referenceCount(), 3);
    // Overwriting releases the old value just as deleting does. Nothing moves here, so the second
    // copy is still at position 3 for the next line.
    call("setAt", {items, integer(1), integer(0)});
    call("deleteAt", {items, integer(3)});
    EXPECT_EQ(word.referenceCount(), 1);

    const LingoValue pairs = propList();
    const LingoValue key = text("key");
    // A property list holds its key as well as its value, so both counts rise, and deleteProp has
    // to release both.
    call("setaProp", {pairs, key, word});
    EXPECT_EQ(key.referenceCount(), 2);
    EXPECT_EQ(word.referenceCount(), 2);
    call("deleteProp", {pairs, key});
    EXPECT_EQ(key.referenceCount(), 1);
    EXPECT_EQ(word.referenceCount(), 1);

    // The source list is temporary and gone after this statement, so the one extra reference to
    // the word belongs to the copy. A count of 3 would mean that the source or an argument was
    // never released.
    const LingoValue copy = call("duplicate", {list({list({word})})});
    EXPECT_EQ(word.referenceCount(), 2);
    EXPECT_EQ(items.referenceCount(), 1);
    EXPECT_EQ(copy.referenceCount(), 1);
}

}  // namespace
}  // namespace tovrank
