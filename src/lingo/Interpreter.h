// The bytecode interpreter: runs one handler on the process-wide value stack, with its own call frame,
// and hands back its return value.
#pragma once

#include <cstdint>

#include "lingo/Opcodes.h"
#include "lingo/Script.h"
#include "lingo/Value.h"

namespace tovrank {

// One running handler. Lives on the native stack of callHandler; the runtime points at the innermost.
struct CallFrame {
    CallFrame* caller = nullptr;  // the handler that called this one; null for the outermost
    ScriptRecord* script = nullptr;
    const HandlerRecord* handler = nullptr;
    // max(declared, passed) argument slots, then the handler's local slots.
    LingoValue* args = nullptr;
    int32_t argCount = 0;
    LingoValue* locals = nullptr;
    int32_t localCount = 0;
    LingoValue returnValue;
    bool returned = false;
    int32_t stackBase = 0;
    // Tells begun in this handler and not yet ended; closed when the handler ends, however it ends.
    int32_t openTells = 0;
};

// Runs the handler with retained copies of the arguments (the caller keeps its own). Returns the
// handler's return value with one reference; void for a null handler, a call deeper than 201
// handlers, or while abortRequested is set.
LingoValue callHandler(ScriptRecord* script, const HandlerRecord* handler, const LingoValue* arguments,
                       int count);

// The instruction at `offset`: its opcode (operand widths folded) and operand. Instructions at or
// beyond the end of the code, or running past it, have size 0.
struct DecodedInstruction {
    uint8_t opcode = 0;
    int32_t operand = 0;
    int operandWidth = 0;  // 0, 1, 2 or 4 bytes
    int32_t size = 0;
};
DecodedInstruction decodeInstruction(Bytes code, int32_t offset);

}  // namespace tovrank
