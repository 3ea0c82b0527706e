/*
 * Runs hand-assembled Lingo bytecode through the interpreter and checks returned values, log lines
 * and the runtime state left behind. A typical test registers names and literals in a TestScript,
 * appends instructions to an Assembler, stores the bytes as a handler and starts it with
 * callHandler; results are compared in their literal text form, so strings carry quotes. Engine
 * hooks, a log capture and a lowered runaway budget must be in place before the handler starts.
 * The stack, call depth, abort flag and globals belong to one shared runtime, which is why loops
 * whose cases can abort or leave globals behind begin each round with resetLingoLayer.
 */
#include "lingo/Interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RuntimeFixture.h"
#include "ScriptBuilder.h"
#include "ValueBuilders.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/Chunks.h"
#include "lingo/Objects.h"
#include "lingo/Runtime.h"
#include "lingo/Symbols.h"
#include "lingo/ValueOps.h"
#include "support/LogCapture.h"

namespace tovrank {
namespace {

using lingotest::Assembler;
using lingotest::integer;
using lingotest::literal;
using lingotest::TestScript;
using lingotest::text;

class InterpreterTest : public lingotest::RuntimeTest {
  protected:
    // The vector is a parameter of this function, so the argument pointer stays valid for the
    // whole call. An empty vector gives a count of 0, the same as a call without arguments.
    LingoValue run(TestScript& script, std::string_view handler, std::vector<LingoValue> arguments = {}) {
        return callHandler(&script.record, script.find(handler), arguments.data(), int(arguments.size()));
    }
    // Runs `code` followed by a return of the value on top, as handler "f" of a fresh script.
    std::string resultOf(TestScript& script, Assembler code) {
        // The code is taken by value because the return is appended here: the caller's assembler
        // keeps its own bytes. Literal and name operands in it are indexes into this same script,
        // so they must have been made with the script that is passed in.
        script.returnTop(code);
        script.handler("f", code);
        return literal(run(script, "f"));
    }
};

// ---- decoding ---------------------------------------------------------------------------------------

TEST(InstructionDecoding, OperandWidthsFoldIntoOneOpcode) {
    // The two top bits of the first byte choose the operand width: below 0x40 none, from 0x40 one
    // byte, from 0x80 two, from 0xC0 four, high byte first. The wider forms fold onto the one-byte
    // opcode, so 0x84 and 0xC4 both report 0x44. The bytes 0x84 0x01 0x02 give 1 * 256 + 2 = 258
    // and a size of 3, the opcode byte included.
    struct Case {
        std::vector<uint8_t> bytes;
        uint8_t opcode;
        int32_t operand;
        int32_t size;
    };
    const Case cases[] = {
        {{0x3F}, 0x3F, 0, 1},
        {{0x44, 0x05}, 0x44, 5, 2},
        {{0x84, 0x01, 0x02}, 0x44, 258, 3},
        {{0xC4, 0x00, 0x00, 0x01, 0x00}, 0x44, 256, 5},
        {{0xC4, 0xFF, 0xFF, 0xFF, 0xFE}, 0x44, -2, 5},
        {{0xFF, 0x00, 0x00, 0x00, 0x01}, 0x7F, 1, 5},
        {{0x84, 0x01}, 0, 0, 0},              // operand cut off by the end of the code
        {{0xC4, 0x00, 0x00, 0x01}, 0, 0, 0},  // likewise
    };
    for (const Case& c : cases) {
        const DecodedInstruction instruction = decodeInstruction(Bytes(c.bytes), 0);
        EXPECT_EQ(instruction.size, c.size) << int(c.bytes[0]);
        // A size of 0 means that no instruction could be read; the opcode and operand are not
        // compared then.
        if (c.size == 0) continue;
        EXPECT_EQ(instruction.opcode, c.opcode) << int(c.bytes[0]);
        EXPECT_EQ(instruction.operand, c.operand) << int(c.bytes[0]);
    }
    // Offset 1 is just past the single byte and -1 lies before it. Both must give size 0, since
    // that is how a reader learns that there is nothing to execute at an offset.
    const std::vector<uint8_t> one = {0x03};
    EXPECT_EQ(decodeInstruction(Bytes(one), 1).size, 0);
    EXPECT_EQ(decodeInstruction(Bytes(one), -1).size, 0);
}

TEST_F(InterpreterTest, PushOperandsAreSignExtendedByWidth) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* expected;
    };
    // The same value depends on opcode and width: 0x41 0xFF pushes -1, while 0x6E 0xFF and 0x6F
    // 0xFF push 255. At two bytes 0xAE does extend the sign, so 0x80 0x00 becomes -32768. The
    // four-byte operand 0x00010000 of 0xEE is 65536, whose low 16 bits are 0.
    const Case cases[] = {
        {{0x81, 0x01, 0x00}, "256"},
        {{0x41, 0xFF}, "-1"},
        {{0x81, 0xFF, 0xFF}, "-1"},
        {{0xC1, 0xFF, 0xFF, 0xFF, 0xFE}, "-2"},
        {{0xEE, 0x00, 0x01, 0x00, 0x00}, "0"},  // opPushInt16 keeps the low 16 bits
        {{0x6E, 0xFF}, "255"},
        {{0xAE, 0x80, 0x00}, "-32768"},
        {{0x6F, 0xFF}, "255"},
        {{0xEF, 0x80, 0x00, 0x00, 0x00}, "-2147483648"},
        {{0xF1, 0x40, 0x20, 0x00, 0x00}, "2.5000"},  // single-precision bits of 2.5
        {{0x03}, "0"},
    };
    for (const Case& c : cases) {
        TestScript script;
        Assembler code;
        // The bytes are put in directly so that the case fixes the operand width; the assembler's
        // own instruction call would choose one from the value.
        code.bytes = c.bytes;
        EXPECT_EQ(resultOf(script, code), c.expected) << int(c.bytes[0]);
    }
}

// ---- operators --------------------------------------------------------------------------------------

TEST_F(InterpreterTest, BinaryOperatorsPopTheRightOperandFirst) {
    // The case pushes a and then b, so b is on top when the operator runs. Subtraction shows the
    // order: 7 and 2 give 5, where swapped operands would give -5.
    struct Case {
        Opcode opcode;
        LingoValue a, b;
        const char* expected;
    };
    // Division drops the fraction (7 / 2 is 3) and the remainder keeps the sign of the left
    // operand (-7 mod 2 is -1). Text is compared and searched without regard to case. Mixed
    // operands are converted: integer 1 equals text "1", and 1234 contains 23 because both are
    // searched as text. An empty text is found in any text of these cases, an empty one included.
    const Case cases[] = {
        {opAdd, integer(7), integer(2), "9"},
        {opSub, integer(7), integer(2), "5"},
        {opMul, integer(7), integer(2), "14"},
        {opDiv, integer(7), integer(2), "3"},
        {opMod, integer(-7), integer(2), "-1"},
        {opConcat, text("a"), integer(1), "\"a1\""},
        {opConcatSpace, text("a"), text("b"), "\"a b\""},
        {opLess, integer(1), integer(2), "1"},
        {opLess, integer(2), integer(1), "0"},
        {opLessEqual, integer(2), integer(2), "1"},
        {opGreater, integer(1), integer(2), "0"},
        {opGreaterEqual, integer(2), integer(2), "1"},
        {opEqual, text("abc"), text("ABC"), "1"},
        {opNotEqual, integer(1), integer(2), "1"},
        {opNotEqual, integer(1), text("1"), "0"},
        {opAnd, integer(1), integer(0), "0"},
        {opAnd, integer(1), text("2"), "1"},
        {opOr, integer(0), integer(0), "0"},
        {opOr, integer(0), integer(3), "1"},
        {opContains, text("Hello World"), text("WORLD"), "1"},
        {opContains, text("abc"), text(""), "1"},
        {opContains, text("ab"), text("abc"), "0"},
        {opContains, integer(1234), integer(23), "1"},
        {opStartsWith, text("Hello"), text("hE"), "1"},
        {opStartsWith, text("Hello"), text("lo"), "0"},
        {opStartsWith, text(""), text(""), "1"},
    };
    for (const Case& c : cases) {
        TestScript script;
        Assembler code;
        code.op(opPushLiteral, script.literal(c.a)).op(opPushLiteral, script.literal(c.b)).op(c.opcode);
        // The operator and both operands are part of the failure message, since the cases share
        // one assertion.
        EXPECT_EQ(resultOf(script, code), c.expected)
            << int(c.opcode) << " " << literal(c.a) << " " << literal(c.b);
    }
}

TEST_F(InterpreterTest, TextSearchLooksAtLimitedLengths) {
    // The searched text counts up to 2047 bytes, the searched-for text up to 511.
    const std::string longText = std::string(2047, 'a') + "z";
    TestScript script;
    Assembler code;
    code.op(opPushLiteral, script.literal(text(longText)))
        .op(opPushLiteral, script.literal(text("z")))
        .op(opContains);
    EXPECT_EQ(resultOf(script, code), "0");

    // Both texts are 512 bytes and differ only in the last one. With 511 bytes of the searched-for
    // text compared, the x and the y are out of reach and the text counts as a prefix.
    TestScript second;
    Assembler prefix;
    prefix.op(opPushLiteral, second.literal(text(std::string(511, 'b') + "x")))
        .op(opPushLiteral, second.literal(text(std::string(511, 'b') + "y")))
        .op(opStartsWith);
    EXPECT_EQ(resultOf(second, prefix), "1");
}

TEST_F(InterpreterTest, UnaryOperatorsAndEmptyStack) {
    TestScript script;
    Assembler code;
    code.op(opNot);  // nothing on the stack: not void
    EXPECT_EQ(resultOf(script, code), "1");

    TestScript negate;
    Assembler minus;
    minus.op(opPushInt, 5).op(opNegate);
    EXPECT_EQ(resultOf(negate, minus), "-5");

    // Operators on an empty stack see void operands.
    TestScript empty;
    // Void counts as 0 in arithmetic, so adding two missing operands gives the integer 0 and not
    // void.
    Assembler add;
    add.op(opAdd);
    EXPECT_EQ(resultOf(empty, add), "0");
}

TEST_F(InterpreterTest, StackShufflingOpcodes) {
    struct Case {
        // An operand of -1 marks an opcode that is assembled without an operand; the loop below
        // picks the assembler call by that sign.
        std::vector<std::pair<Opcode, int32_t>> code;
        const char* expected;
    };
    // After the swap, 1 and 2 lie as 2 and 1, so the subtraction gives 2 - 1 = 1; without it the
    // result would be -1. Peek counts from the top with 0 as the topmost value, and reaching below
    // the handler's values pushes void. Popping 9 values when there is one empties the stack
    // without going below its start, so the 4 pushed next is returned normally.
    const Case cases[] = {
        {{{opPushInt, 1}, {opPushInt, 2}, {opSwap, -1}, {opSub, -1}}, "1"},
        {{{opPushInt, 1}, {opSwap, -1}}, "1"},  // one value: swap does nothing
        {{{opPushInt, 1}, {opPushInt, 2}, {opPeek, 1}}, "1"},
        {{{opPushInt, 1}, {opPushInt, 2}, {opPeek, 0}}, "2"},
        {{{opPushInt, 1}, {opPeek, 1}}, "<Void>"},
        {{{opPushInt, 1}, {opPushInt, 2}, {opPushInt, 3}, {opPop, 2}}, "1"},
        {{{opPushInt, 1}, {opPop, 9}, {opPushInt, 4}}, "4"},
    };
    for (const Case& c : cases) {
        TestScript script;
        Assembler code;
        for (auto [opcode, operand] : c.code)
            operand < 0 ? code.op(opcode) : code.op(opcode, operand);
        EXPECT_EQ(resultOf(script, code), c.expected);
    }
}

TEST_F(InterpreterTest, ListsAreBuiltFromArgumentLists) {
    TestScript script;
    Assembler code;
    // The argument list opcode gathers the given number of topmost values in the order they were
    // pushed, and the next opcode consumes that list.
    code.op(opPushInt, 1).op(opPushLiteral, script.literal(text("a"))).op(opArgList, 2).op(opMakeList);
    EXPECT_EQ(resultOf(script, code), "[1, \"a\"]");

    TestScript props;
    Assembler plist;
    // A property list takes names and values alternately, so one entry needs an argument count of
    // 2.
    plist.op(opPushSymbol, props.name("x")).op(opPushInt, 3).op(opArgList, 2).op(opMakePropList);
    EXPECT_EQ(resultOf(props, plist), "[#x: 3]");

    TestScript empty;
    Assembler none;
    // A count of 0 still produces an argument list, which is what makes an empty list possible
    // without touching the stack below.
    none.op(opArgList, 0).op(opMakeList);
    EXPECT_EQ(resultOf(empty, none), "[]");
}

// ---- variables --------------------------------------------------------------------------------------

TEST_F(InterpreterTest, LiteralsSymbolsAndOutOfRangeOperands) {
    TestScript script;
    Assembler code;
    const int32_t first = script.literal(text("x"));
    // A literal operand is the index times the slot size, here 8, so 99 * 8 asks for literal 99 of
    // a script that has one. It pushes void, and an unknown name pushes the symbol #?. Each bad
    // operand still pushes one value, so the list of four comes out complete and later operands
    // keep their places.
    code.op(opPushLiteral, first)
        .op(opPushLiteral, 99 * 8)
        .op(opPushSymbol, script.name("hello"))
        .op(opPushSymbol, 500)  // beyond the name table
        .op(opArgList, 4)
        .op(opMakeList);
    EXPECT_EQ(resultOf(script, code), "[\"x\", <Void>, #hello, #?]");
}

TEST_F(InterpreterTest, GlobalsAreSharedByName) {
    TestScript script;
    Assembler code;
    // The value is stored as gScore and read back as GSCORE through the other read opcode. Names
    // are interned without regard to case, so the two spellings and the lookup from C++ below
    // reach one global.
    code.op(opPushInt, 7).op(opSetGlobal, script.name("gScore")).op(opGetGlobalAlt, script.name("GSCORE"));
    EXPECT_EQ(resultOf(script, code), "7");
    EXPECT_EQ(literal(findOrCreateGlobal(intern("gscore"))), "7");

    // A second script has its own name table, but its operands resolve to the same interned name.
    // The 8 replaces the 7 stored before, this time with the write and read opcodes exchanged.
    TestScript other;
    Assembler alt;
    alt.op(opPushInt, 8).op(opSetGlobalAlt, other.name("gScore")).op(opGetGlobal, other.name("gScore"));
    EXPECT_EQ(resultOf(other, alt), "8");
}

TEST_F(InterpreterTest, ParametersBeyondThosePassed) {
    TestScript script;
    Assembler code;
    // Parameter and local operands are slot offsets, so script.slot turns an index into the
    // operand for this script's layout.
    code.op(opGetParam, script.slot(0))  // declared, not passed: void
        .op(opPushInt, 7)
        .op(opSetParam, script.slot(0))  // the slot exists: stored
        .op(opGetParam, script.slot(0))
        .op(opPushInt, 9)
        .op(opSetParam, script.slot(3))  // no such slot: dropped
        .op(opGetParam, script.slot(3))
        .op(opGetParam, script.slot(1))  // passed beyond the declared ones
        .op(opArgList, 4)
        .op(opMakeList);
    script.returnTop(code);
    script.handler("f", code, {"a"});
    // Without arguments the declared slot 0 exists and starts void, then holds the 7. Slots 1 and
    // 3 do not exist, so both read void and the 9 is lost.
    EXPECT_EQ(literal(run(script, "f")), "[<Void>, 7, <Void>, <Void>]");
    // Two arguments for one declared parameter make two slots. Slot 1 now reads 2, while slot 3 is
    // still absent.
    EXPECT_EQ(literal(run(script, "f", {integer(1), integer(2)})), "[1, 7, <Void>, 2]");
}

TEST_F(InterpreterTest, LocalsStartVoidInEveryCall) {
    TestScript script;
    Assembler code;
    // The local is read before anything is stored in it, so a value left over from an earlier call
    // would show up as the first list item.
    code.op(opGetLocal, script.slot(0))
        .op(opPushInt, 5)
        .op(opSetLocal, script.slot(0))
        .op(opPushInt, 6)
        .op(opSetLocal, script.slot(4))  // beyond the locals: dropped
        .op(opGetLocal, script.slot(4))
        .op(opArgList, 2)
        .op(opMakeList);
    script.returnTop(code);
    script.handler("f", code, {}, {"n"});
    EXPECT_EQ(literal(run(script, "f")), "[<Void>, <Void>]");
    // The second call is the one that matters: the first stored 5 in the local, and a kept slot
    // would give 5 here.
    EXPECT_EQ(literal(run(script, "f")), "[<Void>, <Void>]");
}

TEST_F(InterpreterTest, OlderLayoutDividesSlotsBySix) {
    // The 6 is the slot size of the older layout; a script made without an argument uses 8.
    TestScript script(6);
    Assembler code;
    // The 10 stays at the bottom while the 20 goes into a local and comes back. Operand 6 divided
    // by 6 is slot 1, so the parameter read is b with value 2. Divided by 8 it would be slot 0,
    // and the last item would be 1.
    code.op(opPushLiteral, script.literal(integer(10)))
        .op(opPushLiteral, script.literal(integer(20)))
        .op(opSetLocal, 6)
        .op(opGetLocal, 6)
        .op(opGetParam, 6)
        .op(opArgList, 3)
        .op(opMakeList);
    script.returnTop(code);
    script.handler("f", code, {"a", "b"}, {"x", "y"});
    EXPECT_EQ(literal(run(script, "f", {integer(1), integer(2)})), "[10, 20, 2]");
}

TEST_F(InterpreterTest, PropertiesFallBackToGlobalsWithoutAnObject) {
    TestScript script;
    Assembler setAndGet;
    // The handler declares me because the first argument decides where a property lives: in that
    // object, or in the globals when it is no object.
    setAndGet.op(opPushInt, 5)
        .op(opSetProperty, script.name("score"))
        .op(opGetProperty, script.name("score"));
    script.returnTop(setAndGet);
    script.handler("f", setAndGet, {"me"});

    // First argument not an object: the property is the global of that name.
    EXPECT_EQ(literal(run(script, "f", {integer(1)})), "5");
    EXPECT_EQ(literal(findOrCreateGlobal(intern("score"))), "5");

    // An object: writing adds the property to it, the global stays.
    findOrCreateGlobal(intern("score")) = integer(1);
    LingoValue object = newInstance(&script.record, nullptr, 0);
    EXPECT_EQ(literal(run(script, "f", {object})), "5");
    EXPECT_EQ(literal(findOrCreateGlobal(intern("score"))), "1");
    // A null pointer means that the object has no such property, so it is checked before being
    // read through. The script declares no property named score; the write itself created it.
    ASSERT_NE(getInstanceProperty(object.instanceBlock(), intern("score")), nullptr);
    EXPECT_EQ(literal(*getInstanceProperty(object.instanceBlock(), intern("score"))), "5");

    // An object without the property reads the global.
    TestScript reader;
    Assembler get;
    get.op(opGetProperty, reader.name("score"));
    reader.returnTop(get);
    reader.handler("g", get, {"me"});
    // This object has no property named score, so the read falls through to the global, which
    // still holds the 1 set above.
    LingoValue plain = newInstance(&reader.record, nullptr, 0);
    EXPECT_EQ(literal(run(reader, "g", {plain})), "1");
}

// ---- put ----------------------------------------------------------------------------------------------

TEST_F(InterpreterTest, PutIntoAfterAndBeforeALocal) {
    // The high four bits of the put operand are the mode and the low four the variable type, with
    // 5 for a local. Mode 2 therefore gives 0x25.
    struct Case {
        int mode;
        const char* expected;
    };
    // The local starts as 12 and 3 is put. Mode 1 replaces it, mode 2 appends and mode 3 prepends;
    // the last two join as text, so the result is a string even though both values were integers.
    // Modes 0 and 4 behave like mode 3.
    const Case cases[] = {{1, "3"}, {2, "\"123\""}, {3, "\"312\""}, {0, "\"312\""}, {4, "\"312\""}};
    for (const Case& c : cases) {
        TestScript script;
        Assembler code;
        code.op(opPushInt, 12)
            .op(opSetLocal, script.slot(0))
            .op(opPushInt, 3)
            .op(opPushInt, script.slot(0))  // the id of a local is its slot operand
            .op(opPut, (c.mode << 4) | 5)
            .op(opGetLocal, script.slot(0));
        script.returnTop(code);
        script.handler("f", code, {}, {"n"});
        EXPECT_EQ(literal(run(script, "f")), c.expected) << c.mode;
    }
}

TEST_F(InterpreterTest, PutResolvesEveryVariableType) {
    // Globals by symbol, string and name-table index; arguments; a missing slot drops the value.
    TestScript script;
    Assembler code;
    // Every put takes the target's identity from the top and the value from beneath it. For a
    // global of type 1 the identity may be a symbol or, as with g3 below, a plain integer that
    // indexes the script's name table.
    code.op(opPushInt, 1).op(opPushSymbol, script.name("g1")).op(opPut, 0x10 | 1);
    code.op(opPushInt, 2).op(opPushLiteral, script.literal(text("g2"))).op(opPut, 0x10 | 2);
    code.op(opPushInt, 3).op(opPushInt, script.name("g3")).op(opPut, 0x10 | 1);
    code.op(opPushInt, 4).op(opPushInt, script.slot(0)).op(opPut, 0x10 | 4);
    // The handler declares one parameter, so slot 7 does not exist and the 5 is dropped. Slot 0
    // exists although nothing was passed, which is why the 4 before it is stored.
    code.op(opPushInt, 5).op(opPushInt, script.slot(7)).op(opPut, 0x10 | 4);
    // Type 9 is no known variable type: nothing is stored, and the handler goes on with the next
    // instruction.
    code.op(opPushInt, 6).op(opPushSymbol, script.name("g4")).op(opPut, 0x10 | 9);
    code.op(opPushInt, 7).op(opPushVarRef, script.name("g5")).op(opPut, 0x10 | 3);
    code.op(opGetParam, script.slot(0));
    script.returnTop(code);
    script.handler("f", code, {"a"});
    EXPECT_EQ(literal(run(script, "f")), "4");
    for (auto [name, expected] : {std::pair{"g1", "1"}, {"g2", "2"}, {"g3", "3"}, {"g5", "7"}})
        EXPECT_EQ(literal(findOrCreateGlobal(intern(name))), expected) << name;
    // The plain lookup is needed here. The creating one used above would make g4 itself, and the
    // check could no longer show that the put had not.
    EXPECT_EQ(findGlobal(intern("g4")), nullptr);
    EXPECT_EQ(lingoRuntime().stackTop, 0);
}

// An in-memory field for the engine's field hooks. It has one text whatever member is asked for,
// counts the writes and remembers the castLib of the last one.
struct FieldStore {
    std::string text = "one two three";
    int writes = 0;
    std::string lastCastLib;

    // Both hooks keep a pointer to this object, so it must stay alive and in place for as long as
    // a handler may touch a field. Installing another store replaces the hooks of the one before.
    void install() {
        engineHooks().getFieldText = [this](const LingoValue&, const LingoValue&) {
            return LingoValue::string(text);
        };
        engineHooks().setFieldText = [this](const LingoValue& member, const LingoValue& castLib,
                                            const LingoValue& value) {
            (void)member;
            text = std::string(value.stringBytes());
            lastCastLib = literalText(castLib);
            ++writes;
        };
    }
};

TEST_F(InterpreterTest, PutIntoAFieldGoesThroughTheEngine) {
    FieldStore field;
    field.install();
    TestScript script;
    Assembler code;
    // The value goes first, then the member, then the castLib on top. Operand 0x20 | 6 is mode 2,
    // put after, on type 6, a field: the text is read, "!" is appended and the whole is written
    // back once.
    code.op(opPushLiteral, script.literal(text("!")))
        .op(opPushInt, 3)  // member
        .op(opPushInt, 2)  // castLib
        .op(opPut, 0x20 | 6)
        .op(opPushInt, 3)
        .op(opPushInt, 2)
        .op(opGetField);
    EXPECT_EQ(resultOf(script, code), "\"one two three!\"");
    EXPECT_EQ(field.writes, 1);
    // The castLib seen by the hook is 2 and not 3, which shows that the topmost operand is the
    // castLib and the one beneath it the member.
    EXPECT_EQ(field.lastCastLib, "2");
}

// Pushes the eight chunk numbers of words first … last.
void pushWords(Assembler& code, int32_t first, int32_t last);

// The older layout's compiler pushes a field's member alone, with no castLib after it. A marker
// value pushed first must still be there afterwards: a castLib popped too many would take it.
TEST_F(InterpreterTest, OlderLayoutFieldAccessHasNoCastLibOperand) {
    // The build function appends only the instructions under test, after the marker. The expected
    // result is the whole stack as a list, so it shows both a value missing below and one too many
    // above.
    struct Case {
        const char* name;
        std::function<void(TestScript&, Assembler&)> build;
        const char* fieldAfter;
        const char* result;
    };
    // In these cases the member 3 is the topmost operand, and beneath it lie the chunk numbers,
    // when there are any, and the value. If a castLib were expected too, the 3 would be taken for
    // it and the next value down for the member, which shifts everything after it.
    const Case cases[] = {
        {"put into field 3",
         [](TestScript& s, Assembler& c) {
             c.op(opPushLiteral, s.literal(text("new"))).op(opPushInt, 3).op(opPut, 0x10 | 6);
         },
         "new", "[\"marker\"]"},
        {"put after field 3",
         [](TestScript& s, Assembler& c) {
             c.op(opPushLiteral, s.literal(text("!"))).op(opPushInt, 3).op(opPut, 0x20 | 6);
         },
         "one two three!", "[\"marker\"]"},
        {"get field 3", [](TestScript&, Assembler& c) { c.op(opPushInt, 3).op(opGetField); }, "one two three",
         "[\"marker\", \"one two three\"]"},
        {"put x into word 2 of field 3",
         [](TestScript& s, Assembler& c) {
             c.op(opPushLiteral, s.literal(text("x")));
             pushWords(c, 2, 0);
             c.op(opPushInt, 3).op(opPutChunk, 0x10 | 6);
         },
         "one x three", "[\"marker\"]"},
        {"delete word 2 of field 3",
         [](TestScript&, Assembler& c) {
             pushWords(c, 2, 0);
             c.op(opPushInt, 3).op(opDeleteChunk, 6);
         },
         "one three", "[\"marker\"]"},
        {"call through field 3",
         [](TestScript&, Assembler& c) { c.op(opArgList, 0).op(opPushInt, 3).op(opCallVariable, 6); },
         "one two three", "[\"marker\", <Void>]"},
    };
    for (const Case& c : cases) {
        FieldStore field;
        field.install();
        TestScript script(6);
        Assembler code;
        // The marker lies directly beneath the operands of the case, so it is the first value lost
        // if an opcode takes one operand too many.
        code.op(opPushLiteral, script.literal(text("marker")));
        c.build(script, code);
        // Everything left on the stack goes into a list.
        code.op(opArgList, c.result == std::string("[\"marker\"]") ? 1 : 2).op(opMakeList);
        EXPECT_EQ(resultOf(script, code), c.result) << c.name;
        EXPECT_EQ(field.text, c.fieldAfter) << c.name;
        EXPECT_EQ(lingoRuntime().stackTop, 0) << c.name;
    }
}

void pushWords(Assembler& code, int32_t first, int32_t last) {
    // The third and fourth numbers are the first and last word; a last word of 0 means just the
    // one word, so 2 and 0 select word 2. Zero leaves the other chunk kinds out. The numbers are
    // pushed in array order, with the eighth ending on top.
    const int32_t numbers[8] = {0, 0, first, last, 0, 0, 0, 0};
    for (int32_t n : numbers)
        code.op(opPushInt, n);
}

TEST_F(InterpreterTest, ChunkOpcodesReadReplaceAndDelete) {
    struct Case {
        const char* name;
        std::function<void(TestScript&, Assembler&)> build;
        const char* expected;
    };
    // Reading a chunk takes the source text from the top with the eight numbers beneath it.
    // Putting takes the variable's identity from the top, then the numbers, then the value.
    // Deleting is the same without a value. The local, type 5, is loaded afterwards because put
    // and delete push no result.
    const Case cases[] = {
        {"get word 2",
         [](TestScript& s, Assembler& c) {
             pushWords(c, 2, 0);
             c.op(opPushLiteral, s.literal(text("a b c"))).op(opGetChunk);
         },
         "\"b\""},
        {"put x into word 2",
         [](TestScript& s, Assembler& c) {
             c.op(opPushLiteral, s.literal(text("x")));
             pushWords(c, 2, 0);
             c.op(opPushInt, s.slot(0)).op(opPutChunk, 0x10 | 5).op(opGetLocal, s.slot(0));
         },
         "\"a x c\""},
        {"put x after word 1",
         [](TestScript& s, Assembler& c) {
             // Put after word 1 joins the x directly to the word: "a b c" becomes "ax b c", with
             // no space added.
             c.op(opPushLiteral, s.literal(text("x")));
             pushWords(c, 1, 0);
             c.op(opPushInt, s.slot(0)).op(opPutChunk, 0x20 | 5).op(opGetLocal, s.slot(0));
         },
         "\"ax b c\""},
        {"put x before word 2 (mode 4 is before too)",
         [](TestScript& s, Assembler& c) {
             c.op(opPushLiteral, s.literal(text("x")));
             pushWords(c, 2, 0);
             c.op(opPushInt, s.slot(0)).op(opPutChunk, 0x40 | 5).op(opGetLocal, s.slot(0));
         },
         "\"a xb c\""},
        {"delete word 2",
         [](TestScript& s, Assembler& c) {
             // Deleting a word takes one of the spaces around it along, so "a b c" becomes "a c"
             // with a single space.
             pushWords(c, 2, 0);
             c.op(opPushInt, s.slot(0)).op(opDeleteChunk, 5).op(opGetLocal, s.slot(0));
         },
         "\"a c\""},
        {"highlight releases its ten values",
         [](TestScript&, Assembler& c) {
             // The 42 lies under ten values. If the opcode released nine, a leftover would be
             // returned; if it released eleven, the 42 would be gone.
             c.op(opPushInt, 42);
             for (int i = 0; i < 10; ++i)
                 c.op(opPushInt, i);
             c.op(opHiliteChunk);
         },
         "42"},
    };
    for (const Case& c : cases) {
        TestScript script;
        Assembler code;
        // Each case starts with the local set to "a b c", before its own operands are pushed.
        code.op(opPushLiteral, script.literal(text("a b c"))).op(opSetLocal, script.slot(0));
        c.build(script, code);
        script.returnTop(code);
        script.handler("f", code, {}, {"s"});
        EXPECT_EQ(literal(run(script, "f")), c.expected) << c.name;
        EXPECT_EQ(lingoRuntime().stackTop, 0) << c.name;
    }
}

TEST_F(InterpreterTest, DeleteChunkOfAFieldWritesItBack) {
    FieldStore field;
    field.install();
    TestScript script;
    Assembler code;
    pushWords(code, 3, 0);
    // The member and the castLib go on top of the chunk numbers, as in the other field accesses of
    // the newer layout.
    code.op(opPushInt, 1).op(opPushInt, 1).op(opDeleteChunk, 6).op(opReturn);
    script.handler("f", code);
    run(script, "f");
    // Word 3 is the last one, so the space before it is the one that goes with it and no trailing
    // space is left.
    EXPECT_EQ(field.text, "one two");
    EXPECT_EQ(field.writes, 1);
}

// ---- jumps ------------------------------------------------------------------------------------------

// n = 0; repeat while n < rounds: [handler 0 of the script;] n = n + 1; end repeat; return n
Assembler countingLoop(TestScript& script, int32_t rounds, bool callInLoop) {
    // The script's handler must declare one local for n. With callInLoop set, handler 0 has to
    // exist and take no arguments, and the loop must not itself be handler 0, or it would call
    // itself.
    Assembler code;
    code.op(opPushZero).op(opSetLocal, script.slot(0));
    const int32_t top = code.here();
    // The width of 2 is given explicitly, so the round counts used here, up to 900, fit and the
    // code keeps the same length for each of them.
    code.op(opGetLocal, script.slot(0)).op(opPushInt, rounds, 2).op(opLess);
    // The offset of the conditional jump is kept for two reasons: jump distances are counted from
    // the jump's own first byte, and the operand to patch starts one byte after it.
    const int32_t test = code.here();
    code.op(opJumpIfFalse, 0, 2);  // patched below
    if (callInLoop) code.op(opArgListNoResult, 0).op(opCallLocal, 0);
    code.op(opGetLocal, script.slot(0)).op(opPushInt, 1).op(opAdd).op(opSetLocal, script.slot(0));
    // The distance is worked out before the jump is appended, so here() is still the jump's own
    // offset.
    code.op(opJumpBack, code.here() - top, 2);
    const int32_t done = code.here();
    // The distance is now known and overwrites the two zero bytes, high byte first. Without the
    // call the test is at offset 9 and the end at 22, so the bytes become 0 and 13. A one-byte
    // operand would have left no room for the second byte.
    code.bytes[size_t(test) + 1] = uint8_t((done - test) >> 8);
    code.bytes[size_t(test) + 2] = uint8_t(done - test);
    code.op(opGetLocal, script.slot(0));
    script.returnTop(code);
    return code;
}

TEST_F(InterpreterTest, LoopCountsWithJumps) {
    TestScript script;
    script.handler("f", countingLoop(script, 10, false), {}, {"n"});
    EXPECT_EQ(literal(run(script, "f")), "10");
}

TEST_F(InterpreterTest, JumpsOutsideTheCodeEndTheHandler) {
    struct Case {
        Opcode opcode;
        int32_t operand;
    };
    // One jump goes past the end, one back before the start, and one forward by a negative
    // distance that also ends before the start. Each is treated as an ordinary end of the handler:
    // void is returned, and nothing is logged or aborted.
    for (const Case& c : {Case{opJump, 100}, Case{opJumpBack, 50}, Case{opJump, -40}}) {
        TestScript script;
        Assembler code;
        code.op(opPushInt, 1).op(opSetGlobal, script.name("reached")).op(c.opcode, c.operand);
        // This second store would change the global to 2, so a remaining 1 proves that the handler
        // stopped at the jump.
        code.op(opPushInt, 2).op(opSetGlobal, script.name("reached"));
        script.handler("f", code);
        LogCapture log;
        EXPECT_TRUE(run(script, "f").isVoid());
        EXPECT_EQ(literal(findOrCreateGlobal(intern("reached"))), "1");
        EXPECT_EQ(log.text(), "");
        EXPECT_FALSE(abortRequested());
    }
}

// ---- calls ------------------------------------------------------------------------------------------

TEST_F(InterpreterTest, ReturnAndLastResult) {
    TestScript script;
    Assembler callee;
    // Returning a value is a call by name to return with that value as its only argument. It ends
    // the handler at once.
    callee.op(opPushInt, 5).op(opArgList, 1).op(opCallExternal, script.name("return"));
    callee.op(opPushInt, 6).op(opSetGlobal, script.name("after"));  // not reached
    script.handler("callee", callee);
    Assembler caller;
    // The call asks for no result, so the 5 does not reach the caller's stack. It is still kept as
    // the last result, and the hook below hands it out when the property is read.
    caller.op(opArgListNoResult, 0).op(opCallLocal, 0).op(opGetMovieProperty, script.name("result"));
    script.returnTop(caller);
    script.handler("caller", caller);
    engineHooks().getMovieProperty = [](int32_t name) {
        return name == intern("result") ? LingoValue(lastResult()) : LingoValue();
    };
    EXPECT_EQ(literal(run(script, "caller")), "5");
    // A plain lookup that finds nothing proves that the store after the return did not run.
    EXPECT_EQ(findGlobal(intern("after")), nullptr);
    EXPECT_EQ(literal(lastResult()), "5");
}

TEST_F(InterpreterTest, NoResultCallLeavesTheStackAsItWas) {
    struct Case {
        Opcode argList;
        const char* stack;  // the caller's two topmost values after the call (void: nothing there)
    };
    // Both calls take the 1 and the 2 as arguments. Without a result only the 9 is left, and
    // collecting two values gives void for the missing lower one. With a result the 5 lies on top
    // of the 9.
    for (const Case& c : {Case{opArgListNoResult, "[<Void>, 9]"}, Case{opArgList, "[9, 5]"}}) {
        TestScript script;
        Assembler callee;
        callee.op(opPushInt, 5);
        script.returnTop(callee);
        script.handler("callee", callee);
        Assembler caller;
        caller.op(opPushInt, 9).op(opPushInt, 1).op(opPushInt, 2).op(c.argList, 2).op(opCallLocal, 0);
        caller.op(opArgList, 2).op(opMakeList);
        script.returnTop(caller);
        script.handler("caller", caller);
        EXPECT_EQ(literal(run(script, "caller")), c.stack);
    }
}

// After a handler that calls itself ran into the bound: 201 handlers ran, the abort unwound them all
// (nothing after the call ran) and the runtime is back at rest.
void expectStoppedAt201Handlers(const LogCapture& log) {
    EXPECT_EQ(literal(findOrCreateGlobal(intern("depth"))), "201");
    EXPECT_EQ(log.text(), "[lingo] recursie te diep in deep\n");
    EXPECT_TRUE(abortRequested());
    // This lookup creates the global when it is missing, so void covers both a global that was
    // never made and one that was never stored to.
    EXPECT_TRUE(findOrCreateGlobal(intern("resumed")).isVoid());
    EXPECT_EQ(lingoRuntime().callDepth, 0);
    EXPECT_EQ(lingoRuntime().stackTop, 0);
    EXPECT_EQ(lingoRuntime().currentFrame, nullptr);
}

TEST_F(InterpreterTest, RecursionStopsAt201NestedHandlers) {
    TestScript script;
    Assembler code;
    // The global starts void, which counts as 0, so the first handler makes it 1 and each nested
    // one adds 1. It therefore equals the number of handlers that started.
    code.op(opGetGlobal, script.name("depth"))
        .op(opPushInt, 1)
        .op(opAdd)
        .op(opSetGlobal, script.name("depth"));
    // Handler 0 is the handler itself, since it is the first one added to this script.
    code.op(opArgList, 0).op(opCallLocal, 0);
    code.op(opPushInt, 1).op(opSetGlobal, script.name("resumed"));  // never runs after the abort
    script.returnTop(code);
    script.handler("deep", code);
    LogCapture log;
    EXPECT_TRUE(run(script, "deep").isVoid());
    expectStoppedAt201Handlers(log);

    // While the abort stands, no bytecode runs at all.
    EXPECT_TRUE(run(script, "deep").isVoid());
    EXPECT_EQ(literal(findOrCreateGlobal(intern("depth"))), "201");
    // Clearing the flag is enough to run again. The depth counter was unwound by the first run, so
    // another 201 handlers start and the global goes from 201 to 402.
    abortRequested() = false;
    run(script, "deep");
    EXPECT_EQ(literal(findOrCreateGlobal(intern("depth"))), "402");
}

// A handler of the same script called with arguments runs in its caller's instruction loop: the
// bound on nested handlers, the abort that unwinds them and the frame chain are the same.
TEST_F(InterpreterTest, RecursionWithAnArgumentStopsAt201NestedHandlers) {
    TestScript script;
    Assembler code;
    code.op(opGetGlobal, script.name("depth"))
        .op(opPushInt, 1)
        .op(opAdd)
        .op(opSetGlobal, script.name("depth"));
    // The argument is n + 1, which changes with each call but does not decide when the recursion
    // stops. It is there to make this a call with one argument.
    code.op(opGetParam, script.slot(0)).op(opPushInt, 1).op(opAdd).op(opArgList, 1).op(opCallLocal, 0);
    code.op(opPushInt, 1).op(opSetGlobal, script.name("resumed"));  // never runs after the abort
    script.returnTop(code);
    script.handler("deep", code, {"n"});
    LogCapture log;
    EXPECT_TRUE(run(script, "deep", {integer(1)}).isVoid());
    expectStoppedAt201Handlers(log);
}

TEST_F(InterpreterTest, NestedHandlersSeeTheirCallersFrames) {
    TestScript script;
    // inner(a): the frame chain's handlers and arguments, read by the engine while it runs.
    Assembler inner;
    // The engine hook installed further down runs while inner is the innermost frame, so it can
    // look at the frame chain from inside a nested call.
    inner.op(opArgList, 0).op(opTheBuiltin, script.name("frames"));
    script.returnTop(inner);
    script.handler("inner", inner, {"a"});
    // outer(n): inner(n * 2) + n, its local holding 5 meanwhile.
    Assembler outer;
    // Parameter slot 0 and local slot 0 share an operand but are separate places: the 5 stored
    // here leaves n at 3.
    outer.op(opPushInt, 5).op(opSetLocal, script.slot(0));
    outer.op(opGetParam, script.slot(0)).op(opPushInt, 2).op(opMul).op(opArgList, 1).op(opCallLocal, 0);
    outer.op(opGetParam, script.slot(0)).op(opConcatSpace);
    script.returnTop(outer);
    script.handler("outer", outer, {"n"}, {"five"});
    // The walk begins at the innermost frame and follows the caller links until null. The first
    // argument is read without a count check because both handlers are called with one; locals are
    // checked since inner has none.
    engineHooks().getTheProperty = [](int32_t) {
        std::string chain;
        for (const CallFrame* frame = lingoRuntime().currentFrame; frame; frame = frame->caller) {
            chain += std::string(symbolName(frame->handler->name)) + "(" + literalText(frame->args[0]) + ")";
            if (frame->localCount > 0) chain += "[" + literalText(frame->locals[0]) + "]";
            chain += " ";
        }
        return LingoValue::string(chain + std::to_string(lingoRuntime().callDepth));
    };
    // outer(3) passes 3 * 2 = 6 to inner. The text lists inner first, then outer with its local,
    // then the depth of 2; the final 3 is outer's own n, joined on with a space after the call
    // returned.
    EXPECT_EQ(literal(run(script, "outer", {integer(3)})), "\"inner(6) outer(3)[5] 2 3\"");
    EXPECT_EQ(lingoRuntime().callDepth, 0);
    EXPECT_EQ(lingoRuntime().stackTop, 0);
    EXPECT_EQ(lingoRuntime().currentFrame, nullptr);
    EXPECT_EQ(literal(lastResult()), "\"inner(6) outer(3)[5] 2 3\"");
}

// A run of integer instructions done at once overflows the stack where its loads one by one would.
TEST_F(InterpreterTest, IntegerRunsOverflowTheStackLikeTheirInstructions) {
    struct Case {
        const char* what;
        int32_t freeSlots;  // above the handler's stack base
        bool overflows;
    };
    for (const Case& c : {Case{"no room for the second load", 1, true}, Case{"room for both", 2, false}}) {
        // The first case ends with the abort flag set, and no handler would run while it stands.
        resetLingoLayer();
        TestScript script;
        Assembler code;  // x = x + 1; the result, and x > 0 as a branch
        code.op(opPushInt, 4).op(opSetLocal, script.slot(0));
        // Storing the 4 needed one slot and gave it back. Loading x and pushing 1 needs two at the
        // same time, so with one free slot the second load is where the stack runs out; with two,
        // x becomes 5.
        code.op(opGetLocal, script.slot(0)).op(opPushInt, 1).op(opAdd).op(opSetLocal, script.slot(0));
        // The branch distance of 2 is the length of the jump itself, so both outcomes continue at
        // the next instruction. What counts is that the comparison and the branch run, not which
        // way they go.
        code.op(opGetLocal, script.slot(0)).op(opPushZero).op(opGreater).op(opJumpIfFalse, 2);
        code.op(opGetLocal, script.slot(0));
        script.returnTop(code);
        script.handler("f", code, {}, {"x"});
        // Raising the top before the call places the handler's stack base so that exactly
        // freeSlots values fit above it.
        lingoRuntime().stackTop = LingoRuntime::stackCapacity - c.freeSlots;
        LogCapture log;
        const LingoValue result = run(script, "f");
        EXPECT_EQ(log.text(), c.overflows ? "[lingo] stack overflow\n" : "") << c.what;
        EXPECT_EQ(abortRequested(), c.overflows) << c.what;
        EXPECT_EQ(literal(result), c.overflows ? "<Void>" : "5") << c.what;
        // The raised top was set by hand and belongs to no frame, so it has to be put back by hand
        // as well.
        lingoRuntime().stackTop = 0;
    }
}

TEST_F(InterpreterTest, StackOverflowAbortsTheHandlerChain) {
    TestScript script;
    Assembler pusher;
    // The push is one byte long at offset 0, and the jump at offset 1 goes back 1 to it. Every
    // round leaves another zero on the stack. The single log line shows that the stack fills up
    // before the runaway bound is reached.
    pusher.op(opPushZero).op(opJumpBack, 1);
    script.handler("pusher", pusher);
    Assembler caller;
    // The caller would store a global after the call. Its absence shows that the abort ends the
    // callers too and not just the handler that overflowed.
    caller.op(opArgListNoResult, 0).op(opCallLocal, 0).op(opPushInt, 1).op(opSetGlobal, script.name("after"));
    script.handler("caller", caller);
    LogCapture log;
    run(script, "caller");
    EXPECT_EQ(log.text(), "[lingo] stack overflow\n");
    EXPECT_TRUE(abortRequested());
    EXPECT_EQ(findGlobal(intern("after")), nullptr);
    EXPECT_EQ(lingoRuntime().stackTop, 0);
}

TEST_F(InterpreterTest, UnknownOpcodesEndOnlyTheirHandler) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* line;
    };
    // The log gives the opcode in hexadecimal after folding, so 0x87 is reported as 47 and 0xFF as
    // 7f. The offset is 2 in each case because the push in front of the bad opcode takes two
    // bytes.
    const Case cases[] = {
        {{0x20}, "[lingo] onbekende opcode 20 in broken @2\n"},
        {{0x00}, "[lingo] onbekende opcode 00 in broken @2\n"},
        {{0x47, 0x01}, "[lingo] onbekende opcode 47 in broken @2\n"},
        {{0x87, 0x00, 0x01}, "[lingo] onbekende opcode 47 in broken @2\n"},
        {{0xFF, 0x00, 0x00, 0x00, 0x00}, "[lingo] onbekende opcode 7f in broken @2\n"},
        {{0x5E, 0x00}, "[lingo] onbekende opcode 5e in broken @2\n"},
        {{0x70, 0x00}, "[lingo] onbekende opcode 70 in broken @2\n"},
        {{0x3F}, "[lingo] onbekende opcode 3f in broken @2\n"},
    };
    for (const Case& c : cases) {
        // The global named after must not survive from the previous case, or a caller that stopped
        // early would still appear to have gone on.
        resetLingoLayer();
        TestScript script;
        Assembler broken;
        // The push returns the assembler itself, so the raw bytes are appended straight after it.
        broken.op(opPushInt, 1).bytes.insert(broken.bytes.end(), c.bytes.begin(), c.bytes.end());
        broken.op(opPushInt, 2).op(opSetGlobal, script.name("inside"));
        script.handler("broken", broken);
        Assembler caller;
        // Unlike an abort, an unknown opcode gives control back to the caller: it goes on after
        // the call and stores the 3.
        caller.op(opArgList, 0).op(opCallLocal, 0).op(opPushInt, 3).op(opSetGlobal, script.name("after"));
        script.handler("caller", caller);
        LogCapture log;
        run(script, "caller");
        EXPECT_EQ(log.text(), c.line);
        EXPECT_EQ(findGlobal(intern("inside")), nullptr);
        EXPECT_EQ(literal(findOrCreateGlobal(intern("after"))), "3");
        EXPECT_FALSE(abortRequested());
    }
}

TEST_F(InterpreterTest, PassEndsTheHandlerAndSetsTheFlag) {
    TestScript script;
    Assembler code;
    // Calling pass ends the handler like a return without a value, so the store after it is not
    // reached. The flag it leaves is what tells the runtime that the event was passed on.
    code.op(opArgList, 0)
        .op(opCallExternal, script.name("pass"))
        .op(opPushInt, 1)
        .op(opSetGlobal, script.name("x"));
    script.handler("f", code);
    EXPECT_TRUE(run(script, "f").isVoid());
    EXPECT_TRUE(passRequested());
    EXPECT_EQ(findGlobal(intern("x")), nullptr);
}

TEST_F(InterpreterTest, CallLocalRedirectsToTheFirstArgumentsScriptOrObject) {
    TestScript other;
    Assembler answer;
    answer.op(opPushLiteral, other.literal(text("other")));
    other.returnTop(answer);
    other.handler("greet", answer);
    other.record.properties = {intern("p")};
    Assembler birth;
    // The handler stores 1 in p of the new object and returns me, which makes the property proof
    // that it ran on that object.
    birth.op(opPushInt, 1).op(opSetProperty, other.name("p")).op(opGetParam, 0);
    other.returnTop(birth);
    other.handler("new", birth, {"me"});

    TestScript script;
    Assembler local;
    local.op(opPushLiteral, script.literal(text("local")));
    script.returnTop(local);
    script.handler("greet", local);
    Assembler callGreet;
    // This calls handler 0, greet, with x as the first argument. When x is a script or an object,
    // the handler of the same name in that script is run instead.
    callGreet.op(opGetParam, 0).op(opArgList, 1).op(opCallLocal, 0);
    script.returnTop(callGreet);
    script.handler("viaGreet", callGreet, {"x"});
    Assembler callNew;
    // The index 3 is that of the new handler added last, after greet, viaGreet and viaNew, so the
    // order in which the handlers are added must be kept.
    callNew.op(opGetParam, 0).op(opPushInt, 4).op(opArgList, 2).op(opCallLocal, 3);
    script.returnTop(callNew);
    script.handler("viaNew", callNew, {"x"});
    // This handler returns nothing. If it were called in place of making an object, the result
    // further down would be void.
    script.handler("new", Assembler().op(opReturn));

    EXPECT_EQ(literal(run(script, "viaGreet", {integer(1)})), "\"local\"");
    EXPECT_EQ(literal(run(script, "viaGreet", {LingoValue::script(&other.record)})), "\"other\"");
    EXPECT_EQ(literal(run(script, "viaGreet", {LingoValue::script(&script.record)})), "\"local\"");
    LingoValue object = newInstance(&other.record, nullptr, 0);
    EXPECT_EQ(literal(run(script, "viaGreet", {object})), "\"other\"");

    // new on a script argument makes an object of that script instead of calling anything.
    LingoValue made = run(script, "viaNew", {LingoValue::script(&other.record)});
    // The kind is asserted first, because the checks after it read the instance block.
    ASSERT_EQ(made.kind(), ValueKind::Instance);
    EXPECT_EQ(made.instanceBlock()->script, &other.record);
    // A value of 1 shows that the other script's new handler ran while the object was made.
    EXPECT_EQ(literal(*getInstanceProperty(made.instanceBlock(), intern("p"))), "1");
}

TEST_F(InterpreterTest, ExternalAndObjectCallsGoByName) {
    std::vector<std::string> calls;
    // The lambda captures nothing, so it reaches the local vector through a static pointer. The
    // pointer is cleared at the end because the vector goes away with the test.
    static std::vector<std::string>* seen = nullptr;
    seen = &calls;
    registerBuiltin("probe", [](LingoValue& result, std::span<const LingoValue> args) {
        std::string text;
        for (const LingoValue& arg : args)
            text += literalText(arg) + ";";
        seen->push_back(text);
        // The result is the number of arguments, so the final list [1, 2, 0] shows that each of
        // the three call opcodes passed on its own list and pushed one result.
        result = LingoValue::integer(int32_t(args.size()));
    });
    TestScript script;
    Assembler code;
    code.op(opPushInt, 1).op(opArgList, 1).op(opCallExternal, script.name("probe"));
    code.op(opPushInt, 2).op(opPushInt, 3).op(opArgList, 2).op(opCallTell, script.name("probe"));
    code.op(opArgList, 0).op(opCallObject, script.name("probe"));
    code.op(opArgList, 3).op(opMakeList);
    EXPECT_EQ(resultOf(script, code), "[1, 2, 0]");
    EXPECT_EQ(calls, (std::vector<std::string>{"1;", "2;3;", ""}));
    seen = nullptr;
}

TEST_F(InterpreterTest, CallVariableReachesObjectsXObjectsAndVarRefs) {
    // An object in a global: the symbol names its method, which runs with the object as me.
    TestScript parent;
    Assembler method;
    // The method returns me and n as a list, which shows what it was given: the object comes
    // first, in the place of the symbol that named the method.
    method.op(opGetParam, 0).op(opGetParam, parent.slot(1)).op(opArgList, 2).op(opMakeList);
    parent.returnTop(method);
    parent.handler("describe", method, {"me", "n"});
    findOrCreateGlobal(intern("gObj")) = newInstance(&parent.record, nullptr, 0);

    int xobjectCalls = 0;
    // The method name is still the first argument here, so the hook returns it as text. That gives
    // "#mOpen" for the third call.
    engineHooks().callXObjectMethod = [&](const LingoValue&, const LingoValue* args, int count) {
        ++xobjectCalls;
        return LingoValue::string(literalText(argumentAt({args, size_t(count)}, 0)));
    };
    int dummy = 0;
    // The hook ignores the object it is given, so the address of a plain int serves as the
    // instance.
    findOrCreateGlobal(intern("gX")) = LingoValue::xobject(reinterpret_cast<XObjectInstance*>(&dummy));

    registerBuiltin("echo", [](LingoValue& result, std::span<const LingoValue> args) {
        result = LingoValue::string(literalText(argumentAt(args, 0)) + "/" + std::to_string(args.size()));
    });
    findOrCreateGlobal(intern("shade")) = LingoValue::string("global");

    TestScript script;
    Assembler code;
    // The arguments begin with the method's symbol, and the variable to call through is pushed
    // after the argument list. A method the object does not have gives void instead of an error,
    // as the next call shows.
    code.op(opPushSymbol, script.name("describe")).op(opPushInt, 7).op(opArgList, 2);
    code.op(opPushSymbol, script.name("gObj")).op(opCallVariable, 1);
    code.op(opPushSymbol, script.name("missing")).op(opArgList, 1);
    code.op(opPushSymbol, script.name("gObj")).op(opCallVariable, 1);
    code.op(opPushSymbol, script.name("mOpen")).op(opArgList, 1);
    code.op(opPushSymbol, script.name("gX")).op(opCallVariable, 1);
    // varRef: the symbol argument is replaced by the variable of that name (here the local).
    code.op(opPushLiteral, script.literal(text("local"))).op(opSetLocal, script.slot(0));
    code.op(opPushSymbol, script.name("shade")).op(opPushInt, 1).op(opArgList, 2);
    code.op(opPushVarRef, script.name("echo")).op(opCallVariable, 1);
    // No variable has this name, so the symbol is replaced by void. It still counts as an
    // argument, hence "<Void>/1".
    code.op(opPushSymbol, script.name("unknownName")).op(opArgList, 1);
    code.op(opPushVarRef, script.name("echo")).op(opCallVariable, 1);
    code.op(opArgList, 5).op(opMakeList);
    script.returnTop(code);
    script.handler("f", code, {}, {"shade"});
    LingoValue result = run(script, "f");
    // The size is asserted before the items are read; five calls must have pushed five results.
    ASSERT_EQ(result.listSize(), 5u);
    EXPECT_EQ(literal(result.item(0)), "[<offspring 0>, 7]");
    EXPECT_TRUE(result.item(1).isVoid());
    EXPECT_EQ(std::string(result.item(2).stringBytes()), "#mOpen");
    EXPECT_EQ(std::string(result.item(3).stringBytes()), "\"local\"/2");
    EXPECT_EQ(std::string(result.item(4).stringBytes()), "<Void>/1");
    EXPECT_EQ(xobjectCalls, 1);
}

TEST_F(InterpreterTest, VarRefLookupOrderForMethodArguments) {
    registerBuiltin("echo", [](LingoValue& result, std::span<const LingoValue> args) {
        result = LingoValue::string(literalText(argumentAt(args, 0)));
    });
    findOrCreateGlobal(intern("v")) = LingoValue::string("global");
    TestScript parent;
    parent.record.properties = {intern("v")};
    LingoValue object = newInstance(&parent.record, nullptr, 0);
    setInstanceProperty(object.instanceBlock(), intern("v"), LingoValue::string("property"));

    struct Case {
        std::vector<std::string_view> args;
        std::vector<std::string_view> locals;
        std::vector<LingoValue> passed;
        const char* expected;
    };
    // The variable v exists in several places at once, and each case removes the place found
    // before. The order is parameter, local, property of me, global. With two parameters of the
    // same name the last one counts, so passing 1 and 2 gives 2. In the last case me is an
    // integer, which has no properties to look in.
    const Case cases[] = {
        {{"me", "v", "v"}, {"v"}, {object, integer(1), integer(2)}, "2"},  // the last parameter
        {{"me"}, {"v"}, {object}, "\"local\""},
        {{"me"}, {}, {object}, "\"property\""},
        {{"me"}, {}, {integer(0)}, "\"global\""},
    };
    for (const Case& c : cases) {
        TestScript script;
        Assembler code;
        // The store is assembled for every case. Where the handler declares no local, slot 0 does
        // not exist and the value is dropped, so the lookup goes on to the next place.
        code.op(opPushLiteral, script.literal(text("local"))).op(opSetLocal, 0);
        code.op(opPushSymbol, script.name("v")).op(opArgList, 1);
        code.op(opPushVarRef, script.name("echo")).op(opCallVariable, 1);
        script.returnTop(code);
        // The names come from run-time lists, so they are added to the stored record after it is
        // made and before the handler first runs.
        HandlerRecord& handler = script.handler("f", code);
        for (std::string_view arg : c.args)
            handler.args.push_back(intern(arg));
        for (std::string_view local : c.locals)
            handler.locals.push_back(intern(local));
        EXPECT_EQ(std::string(run(script, "f", c.passed).stringBytes()), c.expected) << c.expected;
    }
}

// ---- runaway handlers -------------------------------------------------------------------------------

// A handler named "spin" that never ends, in the forms compiled Lingo and damaged bytecode take.
struct EndlessLoop {
    const char* what;
    std::vector<uint8_t> bytes;
};

// Distances count from the jump's own first byte, so a distance of 0 lands on the jump itself. In
// the negative case the jump starts at offset 3 and its operand is -3, which leads back to offset
// 0.
const EndlessLoop endlessLoops[] = {
    // repeat while TRUE / end repeat: push 1, jump over the loop when false, jump back to the push
    {"repeat while TRUE", {0x41, 0x01, 0x55, 0x04, 0x54, 0x04, 0x01}},
    {"a jump back by 0", {0x54, 0x00}},
    {"a jump back by 0, four-byte operand", {0xD4, 0x00, 0x00, 0x00, 0x00}},
    {"a jump by 0", {0x53, 0x00}},
    {"a jump by a negative distance", {0x03, 0x65, 0x01, 0xD3, 0xFF, 0xFF, 0xFF, 0xFD}},
    {"a jump if false by 0 (the empty stack reads false)", {0x55, 0x00}},
};

// Runs "spin" in a fresh script with a budget of 1000 backward jumps and calls.
LingoValue runWithSmallBudget(TestScript& script, const Assembler& code) {
    script.handler("spin", code);
    // The lowered budget stays in the runtime after this call. Later runs in the same round have
    // it too, until resetLingoLayer restores the default.
    lingoRuntime().runawayBudget = 1000;
    return callHandler(&script.record, script.find("spin"), nullptr, 0);
}

TEST_F(InterpreterTest, LoopsWithoutEndAreAbortedOnceAndTheNextEventRuns) {
    for (const EndlessLoop& loop : endlessLoops) {
        resetLingoLayer();
        TestScript script;
        Assembler code;
        code.bytes = loop.bytes;
        // The capture is in place before the run, and the comparison is with the complete text, so
        // a second report of the same loop would fail the test.
        LogCapture log;
        EXPECT_TRUE(runWithSmallBudget(script, code).isVoid()) << loop.what;
        EXPECT_EQ(log.text(), "[lingo] handler spin afgebroken: oneindige lus\n") << loop.what;
        EXPECT_TRUE(abortRequested()) << loop.what;
        EXPECT_EQ(lingoRuntime().callDepth, 0) << loop.what;
        EXPECT_EQ(lingoRuntime().stackTop, 0) << loop.what;

        // The engine clears the abort after the event; the next event counts from 0 again and
        // runs a loop of 900 rounds to its end.
        abortRequested() = false;
        TestScript next;
        // The budget is still 1000 here. The 900 backward jumps fit only if the work of the
        // aborted loop is no longer counted.
        next.handler("count", countingLoop(next, 900, false), {}, {"n"});
        EXPECT_EQ(literal(callHandler(&next.record, next.find("count"), nullptr, 0)), "900") << loop.what;
        EXPECT_FALSE(abortRequested()) << loop.what;
    }
}

// Calls count like backward jumps: 600 rounds of a loop stay within 1000, but not with a call in
// every round; a tree of calls without any loop is bounded the same way.
TEST_F(InterpreterTest, CallsCountTowardsTheRunawayBound) {
    struct Case {
        const char* what;
        bool callInLoop;
        bool aborted;
    };
    for (const Case& c : {Case{"loop alone", false, false}, Case{"loop with a call", true, true}}) {
        resetLingoLayer();
        TestScript script;
        Assembler noop;
        noop.op(opReturn);
        // The empty handler must be added first, because the loop calls handler 0.
        script.handler("noop", noop);
        // The loop alone makes about 600 backward jumps. With the call each round costs two, about
        // 1200 in all, which passes the budget of 1000.
        script.handler("spin", countingLoop(script, 600, c.callInLoop), {}, {"n"});
        lingoRuntime().runawayBudget = 1000;
        LogCapture log;
        callHandler(&script.record, script.find("spin"), nullptr, 0);
        EXPECT_EQ(abortRequested(), c.aborted) << c.what;
        EXPECT_EQ(log.text().find("afgebroken") != std::string::npos, c.aborted) << c.what;
    }

    // f calls itself twice at each of 15 levels: 65535 calls, no loop.
    resetLingoLayer();
    TestScript tree;
    Assembler branch;
    const int32_t depth = tree.slot(0);
    // The jump starts at offset 2, so a distance of 20 leads to offset 22. A depth of 0 is false
    // and ends the recursion there.
    branch.op(opGetParam, depth).op(opJumpIfFalse, 20);  // to the return
    for (int i = 0; i < 2; ++i)
        branch.op(opGetParam, depth).op(opPushInt, 1).op(opSub).op(opArgListNoResult, 1).op(opCallLocal, 0);
    // The distance above was counted by hand: 4 bytes before the loop and 9 for each of the two
    // calls make 22. The assertion stops the test if an instruction gets another length.
    ASSERT_EQ(branch.here(), 22);
    branch.op(opReturn);
    tree.handler("f", branch, {"depth"});
    lingoRuntime().runawayBudget = 1000;
    LogCapture log;
    // At most 16 of these handlers are nested, far from the depth bound of 201, so it is the
    // number of calls that ends the run.
    const LingoValue fifteen = integer(15);
    callHandler(&tree.record, tree.find("f"), &fifteen, 1);
    EXPECT_TRUE(abortRequested());
    EXPECT_EQ(log.text(), "[lingo] handler f afgebroken: oneindige lus\n");
}

// A loop that polls the mouse lets the engine have its turn on every poll: it may wait far longer
// than the bound. The engine marks the turn with noteEngineTurn.
TEST_F(InterpreterTest, AWaitLoopThatGivesTheEngineItsTurnRunsOn) {
    int polls = 0;
    engineHooks().getTheProperty = [&](int32_t) {
        noteEngineTurn();
        // The mouse is reported down on poll 20000, twenty times the budget. Without the note in
        // front of it the count would run on through the polls and the loop would be aborted.
        return LingoValue::integer(++polls == 20000 ? 1 : 0);
    };
    // repeat while not the mouseDown / end repeat; return 42
    TestScript script;
    Assembler code;
    const int32_t top = code.here();
    // The engine's answer is negated, so a 1 becomes false and leaves the loop. The jump is at
    // offset 5 and goes 4 further, over itself and the two-byte jump back, to the push at 9.
    code.op(opArgList, 0).op(opTheBuiltin, script.name("mouseDown")).op(opNot).op(opJumpIfFalse, 4);
    code.op(opJumpBack, code.here() - top);
    code.op(opPushInt, 42);
    script.returnTop(code);
    LogCapture log;
    EXPECT_EQ(literal(runWithSmallBudget(script, code)), "42");
    EXPECT_EQ(polls, 20000);
    EXPECT_FALSE(abortRequested());
    EXPECT_EQ(log.text(), "");
}

TEST_F(InterpreterTest, TheRunawayBudgetIsSetInTheRuntimeAndReset) {
    EXPECT_EQ(lingoRuntime().runawayBudget, LingoRuntime::defaultRunawayBudget);
    // Both the budget and the work already counted are changed, because a leftover in either would
    // alter when the next handler is cut off.
    lingoRuntime().runawayBudget = 5;
    lingoRuntime().runawayWork = 3;
    resetLingoLayer();
    EXPECT_EQ(lingoRuntime().runawayBudget, LingoRuntime::defaultRunawayBudget);
    EXPECT_EQ(lingoRuntime().runawayWork, 0);
}

// ---- tell -------------------------------------------------------------------------------------------

// However a handler ends inside a tell (a return, an opcode it cannot run, an abort), its tells are
// ended with it, and its caller goes on in the context it chose. An end of tell without a tell of
// the handler's own closes nothing of its caller's. The same for a callee that takes an argument, and
// so runs in its caller's instruction loop.
TEST_F(InterpreterTest, TellsAreEndedWhenTheirHandlerEnds) {
    struct Case {
        const char* what;
        std::vector<uint8_t> afterTell;  // the callee's code after `tell 8`
        bool aborts;
    };
    // The first case returns by calling name 0, and the second opens another tell, on 9, before
    // returning, so two contexts have to be closed. The third hits an opcode that cannot run
    // before its end of tell is reached. The abort case is a jump back by 0, stopped by the
    // budget.
    const Case cases[] = {
        {"return", {0x41, 0x01, 0x43, 0x01, 0x57, 0x00}, false},
        {"return in a nested tell", {0x41, 0x09, 0x1C, 0x01}, false},
        {"unknown opcode", {0x20, 0x1D}, false},
        {"abort", {0x54, 0x00, 0x1D}, true},
        {"tell ended twice", {0x1D, 0x1D}, false},
    };
    for (const bool withArgument : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (withArgument ? ", callee with an argument" : ""));
            resetLingoLayer();
            // The context stack starts with the stage, and the pop hook leaves that entry in
            // place. An end of tell too many therefore shows up as a wrong entry in the log.
            std::vector<std::string> contexts{"stage"};
            std::vector<std::string> log;
            engineHooks().pushContext = [&](const LingoValue& target) {
                contexts.push_back(literal(target));
            };
            engineHooks().popContext = [&] {
                if (contexts.size() > 1) contexts.pop_back();
            };
            // Each property read notes the context that is current at that moment, so the caller
            // can report where it stands.
            engineHooks().getTheProperty = [&](int32_t) {
                log.push_back(contexts.back());
                return LingoValue();
            };
            TestScript script;
            Assembler callee;
            callee.op(opPushInt, 8).op(opTellBegin);
            callee.bytes.insert(callee.bytes.end(), c.afterTell.begin(), c.afterTell.end());
            script.name("return");  // name 0, called by the bytes of the first case
            if (withArgument)
                script.handler("callee", callee, {"a"});
            else
                script.handler("callee", callee);
            // tell 7: callee() or callee(1); the frame; end tell; the frame
            Assembler caller;
            caller.op(opPushInt, 7).op(opTellBegin);
            if (withArgument) caller.op(opPushInt, 1);
            caller.op(opArgListNoResult, withArgument ? 1 : 0).op(opCallLocal, 0);
            // The property read pushes a void result, which is popped again because only the entry
            // in the log matters.
            caller.op(opArgList, 0).op(opTheBuiltin, script.name("frame")).op(opPop, 1).op(opTellEnd);
            caller.op(opArgList, 0).op(opTheBuiltin, script.name("frame")).op(opPop, 1);
            script.handler("caller", caller);
            lingoRuntime().runawayBudget = 1000;
            LogCapture lingoLines;
            callHandler(&script.record, script.find("caller"), nullptr, 0);
            EXPECT_EQ(contexts, std::vector<std::string>{"stage"});
            EXPECT_EQ(abortRequested(), c.aborts);
            // The caller reads once after the callee has ended, still inside its own tell 7, and
            // once after its own end of tell. After an abort it does not go on, so nothing is
            // noted, yet the contexts above must still be back at the stage.
            const std::vector<std::string> seen =
                c.aborts ? std::vector<std::string>{} : std::vector<std::string>{"7", "stage"};
            EXPECT_EQ(log, seen);
            EXPECT_EQ(lingoRuntime().callDepth, 0);
            EXPECT_EQ(lingoRuntime().stackTop, 0);
        }
    }
}

// ---- engine operations --------------------------------------------------------------------------------

struct PropertyCall {
    int32_t group = -1, property = -1;
    std::string operands;
    std::string value;
};

// What stays on the stack of the values 10 and 11 when `taken` of them were operands, followed by `top`.
std::string remainingStack(int taken, const char* top) {
    // The list made by the test always asks for the full number of values, so each operand taken
    // appears as a void at the front. With one taken and 99 on top the text is "[<Void>, 10, 99]".
    const char* rest[] = {"10, 11", "<Void>, 10", "<Void>, <Void>"};
    return std::string("[") + rest[taken] + (*top ? ", " : "") + top + "]";
}

TEST_F(InterpreterTest, ThePropertiesPopTheirOperandCounts) {
    PropertyCall got, set;
    engineHooks().getPropertyById = [&](int32_t group, int32_t property, const LingoValue* ops, int count) {
        // The operand text starts empty for every call, so it holds the operands of the latest
        // call and nothing from an earlier case.
        got = {group, property, "", ""};
        for (int i = 0; i < count; ++i)
            got.operands += literalText(ops[i]) + ";";
        return LingoValue::integer(99);
    };
    engineHooks().setPropertyById = [&](int32_t group, int32_t property, const LingoValue* ops, int count,
                                        LingoValue value) {
        set = {group, property, "", literalText(value)};
        for (int i = 0; i < count; ++i)
            set.operands += literalText(ops[i]) + ";";
    };
    struct Case {
        int32_t group, property, recordSize;
        int getCount, setCount;
    };
    // The number of operands depends on the group, sometimes on the property, and on the layout.
    // Group 0 takes one for property 12 but none for 11, and group 9 takes two with slots of 8 but
    // one with slots of 6. Reading and writing can differ as well: group 1 takes an operand when
    // read and none when set.
    const Case cases[] = {
        {0, 5, 8, 0, 0},
        {0, 11, 8, 0, 0},
        {0, 12, 8, 1, 0},
        {1, 3, 8, 1, 0},
        {4, 1, 8, 1, 1},
        {6, 2, 8, 1, 1},
        {8, 2, 8, 1, 0},
        {8, 2, 6, 0, 0},
        {8, 1, 8, 0, 0},
        {9, 1, 8, 2, 2},
        {9, 1, 6, 1, 1},
        {10, 1, 8, 2, 2},
        {11, 1, 6, 1, 1},
        {13, 1, 8, 2, 2},
        {7, 1, 8, 0, 0},
        {12, 1, 8, 0, 0},
        // A menu, and a menu item with its menu, in both layouts.
        {2, 1, 6, 1, 1},
        {2, 2, 8, 1, 1},
        {3, 3, 6, 2, 2},
        {3, 4, 8, 2, 2},
    };
    // Indexed by the operand count. The hook gets the operands in the order they were pushed, so
    // one operand is the 11 that was on top and two are 10 and then 11.
    const char* operandTexts[] = {"", "11;", "10;11;"};
    for (const Case& c : cases) {
        TestScript script(c.recordSize);
        Assembler get;
        // The property number is pushed last and taken first, while the group is the opcode's own
        // operand. The 10 and the 11 lie ready as possible operands.
        get.op(opPushInt, 10).op(opPushInt, 11).op(opPushInt, c.property).op(opGetThe, c.group);
        get.op(opArgList, 3).op(opMakeList);
        EXPECT_EQ(resultOf(script, get), remainingStack(c.getCount, "99")) << c.group << "/" << c.property;
        EXPECT_EQ(got.group, c.group);
        EXPECT_EQ(got.property, c.property);
        EXPECT_EQ(got.operands, operandTexts[c.getCount]) << c.group << "/" << c.property;

        TestScript second(c.recordSize);
        Assembler put;
        // When setting, the 77 lies between the operands and the property number, so the property
        // is taken first, then the value, then the operands.
        put.op(opPushInt, 10)
            .op(opPushInt, 11)
            .op(opPushInt, 77)
            .op(opPushInt, c.property)
            .op(opSetThe, c.group);
        put.op(opArgList, 2).op(opMakeList);
        EXPECT_EQ(resultOf(second, put), remainingStack(c.setCount, "")) << c.group << "/" << c.property;
        EXPECT_EQ(set.operands, operandTexts[c.setCount]) << c.group << "/" << c.property;
        EXPECT_EQ(set.value, "77");
    }
}

TEST_F(InterpreterTest, MovieObjectAndTheBuiltinPropertiesUseTheEngine) {
    std::vector<std::string> log;
    engineHooks().getMovieProperty = [](int32_t name) { return LingoValue::string(symbolName(name)); };
    engineHooks().setMovieProperty = [&](int32_t name, LingoValue value) {
        log.push_back("movie " + std::string(symbolName(name)) + "=" + literalText(value));
    };
    engineHooks().getObjectProperty = [](const LingoValue& object, int32_t name) {
        return LingoValue::string(literalText(object) + "." + std::string(symbolName(name)));
    };
    engineHooks().setObjectProperty = [&](const LingoValue& object, int32_t name, LingoValue value) {
        log.push_back(literalText(object) + "." + std::string(symbolName(name)) + "=" + literalText(value));
    };
    engineHooks().getTheProperty = [](int32_t name) {
        return LingoValue::string("the " + std::string(symbolName(name)));
    };
    // The answer is true for sprites 1 and 2 in that order with the within flag set. The first
    // sprite opcode thus gives 1, and the second, which passes the flag as false, gives 0.
    engineHooks().spriteIntersects = [](int32_t a, int32_t b, bool within) {
        return a == 1 && b == 2 && within;
    };
    engineHooks().pushContext = [&](const LingoValue& target) {
        log.push_back("tell " + literalText(target));
    };
    engineHooks().popContext = [&] { log.push_back("end tell"); };

    TestScript script;
    Assembler code;
    code.op(opGetMovieProperty, script.name("itemDelimiter"));
    code.op(opPushInt, 3).op(opSetMovieProperty, script.name("tempo"));
    code.op(opPushInt, 4).op(opGetObjectProperty, script.name("width"));
    // The object is pushed before the value. The setters and the tell opcodes leave nothing
    // behind, so exactly five results remain for the list.
    code.op(opPushInt, 4).op(opPushInt, 5).op(opSetObjectProperty, script.name("height"));
    code.op(opArgList, 0).op(opTheBuiltin, script.name("mouseH"));
    code.op(opPushInt, 1).op(opPushInt, 2).op(opSpriteWithin);
    code.op(opPushInt, 1).op(opPushInt, 2).op(opSpriteIntersects);
    code.op(opPushInt, 8).op(opTellBegin).op(opTellEnd);
    code.op(opArgList, 5).op(opMakeList);
    EXPECT_EQ(resultOf(script, code), "[\"itemDelimiter\", \"4.width\", \"the mouseH\", 1, 0]");
    EXPECT_EQ(log, (std::vector<std::string>{"movie tempo=3", "4.height=5", "tell 8", "end tell"}));
}

// ---- frames and tracing -----------------------------------------------------------------------------

TEST_F(InterpreterTest, TraceShowsEntryAndExitLines) {
    TestScript script;
    Assembler inner;
    inner.op(opGetParam, 0);
    script.returnTop(inner);
    script.handler("inner", inner, {"x"});
    Assembler outer;
    // The second parameter goes to inner, so the trace shows a different argument at each level.
    // The bare return at the end gives outer a void result, which its exit line prints.
    outer.op(opGetParam, script.slot(1)).op(opArgList, 1).op(opCallLocal, 0).op(opReturn);
    script.handler("outer", outer, {"n", "s"});
    // Tracing is switched on before the call. Each nested level is indented by two more spaces,
    // and the exit line repeats the handler's name with its result.
    traceCalls() = true;
    LogCapture log;
    run(script, "outer", {integer(1), text("a")});
    EXPECT_EQ(log.text(),
              "  > outer(1, \"a\")\n"
              "    > inner(\"a\")\n"
              "    < inner = \"a\"\n"
              "  < outer = <Void>\n");
}

TEST_F(InterpreterTest, ArgumentsAreCopiedAndFramesTidied) {
    TestScript script;
    Assembler code;
    code.op(opPushInt, 1).op(opPushInt, 2).op(opPushInt, 3);  // left on the stack
    // The store changes the frame's own copy of the parameter. The caller's vector must still hold
    // the old text afterwards.
    code.op(opPushInt, 5).op(opSetParam, 0).op(opReturn);
    script.handler("f", code, {"a"});
    LingoValue argument = text("kept");
    std::vector<LingoValue> arguments = {argument};
    run(script, "f", arguments);
    EXPECT_EQ(literal(arguments[0]), "\"kept\"");
    // The two references are the local variable and the vector's item; a third would mean that the
    // frame had kept its copy.
    EXPECT_EQ(argument.referenceCount(), 2);  // the frame's copy is gone again
    EXPECT_EQ(lingoRuntime().stackTop, 0);
    EXPECT_EQ(lingoRuntime().callDepth, 0);
    // A null handler is accepted and gives void.
    EXPECT_TRUE(callHandler(&script.record, nullptr, nullptr, 0).isVoid());
}

TEST_F(InterpreterTest, HandlersCannotPopTheirCallersValues) {
    TestScript script;
    Assembler greedy;
    greedy.op(opPop, 5).op(opAdd);  // pops beyond its own values read void
    script.returnTop(greedy);
    script.handler("greedy", greedy);
    Assembler caller;
    caller.op(opPushInt, 42).op(opArgList, 0).op(opCallLocal, 0).op(opArgList, 2).op(opMakeList);
    script.returnTop(caller);
    script.handler("caller", caller);
    // The caller's 42 survives the pop of five, and the addition on the empty own stack gives 0.
    // Had the pops reached into the caller's part, the 42 would have been missing from the list.
    EXPECT_EQ(literal(run(script, "caller")), "[42, 0]");
}

// ---- the decoded form ---------------------------------------------------------------------------------

// Loads, an operation and a store or branch run in one step on integers; any other operands take
// the general rules, exactly as instruction by instruction.
TEST_F(InterpreterTest, IntegerRunsFollowTheGeneralRulesForOtherOperands) {
    struct Case {
        Opcode opcode;
        LingoValue a, b;
        const char* stored;    // a b op, stored into a local and returned
        const char* branched;  // a b op, then a branch on the result: 1 when it held, else 0
    };
    // Subtracting 1 from the smallest integer wraps around to the largest; it is written as
    // -2147483647 - 1 because 2147483648 does not fit an int. Division by zero gives 0. Two texts
    // compare by their characters, so "10" is less than "9", but an integer beside a text compares
    // by number, so 10 is not. Adding to a list adds to each item, and the list counts as true in
    // the branch.
    const Case cases[] = {
        {opAdd, integer(7), integer(2), "9", "1"},
        {opSub, integer(-2147483647 - 1), integer(1), "2147483647", "1"},
        {opDiv, integer(7), integer(0), "0", "0"},
        {opMod, integer(-7), integer(2), "-1", "1"},
        {opAdd, text("1.5"), integer(1), "2.5000", "1"},
        {opAdd, lingotest::list({integer(1), integer(2)}), integer(1), "[2, 3]", "1"},
        {opSub, LingoValue(), integer(3), "-3", "1"},
        {opLess, text("10"), text("9"), "1", "1"},
        {opLess, integer(10), text("9"), "0", "0"},
        {opEqual, text("abc"), text("ABC"), "1", "1"},
        {opGreaterEqual, lingotest::real(2.5), integer(2), "1", "1"},
        {opNotEqual, integer(1), integer(1), "0", "0"},
    };
    for (const Case& c : cases) {
        TestScript script;
        Assembler store;
        // Both operands come from parameters, so the instructions are the same for all cases and
        // only the kinds of the values differ.
        store.op(opGetParam, script.slot(0))
            .op(opGetParam, script.slot(1))
            .op(c.opcode)
            .op(opSetLocal, script.slot(0));
        store.op(opGetLocal, script.slot(0));
        script.returnTop(store);
        script.handler("store", store, {"a", "b"}, {"r"});
        // a b op; if false jump to "push 0"; push 1; return it.
        Assembler branch;
        // The conditional jump is at offset 5 and goes to 11, the push of 0. When the result
        // holds, 1 is pushed at 7 and the jump at 9 goes 4 further to the return at 13.
        branch.op(opGetParam, script.slot(0))
            .op(opGetParam, script.slot(1))
            .op(c.opcode)
            .op(opJumpIfFalse, 6);
        branch.op(opPushInt, 1).op(opJump, 4).op(opPushInt, 0);  // the jump lands on the return below
        script.returnTop(branch);
        script.handler("branch", branch, {"a", "b"});
        const std::string what = std::to_string(int(c.opcode)) + " " + literal(c.a) + " " + literal(c.b);
        EXPECT_EQ(literal(run(script, "store", {c.a, c.b})), c.stored) << what;
        EXPECT_EQ(literal(run(script, "branch", {c.a, c.b})), c.branched) << what;
    }
}

// A jump into the middle of a run of integer instructions runs the rest of the run only.
TEST_F(InterpreterTest, AJumpIntoARunStartsWhereItLands) {
    TestScript script;
    Assembler code;
    code.op(opPushInt, 5).op(opJump, 4);                             // 0, 2: to offset 6
    code.op(opGetParam, script.slot(0)).op(opPushInt, 1).op(opAdd);  // 4, 6, 8
    script.returnTop(code);
    script.handler("f", code, {"a"});
    // The 5 pushed first is added to 1. Starting at the beginning of the run instead would load
    // the parameter and give 100 + 1 = 101.
    EXPECT_EQ(literal(run(script, "f", {integer(100)})), "6");
}

// A jump may land inside another instruction's operand: the bytes from there are the code.
TEST_F(InterpreterTest, AJumpIntoAnOperandDecodesFromThere) {
    TestScript script;
    Assembler code;
    // The jump takes two bytes, so offset 3 is the second of the raw bytes. Read in a straight
    // line, the first 0x41 would take the second as its operand and push 65.
    code.op(opJump, 3).raw({0x41, 0x41, 0x07});  // from offset 3: push 7
    script.returnTop(code);
    script.handler("f", code);
    EXPECT_EQ(literal(run(script, "f")), "7");
}

// A handler is decoded with its script's names and slot size: the same bytes in a script of the
// older layout read their slots by six.
TEST_F(InterpreterTest, TheDecodedFormFollowsTheScript) {
    TestScript newer;
    TestScript older(6);
    Assembler code;
    code.op(opGetParam, 6);
    older.returnTop(code);
    older.handler("f", code, {"a", "b"});
    const std::vector<LingoValue> arguments = {integer(1), integer(2)};
    // Operand 6 divided by the older slot size of 6 is slot 1, the second argument.
    EXPECT_EQ(literal(callHandler(&older.record, &older.record.handlers[0], arguments.data(), 2)), "2");
    newer.record.handlers = older.record.handlers;  // decoded for the older script already
    // The names must be copied along, because the return in these bytes refers to its name by
    // index.
    newer.record.names = older.record.names;
    // With a slot size of 8 the same operand falls in slot 0, so the first argument comes back. A
    // decoded form reused from the older script would give 2 again.
    EXPECT_EQ(literal(callHandler(&newer.record, &newer.record.handlers[0], arguments.data(), 2)), "1");
}

}  // namespace
}  // namespace tovrank
