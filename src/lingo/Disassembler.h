// Compiled handlers as readable instructions: each opcode with its name and its operand resolved
// against the script (names, literals, argument and local names, jump targets). For tovrank-inspect
// and for reading real game files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lingo/Opcodes.h"
#include "lingo/Script.h"

namespace tovrank {

struct DisassembledInstruction {
    int32_t offset = 0;
    uint8_t opcode = 0;  // folded code
    const OpcodeInfo* info = nullptr;
    int32_t operand = 0;  // as stored, sign-extended where the operand kind is signed
    int operandWidth = 0;
    int32_t size = 0;
    int32_t jumpTarget = -1;  // for jumps: the offset they go to
    std::string resolved;     // what the operand names: "#mReset", "\"hello\"", "i", "-> 0012" …
};

struct DisassembledHandler {
    std::vector<DisassembledInstruction> instructions;
    // Bytes after the last whole instruction (an instruction cut off by the end of the code).
    int32_t trailingBytes = 0;
};

DisassembledHandler disassembleHandler(const ScriptRecord& script, const HandlerRecord& handler);
// "0012  opPushLiteral 12  \"hello\"": offset, name (or "op?xx" for a code no opcode has), operand and
// what it resolves to.
std::string formatInstruction(const DisassembledInstruction& instruction);
// The name a handler is known by: its own, else the event the event table binds it to ("on exitFrame
// (event)"), else "(no name)".
std::string handlerTitle(const ScriptRecord& script, size_t handlerIndex);

}  // namespace tovrank
