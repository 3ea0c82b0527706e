#include "lingo/Literal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RuntimeFixture.h"
#include "ValueBuilders.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/Runtime.h"
#include "lingo/Symbols.h"
#include "lingo/ValueOps.h"
#include "support/LogCapture.h"

namespace tovrank {
namespace {

using lingotest::literal;

class LiteralTest : public lingotest::RuntimeTest {};

TEST_F(LiteralTest, ParsesEveryKindOfLiteral) {
    // Stored as gKnown but looked up below as "gKNOWN", so the 9 comes back only if global names
    // ignore case.
    findOrCreateGlobal(intern("gKnown")) = LingoValue::integer(9);
    struct Case {
        std::string text;
        const char* expected;  // literal form
        // Counts the characters consumed, as every case starts at 0. "1e" gives 1 because an
        // exponent without digits is left unread, while "-" gives 0 because no number follows.
        size_t cursorAfter;
    };
    // Malformed input still yields a value: an unclosed list or string ends with the text, "@"
    // inside a list is skipped, and an integer too large for 32 bits stops at 2147483647.
    const std::vector<Case> cases = {
        {"[1, 2.5, #b, [:], [#x: 3]]", "[1, 2.5000, #b, [:], [#x: 3]]", 26},
        {"[#a: 1, #b: 2]", "[#a: 1, #b: 2]", 14},
        {"[ : ]", "[:]", 5},
        {"[]", "[]", 2},
        {"[1 2,,3]", "[1, 2, 3]", 8},  // the second comma starts no value and is dropped
        {"[1, 2", "[1, 2]", 5},
        {"[1, @, 2]", "[1, 2]", 9},
        {"[\"a\": [1]]", "[\"a\": [1]]", 10},
        {"\"abc", "\"abc\"", 4},
        {"\"a\" rest", "\"a\"", 3},
        {"\"\"", "\"\"", 2},
        {"  \t\r\n#sym_1 x", "#sym_1", 11},
        {"#", "#", 1},
        {"42", "42", 2},
        {"-7", "-7", 2},
        {"7x", "7", 1},
        {"-12.5", "-12.5000", 5},
        {".5", "0.5000", 2},
        {"5.", "5.0000", 2},
        {"1e3", "1000.0000", 3},
        {"1e", "1", 1},
        {"99999999999", "2147483647", 11},
        {"-", "<Void>", 0},
        {"-.", "<Void>", 0},
        {"@", "<Void>", 0},
        {"", "<Void>", 0},
        {"   ", "<Void>", 3},
        {"void", "<Void>", 4},
        {"TRUE", "1", 4},
        {"False", "0", 5},
        {"EMPTY", "\"\"", 5},
        {"empty", "\"\"", 5},
        {"gKNOWN", "9", 6},
        {"fresh_1", "<Void>", 7},
    };
    for (const Case& c : cases) {
        size_t cursor = 0;
        LingoValue value = parseLiteral(c.text, cursor);
        EXPECT_EQ(literal(value), c.expected) << c.text;
        EXPECT_EQ(cursor, c.cursorAfter) << c.text;
    }
    // A bare word names a global, created when absent.
    EXPECT_NE(findGlobal(intern("fresh_1")), nullptr);
}

// A decimal point or an exponent is enough to make a Float, even when the value is whole, as in
// 3.0 and 3E1.
TEST_F(LiteralTest, ParsedNumbersHaveTheirKinds) {
    struct Case {
        const char* text;
        ValueKind kind;
    };
    for (const Case& c :
         {Case{"3", ValueKind::Integer}, Case{"3.0", ValueKind::Float}, Case{"3E1", ValueKind::Float},
          Case{"-3", ValueKind::Integer}, Case{"\"3\"", ValueKind::String}}) {
        size_t cursor = 0;
        EXPECT_EQ(parseLiteral(c.text, cursor).kind(), c.kind) << c.text;
    }
}

TEST_F(LiteralTest, ListsMadeOfKeysBecomePropertyLists) {
    size_t cursor = 0;
    LingoValue value = parseLiteral("[#a: 1, #b: [#c: \"d\"]]", cursor);
    ASSERT_EQ(value.kind(), ValueKind::PropList);
    // Keys and values share one flat sequence, so two pairs count as 4 items; item 3, counted from
    // 0, is the value stored under #b.
    EXPECT_EQ(value.listSize(), 4u);
    EXPECT_EQ(value.item(3).kind(), ValueKind::PropList);
}

TEST_F(LiteralTest, DeepNestingAndEndlessTextsEnd) {
    // 100000 open brackets would exhaust the stack if each one cost a level of unbounded
    // recursion. The cursor must still reach the end of the text.
    const std::string deep(100000, '[');
    size_t cursor = 0;
    LingoValue value = parseLiteral(deep, cursor);
    EXPECT_EQ(value.kind(), ValueKind::List);
    EXPECT_EQ(cursor, deep.size());

    // Each "@" starts no value, so the parser has to step over it by itself or the loop would
    // never reach the closing bracket.
    const std::string junk = "[" + std::string(1000, '@') + "]";
    cursor = 0;
    EXPECT_EQ(literal(parseLiteral(junk, cursor)), "[]");
    EXPECT_EQ(cursor, junk.size());

    cursor = 50;  // beyond the text
    EXPECT_TRUE(parseLiteral("abc", cursor).isVoid());
}

// Records the calls that reach the built-in "probe" (and "go").
std::vector<std::string>* recordedCalls = nullptr;

// Builds one line per call, such as "probe(1, #a)". Needs recordedCalls to be set, as it is
// dereferenced without a check.
void recordCall(const char* name, std::span<const LingoValue> args) {
    std::string line = std::string(name) + "(";
    for (size_t i = 0; i < args.size(); ++i)
        line += (i ? ", " : "") + literalText(args[i]);
    recordedCalls->push_back(line + ")");
}

class CommandTextTest : public lingotest::RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // The handlers capture nothing, so this pointer is their only way to the fixture's own
        // list.
        recordedCalls = &calls;
        registerBuiltin("probe", [](LingoValue& result, std::span<const LingoValue> args) {
            recordCall("probe", args);
            result = LingoValue::integer(1);
        });
        registerBuiltin("go", [](LingoValue&, std::span<const LingoValue> args) { recordCall("go", args); });
    }
    void TearDown() override {
        recordedCalls = nullptr;
        RuntimeTest::TearDown();
    }
    std::vector<std::string> calls;
};

TEST_F(CommandTextTest, ArgumentsAreReadAsLiterals) {
    struct Case {
        const char* text;
        const char* call;  // nullptr: nothing is called
    };
    // At most eight arguments are passed on, so 9 and 10 are dropped. For go, the words "to" and
    // "frame" are skipped, and a bare "go" still passes one Void where a bare "probe" passes none.
    const Case cases[] = {
        {"probe()", "probe()"},
        {"probe", "probe()"},
        {"  probe  (  )  ", "probe()"},
        {"probe 1, #a, 2.5", "probe(1, #a, 2.5000)"},
        {"probe(1, #a, 2.5)", "probe(1, #a, 2.5000)"},
        {"PROBE \"a, b\"", "probe(\"a, b\")"},
        {"probe(1,2,3,4,5,6,7,8,9,10)", "probe(1, 2, 3, 4, 5, 6, 7, 8)"},
        {"probe 1 2", "probe(1)"},  // no comma: reading stops
        {"probe [1, 2], [#a: 1]", "probe([1, 2], [#a: 1])"},
        {"probe @", "probe(<Void>)"},
        {"go to frame 5", "go(5)"},
        {"go frame 5", "go(5)"},
        {"go 5", "go(5)"},
        {"go to \"IntroEnd\"", "go(\"IntroEnd\")"},
        {"GO TO FRAME \"x\"", "go(\"x\")"},
        {"go", "go(<Void>)"},
        {"", nullptr},
        {" \t\r\n", nullptr},
    };
    for (const Case& c : cases) {
        // The list is compared whole, so calls left from the previous case would fail this one.
        calls.clear();
        runCommandText(c.text);
        if (c.call) {
            EXPECT_EQ(calls, std::vector<std::string>{c.call}) << c.text;
        } else {
            EXPECT_TRUE(calls.empty()) << c.text;
        }
    }
}

// The second run differs in its arguments but not in its name, and must add nothing to the log.
TEST_F(CommandTextTest, UnknownCommandsAreReportedOnce) {
    LogCapture log;
    runCommandText("nothingHere 1");
    runCommandText("nothingHere");
    EXPECT_EQ(log.text(), "[lingo] handler niet gevonden: nothingHere\n");
}

}  // namespace
}  // namespace tovrank
