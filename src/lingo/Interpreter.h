// The bytecode interpreter: runs one handler on the process-wide value stack, with its own call frame,
// and hands back its return value.
#pragma once

#include <cstdint>

#include "lingo/Script.h"
#include "lingo/Value.h"

namespace tovrank {

// Opcodes after folding the operand width (below 0x40 without operand, 0x40 and up with one).
enum Opcode : uint8_t {
    opReturn = 0x01,
    opReturnFactory = 0x02,
    opPushZero = 0x03,
    opMul = 0x04,
    opAdd = 0x05,
    opSub = 0x06,
    opDiv = 0x07,
    opMod = 0x08,
    opNegate = 0x09,
    opConcat = 0x0A,
    opConcatSpace = 0x0B,
    opLess = 0x0C,
    opLessEqual = 0x0D,
    opNotEqual = 0x0E,
    opEqual = 0x0F,
    opGreater = 0x10,
    opGreaterEqual = 0x11,
    opAnd = 0x12,
    opOr = 0x13,
    opNot = 0x14,
    opContains = 0x15,
    opStartsWith = 0x16,
    opGetChunk = 0x17,
    opHiliteChunk = 0x18,
    opSpriteIntersects = 0x19,
    opSpriteWithin = 0x1A,
    opGetField = 0x1B,
    opTellBegin = 0x1C,
    opTellEnd = 0x1D,
    opMakeList = 0x1E,
    opMakePropList = 0x1F,
    opSwap = 0x21,
    opPushInt = 0x41,
    opArgListNoResult = 0x42,
    opArgList = 0x43,
    opPushLiteral = 0x44,
    opPushSymbol = 0x45,
    opPushVarRef = 0x46,
    opGetGlobalAlt = 0x48,
    opGetGlobal = 0x49,
    opGetProperty = 0x4A,
    opGetParam = 0x4B,
    opGetLocal = 0x4C,
    opSetGlobalAlt = 0x4E,
    opSetGlobal = 0x4F,
    opSetProperty = 0x50,
    opSetParam = 0x51,
    opSetLocal = 0x52,
    opJump = 0x53,
    opJumpBack = 0x54,
    opJumpIfFalse = 0x55,
    opCallLocal = 0x56,
    opCallExternal = 0x57,
    opCallVariable = 0x58,
    opPut = 0x59,
    opPutChunk = 0x5A,
    opDeleteChunk = 0x5B,
    opGetThe = 0x5C,
    opSetThe = 0x5D,
    opGetMovieProperty = 0x5F,
    opSetMovieProperty = 0x60,
    opGetObjectProperty = 0x61,
    opSetObjectProperty = 0x62,
    opCallTell = 0x63,
    opPeek = 0x64,
    opPop = 0x65,
    opTheBuiltin = 0x66,
    opCallObject = 0x67,
    opPushInt16 = 0x6E,
    opPushInt32 = 0x6F,
    opPushFloat = 0x71,
};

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
