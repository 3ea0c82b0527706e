/*
 * Checks that bytecode is turned into readable instructions, first with small scripts put together
 * by Assembler and TestScript, then with compiled scripts read from fixture files. A handler
 * record is decoded against its script, whose tables supply the names, literals and variable slots
 * shown beside the operands. The result also counts the bytes that could not be decoded, which is
 * how the tests tell a complete decode from one that was cut off.
 */
#include "lingo/Disassembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RuntimeFixture.h"
#include "ScriptBuilder.h"
#include "ValueBuilders.h"
#include "base/Files.h"
#include "lingo/PropertyIds.h"
#include "lingo/ScriptLoader.h"
#include "lingo/Symbols.h"
#include "support/Fixtures.h"

namespace tovrank {
namespace {

using lingotest::Assembler;
using lingotest::TestScript;
using lingotest::text;

class DisassemblerTest : public lingotest::RuntimeTest {};

TEST_F(DisassemblerTest, OpcodeTableNamesEveryOpcodeOnce) {
    EXPECT_EQ(opcodeInfo(opAdd).name, "opAdd");
    EXPECT_EQ(opcodeInfo(opCallVariable).operand, OperandKind::VariableType);
    EXPECT_EQ(opcodeInfo(opPushFloat).operand, OperandKind::Float32);
    EXPECT_EQ(operandKindName(OperandKind::JumpBack), "jumpback");
    // Codes no opcode has: 0x00, 0x20 and the gaps above 0x40.
    for (uint8_t code : std::initializer_list<uint8_t>{0x00, 0x20, 0x47, 0x4D, 0x5E, 0x70, 0x7F})
        EXPECT_TRUE(opcodeInfo(code).name.empty()) << int(code);
    std::vector<std::string_view> seen;
    // The table is indexed by the code itself, so even an entry without a name must carry its own
    // number. Named entries must also be unique and have a meaning text.
    for (int code = 0; code < 0x80; ++code) {
        const OpcodeInfo& info = opcodeInfo(uint8_t(code));
        EXPECT_EQ(info.code, code);
        if (info.name.empty()) continue;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), info.name), 0) << info.name;
        seen.push_back(info.name);
        EXPECT_FALSE(info.meaning.empty()) << info.name;
    }
}

TEST_F(DisassemblerTest, OperandsResolveAgainstTheScript) {
    // With 6 given here, slot and literal operands are the index times 6. Slot 1 is therefore
    // written as 6, and operand 60 below asks for literal 10.
    TestScript script(6);
    Assembler code;
    // The optional third argument of op is the operand's width in bytes. It decides the offsets
    // that follow: the two-byte opPushInt at 000a takes three bytes, so the next instruction is at
    // 000d. Integer operands are sign-extended from their own width, which makes 0xFF -1 and
    // 0xFFFE -2.
    code.op(opPushLiteral, script.literal(text("hi")))  // 0000
        .op(opPushSymbol, script.name("mReset"))        // 0002
        .op(opGetParam, script.slot(1))                 // 0004
        .op(opSetLocal, script.slot(0))                 // 0006
        .op(opPushInt, 0xFF)                            // 0008: one byte, signed
        .op(opPushInt, 0xFFFE, 2)                       // 000a
        .op(opPushInt16, 0x8000, 2)                     // 000d
        .op(opPushFloat, 0x3FC00000, 4)                 // 0010
        .op(opJumpIfFalse, 0x10)                        // 0015
        .op(opJumpBack, 0x15)                           // 0017
        .op(opCallLocal, 0)                             // 0019
        .op(opPut, 0x25)                                // 001b
        .op(opCallVariable, 3)                          // 001d
        .op(opPushLiteral, 60)                          // 001f: no such literal
        .raw({0x20, 0x47, 0x01})                        // 0021: two unknown codes
        .op(opReturn);
    script.handler("main", code, {"me", "count"}, {"total"});
    // Jumps are relative to the start of their own instruction: 0x15 + 0x10 = 0x25 forward and
    // 0x17 - 0x15 = 0x02 back. The float operand is shown both as its raw bits and as the value
    // they encode, 1.5. An unknown code must not lose the decoder's place: 0x20 is taken as one
    // byte and 0x47 as two, so opReturn is still found at 0024.
    const std::vector<std::string> expected = {
        "0000  opPushLiteral 0  \"hi\"",
        "0002  opPushSymbol 0  mReset",
        "0004  opGetParam 6  count",
        "0006  opSetLocal 0  total",
        "0008  opPushInt -1",
        "000a  opPushInt -2",
        "000d  opPushInt16 -32768",
        "0010  opPushFloat 1069547520  1.5000",
        "0015  opJumpIfFalse 16  -> 0025",
        "0017  opJumpBack 21  -> 0002",
        "0019  opCallLocal 0  main",
        "001b  opPut 37  after local",
        "001d  opCallVariable 3  property",
        "001f  opPushLiteral 60  literal #10 (none)",
        "0021  op?20",
        "0022  op?47 1",
        "0024  opReturn",
    };
    const DisassembledHandler result = disassembleHandler(script.record, script.record.handlers[0]);
    std::vector<std::string> lines;
    for (const DisassembledInstruction& instruction : result.instructions)
        lines.push_back(formatInstruction(instruction));
    EXPECT_EQ(lines, expected);
    // Instruction 8 is opJumpIfFalse. Its target is one past opReturn at 0024, the very end of the
    // code, and is still accepted.
    EXPECT_EQ(result.instructions[8].jumpTarget, 0x25);
    EXPECT_EQ(result.trailingBytes, 0);
}

TEST_F(DisassemblerTest, PropertyGroupsAndSystemValuesHaveTheirNames) {
    TestScript script;
    Assembler code;
    // The operand of opGetThe picks the property group. The number pushed before it is a separate
    // instruction and is not used in the text, so only the group name is shown.
    code.op(opPushInt, 8).op(opGetThe, 7).op(opPushInt, 2).op(opGetThe, 12);
    script.handler("main", code);
    const DisassembledHandler result = disassembleHandler(script.record, script.record.handlers[0]);
    ASSERT_EQ(result.instructions.size(), 4u);
    EXPECT_EQ(formatInstruction(result.instructions[1]), "0002  opGetThe 7  system");
    EXPECT_EQ(formatInstruction(result.instructions[3]), "0006  opGetThe 12");  // no group 12
    EXPECT_EQ(systemPropertyName(int32_t(SystemProperty::ExitLock)), "exitLock");
    EXPECT_EQ(systemPropertyName(34), "timer");
    EXPECT_EQ(systemPropertyName(7), "");
    EXPECT_EQ(propertyGroupName(groupNumber(PropertyGroup::DigitalVideo)), "digital video");
}

TEST_F(DisassemblerTest, CutOffInstructionIsCounted) {
    TestScript script;
    Assembler code;
    code.op(opPushZero).raw({0x81, 0x00});  // a two-byte operand with one byte left
    script.handler("main", code);
    const DisassembledHandler result = disassembleHandler(script.record, script.record.handlers[0]);
    // The truncated instruction is not listed at all. Its opcode and its one operand byte both
    // count as trailing, which makes 2.
    EXPECT_EQ(result.instructions.size(), 1u);
    EXPECT_EQ(result.trailingBytes, 2);
}

TEST_F(DisassemblerTest, HandlersReachedOnlyByEventsAreTitledByTheirEvent) {
    TestScript script;
    Assembler code;
    code.op(opReturn);
    script.handler("?", code);
    script.handler("exitFrame", code);
    // Each entry pairs an event symbol with a handler index. Handler 0 has only the placeholder
    // name "?" and takes its title from the event, while handler 1 keeps its own name.
    script.record.eventHandlers = {{intern("mouseUp"), 0}, {intern("exitFrame"), 1}};
    EXPECT_EQ(handlerTitle(script.record, 0), "(event mouseUp)");
    EXPECT_EQ(handlerTitle(script.record, 1), "exitFrame");
}

// Every script compiled by the authoring tool itself decodes to known opcodes, to the last byte,
// with every name, literal, slot, handler and jump target inside its tables.
TEST_F(DisassemblerTest, RealScriptsDisassembleCompletely) {
    // The name table has its own column because scripts can share one: factory0 and factory1 both
    // use the names of "factory".
    struct Case {
        const char* script;
        const char* names;
    };
    const Case cases[] = {
        {"assign_sp_prop", "assign_sp_prop"},
        {"call_fn_ext_glb", "call_fn_ext_glb"},
        {"castnum", "castnum"},
        {"constants", "constants"},
        {"date_time", "date_time"},
        {"delete", "delete"},
        {"exit_repeat", "exit_repeat"},
        {"factory0", "factory"},
        {"factory1", "factory"},
        {"field_props", "field_props"},
        {"go", "go"},
        {"hilite", "hilite"},
        {"if_else", "if_else"},
        {"keyp", "keyp"},
        {"labels", "labels"},
        {"menuitem", "menuitem"},
        {"mousep", "mousep"},
        {"pause", "pause"},
        {"put_after_field", "put_after_field"},
        {"repeat_while", "repeat_while"},
        {"repeat_with", "repeat_with"},
        {"result", "result"},
        {"select", "select"},
        {"sound_props", "sound_props"},
        {"sprite_props", "sprite_props"},
        {"string_sp_op", "string_sp_op"},
        {"system_props", "system_props"},
        {"timeout", "timeout"},
        {"video_props", "video_props"},
    };
    const std::string folder = fixturePath("real/compiled-lingo/");
    for (const Case& c : cases) {
        const auto chunk = readWholeFile(folder + c.script + ".Lscr");
        const auto names = readWholeFile(folder + c.names + ".Lnam");
        // Stops the test here, since both results are dereferenced just below.
        ASSERT_TRUE(chunk && names) << c.script;
        const auto script =
            readScriptChunk(Bytes(chunk->data(), chunk->size()), Bytes(names->data(), names->size()), true);
        // Without this check a script that yielded no handlers would pass, as the loop below would
        // have nothing to test.
        ASSERT_FALSE(script->handlers.empty()) << c.script;
        for (const HandlerRecord& handler : script->handlers) {
            const DisassembledHandler result = disassembleHandler(*script, handler);
            EXPECT_EQ(result.trailingBytes, 0) << c.script;
            for (const DisassembledInstruction& instruction : result.instructions) {
                const std::string line = std::string(c.script) + ": " + formatInstruction(instruction);
                // Compares addresses, so the instruction must point at the shared table entry
                // itself and not at a copy.
                EXPECT_EQ(&opcodeInfo(instruction.opcode), instruction.info) << line;
                EXPECT_EQ(instruction.resolved.find("(none)"), std::string::npos) << line;
                // rfind with position 0 can match only at the very start, so this rejects text
                // that begins with "#". A missing literal such as "literal #10 (none)" has its "#"
                // further in and is caught by the check above instead.
                EXPECT_NE(instruction.resolved.rfind("#", 0), 0u) << line;  // a slot outside its list
                // The check is limited to name operands, where "?" stands for a name that was not
                // found.
                if (instruction.info->operand == OperandKind::Name) {
                    EXPECT_NE(instruction.resolved, "?") << line;
                }
                // Instructions that do not jump have a negative target. A target equal to the code
                // length is allowed, because a jump may lead to the end of the handler.
                if (instruction.jumpTarget >= 0) {
                    EXPECT_LE(instruction.jumpTarget, handler.bytecodeLength()) << line;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tovrank
