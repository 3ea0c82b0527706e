#include "lingo/Interpreter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/Log.h"
#include "base/Text.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/Chunks.h"
#include "lingo/Diagnostics.h"
#include "lingo/KnownSymbol.h"
#include "lingo/Objects.h"
#include "lingo/PropertyIds.h"
#include "lingo/Runtime.h"
#include "lingo/Symbols.h"
#include "lingo/ValueOps.h"

namespace tovrank {

// One instruction of a handler decoded once: the opcode, its operand as written and as resolved.
struct CompiledInstruction {
    uint8_t opcode = 0;  // folded; endOfCode past the last
    uint8_t operandWidth = 0;
    bool loops = false;  // a jump that does not move forward: counted as runaway work
    int32_t operand = 0;
    int32_t offset = 0;    // where the instruction starts in the bytecode
    int32_t resolved = 0;  // the pushed integer, slot index, symbol, or the jump target's index

    // A run of instructions starting here that works on integers (load, load, operate, then branch
    // or store) done in one step while its operands are integers. The run's instructions stay in
    // place after this one: a jump into the run, or operands of other kinds, run them one by one.
    struct Fused {
        enum Shape : uint8_t { None, TwoOperands, OnTop };
        enum Source : uint8_t { Constant, Local, Argument };
        enum Finish : uint8_t { Push, Branch, StoreLocal, StoreArgument };
        Shape shape = None;
        uint8_t operation = 0;  // the arithmetic or comparison opcode
        Source leftSource = Constant, rightSource = Constant;
        Finish finish = Push;
        bool loops = false;           // the branch does not move forward
        uint8_t length = 0;           // instructions the run covers
        int32_t left = 0, right = 0;  // constant, or slot index
        int32_t target = 0;           // the store's slot, or the branch target's index
    } fused;
};

// A handler's bytecode decoded for one script (names and slot sizes are the script's).
struct CompiledHandler {
    const ScriptRecord* script = nullptr;
    const uint8_t* code = nullptr;
    size_t length = 0;
    uint32_t symbolGeneration = 0;
    // Every jump lands on an instruction or leaves the code; otherwise the bytes are run as they come.
    bool decoded = false;
    std::vector<CompiledInstruction> instructions;  // ends with an endOfCode instruction
};

bool callTakingArguments(LingoRuntime& rt, CallFrame& frame, const CompiledInstruction& argumentList,
                         const CompiledInstruction& call);

namespace {

KnownSymbol returnSymbol("return");
KnownSymbol passSymbol("pass");
KnownSymbol birthSymbol("birth");
KnownSymbol newSymbol("new");
KnownSymbol meSymbol("me");

// The state of the handler being run, handed to every opcode function.
struct Execution {
    LingoRuntime& runtime;
    CallFrame& frame;
    int32_t offset = 0;  // start of the current instruction
    int64_t next = 0;    // where execution goes on; jumps change it
    uint8_t opcode = 0;
    int32_t operand = 0;
    int operandWidth = 0;
};

using OpcodeFunction = void (*)(Execution&);

// ---- stack ------------------------------------------------------------------------------------------

void push(LingoRuntime& rt, LingoValue value) {
    if (rt.stackTop >= LingoRuntime::stackCapacity) {
        lingoLog("stack overflow");
        rt.abortRequested = true;
        return;  // the value is released here
    }
    rt.stack[size_t(rt.stackTop++)] = std::move(value);
}

// A handler never pops below its own stack base: an empty stack gives void.
LingoValue pop(LingoRuntime& rt) {
    if (rt.stackTop <= rt.stackFloor) return LingoValue();
    return std::move(rt.stack[size_t(--rt.stackTop)]);
}

int32_t stackDepth(const LingoRuntime& rt) {
    return rt.stackTop - rt.stackFloor;
}

void push(Execution& x, LingoValue value) {
    push(x.runtime, std::move(value));
}
LingoValue pop(Execution& x) {
    return pop(x.runtime);
}

// ---- operands ---------------------------------------------------------------------------------------

int32_t nameOperand(const Execution& x) {
    return x.frame.script ? scriptName(*x.frame.script, x.operand) : unknownNameSymbol();
}

int32_t literalRecordSize(const Execution& x) {
    return x.frame.script && x.frame.script->literalRecordSize > 0 ? x.frame.script->literalRecordSize : 8;
}

// Slot operands are byte offsets into tables of literal-sized records; negative ones name nothing.
int32_t slotIndex(const Execution& x, int32_t operand) {
    return operand < 0 ? -1 : operand / literalRecordSize(x);
}

LingoValue* argumentSlot(CallFrame& frame, int32_t index) {
    return index >= 0 && index < frame.argCount ? &frame.args[index] : nullptr;
}

LingoValue* localSlot(CallFrame& frame, int32_t index) {
    return index >= 0 && index < frame.localCount ? &frame.locals[index] : nullptr;
}

InstanceBlock* frameInstance(const CallFrame& frame) {
    return frame.argCount > 0 ? frame.args[0].instanceBlock() : nullptr;
}

// ---- argument lists ---------------------------------------------------------------------------------

// The argument list a call opcode consumes; anything else on the stack counts as no arguments.
struct ArgumentList {
    LingoValue list;

    ListBlock* block() const { return list.kind() == ValueKind::ArgList ? list.listBlock() : nullptr; }
    LingoValue* data() const { return block() ? block()->items.data() : nullptr; }
    int count() const { return block() ? int(block()->items.size()) : 0; }
    bool wantsResult() const { return !block() || !block()->noResult; }
    const LingoValue& first() const { return argumentAt({data(), size_t(count())}, 0); }
};

ArgumentList popArguments(Execution& x) {
    LingoValue value = pop(x);
    if (value.kind() != ValueKind::ArgList) return {};
    return {std::move(value)};
}

// The argument list is released, then the result pushed unless the call was marked no-result.
void finishCall(Execution& x, ArgumentList& arguments, LingoValue result) {
    const bool wanted = arguments.wantsResult();
    arguments.list = LingoValue();
    if (wanted) push(x, std::move(result));
}

// n values, the deepest first. Every argument must be on the stack, so n never needs to exceed its
// capacity; a larger count from broken bytecode is cut there.
LingoValue popIntoArgumentList(Execution& x, int32_t n, bool noResult) {
    n = std::clamp(n, 0, LingoRuntime::stackCapacity);
    LingoValue list = LingoValue::newList(ValueKind::ArgList, size_t(n));
    ListBlock* block = list.listBlock();
    block->items.resize(size_t(n));
    for (int32_t i = n - 1; i >= 0; --i)
        block->items[size_t(i)] = pop(x);
    block->noResult = noResult;
    return list;
}

// ---- variables --------------------------------------------------------------------------------------

enum VariableType {
    GlobalVariable = 1,
    GlobalVariableAlt = 2,
    PropertyVariable = 3,
    ArgumentVariable = 4,
    LocalVariable = 5,
    FieldVariable = 6
};

// A resolved variable: a slot of a frame, an object or the globals, or a field's text.
struct Variable {
    LingoValue* slot = nullptr;
    bool isField = false;
    LingoValue fieldText;

    LingoValue* value() { return isField ? &fieldText : slot; }
};

// The symbol an id names: a string by its text, a symbol or varRef by itself, an integer by the
// script's name table. Other kinds name nothing (-1).
int32_t idSymbol(const Execution& x, const LingoValue& id) {
    switch (id.kind()) {
        case ValueKind::String:
            return intern(id.stringBytes());
        case ValueKind::Symbol:
        case ValueKind::VarRef:
            return id.rawInteger();
        case ValueKind::Integer:
            return x.frame.script ? scriptName(*x.frame.script, id.rawInteger()) : unknownNameSymbol();
        default:
            return -1;
    }
}

// A property of the frame's object (along its ancestors) or, failing that, the global of that name.
// In an old-style factory's method, `me` is a property name for the object itself.
LingoValue* propertyOrGlobal(const CallFrame& frame, int32_t name) {
    if (InstanceBlock* instance = frameInstance(frame)) {
        if (LingoValue* slot = findInstanceProperty(instance, name)) return slot;
        if (name == meSymbol() && isFactoryObject(*instance)) return &frame.args[0];
    }
    return &findOrCreateGlobal(name);
}

Variable resolveVariable(Execution& x, int type, const LingoValue& id, const LingoValue& castLib) {
    Variable variable;
    switch (type) {
        case GlobalVariable:
        case GlobalVariableAlt:
            if (int32_t name = idSymbol(x, id); name >= 0) variable.slot = &findOrCreateGlobal(name);
            break;
        case PropertyVariable:
            if (int32_t name = idSymbol(x, id); name >= 0) variable.slot = propertyOrGlobal(x.frame, name);
            break;
        case ArgumentVariable:
            variable.slot = argumentSlot(x.frame, slotIndex(x, toInteger(id)));
            break;
        case LocalVariable:
            variable.slot = localSlot(x.frame, slotIndex(x, toInteger(id)));
            break;
        case FieldVariable:
            variable.isField = true;
            variable.fieldText = engineHooks().getFieldText(id, castLib);
            break;
        default:
            break;
    }
    return variable;
}

// The castLib operand of a field access. The older file layout's compiler pushes the member alone.
LingoValue popFieldCastLib(Execution& x, int type) {
    if (type != FieldVariable || literalRecordSize(x) == 6) return LingoValue();
    return pop(x);
}

// Stores the new value of a put: into the slot, or for a field through the engine.
void storeVariable(Variable& variable, const LingoValue& id, const LingoValue& castLib, LingoValue updated) {
    if (variable.isField) {
        engineHooks().setFieldText(id, castLib, updated);
    } else if (variable.slot) {
        *variable.slot = std::move(updated);
    }
}

// The value named by a symbol for a method call through a varRef: the handler's last parameter of that
// name, its last local of that name, the property of the frame's object, an existing global, or void.
LingoValue namedVariableValue(const CallFrame& frame, int32_t name) {
    if (const HandlerRecord* handler = frame.handler) {
        for (int32_t i = handler->argCount() - 1; i >= 0; --i) {
            if (handler->args[size_t(i)] == name && i < frame.argCount) return frame.args[i];
        }
        for (int32_t i = handler->localCount() - 1; i >= 0; --i) {
            if (handler->locals[size_t(i)] == name && i < frame.localCount) return frame.locals[i];
        }
    }
    if (InstanceBlock* instance = frameInstance(frame)) {
        if (const LingoValue* property = getInstanceProperty(instance, name)) return *property;
    }
    if (const LingoValue* global = findGlobal(name)) return *global;
    return LingoValue();
}

// ---- chunk operands ---------------------------------------------------------------------------------

// The eight chunk numbers, pushed first char first; the last line is on top.
ChunkSpec popChunkSpec(Execution& x) {
    std::array<LingoValue, 8> numbers;
    for (int i = 7; i >= 0; --i)
        numbers[size_t(i)] = pop(x);
    return chunkSpecFromValues(numbers.data());
}

// ---- opcodes: control and arithmetic -----------------------------------------------------------------

void runReturn(Execution& x) {
    x.frame.returned = true;
}

void runPushZero(Execution& x) {
    push(x, LingoValue::integer(0));
}

template <ArithmeticOp op>
void runArithmetic(Execution& x) {
    LingoValue b = pop(x);
    LingoValue a = pop(x);
    push(x, arithmetic(op, a, b));
}

void runNegate(Execution& x) {
    LingoValue a = pop(x);
    push(x, arithmetic(ArithmeticOp::Subtract, LingoValue::integer(0), a));
}

template <bool withSpace>
void runConcatTexts(Execution& x) {
    LingoValue b = pop(x);
    LingoValue a = pop(x);
    push(x, concatText(a, b, withSpace));
}

void pushTruth(Execution& x, bool truth) {
    push(x, LingoValue::integer(truth ? 1 : 0));
}

template <bool (*test)(int)>
void runCompare(Execution& x) {
    LingoValue b = pop(x);
    LingoValue a = pop(x);
    pushTruth(x, test(compareValues(a, b)));
}

bool isLess(int order) {
    return order < 0;
}
bool isLessEqual(int order) {
    return order <= 0;
}
bool isGreater(int order) {
    return order > 0;
}
bool isGreaterEqual(int order) {
    return order >= 0;
}

template <bool equal>
void runEquality(Execution& x) {
    LingoValue b = pop(x);
    LingoValue a = pop(x);
    pushTruth(x, valuesEqual(a, b) == equal);
}

void runAnd(Execution& x) {
    LingoValue b = pop(x);
    LingoValue a = pop(x);
    pushTruth(x, isTrue(a) && isTrue(b));
}

void runOr(Execution& x) {
    LingoValue b = pop(x);
    LingoValue a = pop(x);
    pushTruth(x, isTrue(a) || isTrue(b));
}

void runNot(Execution& x) {
    pushTruth(x, !isTrue(pop(x)));
}

// Whether `part` occurs in `text` at `position` comparing ASCII case-insensitively.
bool matchesAt(std::string_view text, std::string_view part, size_t position) {
    return equalsIgnoreCase(text.substr(position, part.size()), part);
}

template <bool anywhere>
void runTextSearch(Execution& x) {
    LingoValue b = pop(x);
    LingoValue a = pop(x);
    std::string textStorage = plainText(a);
    std::string partStorage = plainText(b);
    std::string_view text = std::string_view(textStorage).substr(0, 2047);
    std::string_view part = std::string_view(partStorage).substr(0, 511);
    bool found = part.empty();
    if (!found && part.size() <= text.size()) {
        const size_t lastStart = anywhere ? text.size() - part.size() : 0;
        for (size_t position = 0; position <= lastStart && !found; ++position)
            found = matchesAt(text, part, position);
    }
    pushTruth(x, found);
}

void runGetChunk(Execution& x) {
    LingoValue source = pop(x);
    ChunkSpec chunk = popChunkSpec(x);
    push(x, getChunk(plainText(source), chunk));
}

void runHiliteChunk(Execution& x) {
    for (int i = 0; i < 10; ++i)
        pop(x);
}

template <bool within>
void runSpriteTest(Execution& x) {
    LingoValue b = pop(x);
    LingoValue a = pop(x);
    pushTruth(x, engineHooks().spriteIntersects(toInteger(a), toInteger(b), within));
}

void runGetField(Execution& x) {
    LingoValue castLib = popFieldCastLib(x, FieldVariable);
    LingoValue id = pop(x);
    push(x, engineHooks().getFieldText(id, castLib));
}

// The frame counts the tells it opened, so that every way out of the handler closes them; an end
// of tell without a tell of its own (broken bytecode) would close a caller's and is ignored.
void runTellBegin(Execution& x) {
    engineHooks().pushContext(pop(x));
    ++x.frame.openTells;
}
void runTellEnd(Execution& x) {
    if (x.frame.openTells == 0) return;
    --x.frame.openTells;
    engineHooks().popContext();
}

template <ValueKind kind>
void runMakeListOf(Execution& x) {
    ArgumentList arguments = popArguments(x);
    LingoValue list = LingoValue::newList(kind, size_t(std::max(4, arguments.count())));
    for (int i = 0; i < arguments.count(); ++i)
        list.append(std::move(arguments.data()[i]));
    push(x, std::move(list));
}

void runSwap(Execution& x) {
    LingoRuntime& rt = x.runtime;
    if (stackDepth(rt) < 2) return;
    std::swap(rt.stack[size_t(rt.stackTop - 1)], rt.stack[size_t(rt.stackTop - 2)]);
}

// ---- opcodes: pushing values and variables -----------------------------------------------------------

void runPushInt(Execution& x) {
    switch (x.operandWidth) {
        case 1:
            push(x, LingoValue::integer(int8_t(x.operand)));
            break;
        case 2:
            push(x, LingoValue::integer(int16_t(x.operand)));
            break;
        default:
            push(x, LingoValue::integer(x.operand));
    }
}

void runPushInt16(Execution& x) {
    push(x, LingoValue::integer(int16_t(x.operand)));
}
void runPushInt32(Execution& x) {
    push(x, LingoValue::integer(x.operand));
}

void runPushFloat(Execution& x) {
    const uint32_t bits = uint32_t(x.operand);
    float single;
    std::memcpy(&single, &bits, sizeof single);
    push(x, LingoValue::fromFloat(single));
}

template <bool noResult>
void runArgListOf(Execution& x) {
    push(x, popIntoArgumentList(x, x.operand, noResult));
}

void runPushLiteral(Execution& x) {
    const int32_t index = slotIndex(x, x.operand);
    const ScriptRecord* script = x.frame.script;
    if (script && index >= 0 && index < script->literalCount()) {
        push(x, script->literals[size_t(index)]);
    } else {
        push(x, LingoValue());
    }
}

void runPushSymbol(Execution& x) {
    push(x, LingoValue::symbol(nameOperand(x)));
}
void runPushVarRef(Execution& x) {
    push(x, LingoValue::varRef(nameOperand(x)));
}

void runGetGlobal(Execution& x) {
    push(x, findOrCreateGlobal(nameOperand(x)));
}

void runSetGlobal(Execution& x) {
    LingoValue value = pop(x);
    findOrCreateGlobal(nameOperand(x)) = std::move(value);
}

void runGetProperty(Execution& x) {
    push(x, *propertyOrGlobal(x.frame, nameOperand(x)));
}

void runSetProperty(Execution& x) {
    LingoValue value = pop(x);
    const int32_t name = nameOperand(x);
    if (InstanceBlock* instance = frameInstance(x.frame)) {
        setInstanceProperty(instance, name, std::move(value));
    } else {
        findOrCreateGlobal(name) = std::move(value);
    }
}

void pushSlot(Execution& x, const LingoValue* slot) {
    push(x, slot ? *slot : LingoValue());
}

void runGetParam(Execution& x) {
    pushSlot(x, argumentSlot(x.frame, slotIndex(x, x.operand)));
}
void runGetLocal(Execution& x) {
    pushSlot(x, localSlot(x.frame, slotIndex(x, x.operand)));
}

void runSetParam(Execution& x) {
    LingoValue value = pop(x);
    if (LingoValue* slot = argumentSlot(x.frame, slotIndex(x, x.operand))) *slot = std::move(value);
}

void runSetLocal(Execution& x) {
    LingoValue value = pop(x);
    if (LingoValue* slot = localSlot(x.frame, slotIndex(x, x.operand))) *slot = std::move(value);
}

void runPeek(Execution& x) {
    LingoRuntime& rt = x.runtime;
    if (x.operand < 0 || stackDepth(rt) <= x.operand) {
        push(x, LingoValue());
    } else {
        push(x, LingoValue(rt.stack[size_t(rt.stackTop - 1 - x.operand)]));
    }
}

void runPop(Execution& x) {
    const int32_t count = std::min(std::max(x.operand, 0), stackDepth(x.runtime));
    for (int32_t i = 0; i < count; ++i)
        pop(x);
}

// ---- runaway handlers --------------------------------------------------------------------------------

// Counts one backward jump or call. Past the budget the handler is taken for one that never ends:
// every running handler is aborted and the engine goes on with its next event. False then.
bool countRunawayWork(LingoRuntime& rt, const HandlerRecord& handler) {
    if (++rt.runawayWork <= rt.runawayBudget) return true;
    lingoLog("handler %s afgebroken: oneindige lus", std::string(symbolName(handler.name)).c_str());
    rt.abortRequested = true;
    return false;
}

// ---- opcodes: jumps ----------------------------------------------------------------------------------

// Only jumps that do not move forward can loop, so only they are counted.
void jumpTo(Execution& x, int64_t target) {
    x.next = target;
    if (target <= x.offset) countRunawayWork(x.runtime, *x.frame.handler);
}

void runJump(Execution& x) {
    jumpTo(x, int64_t(x.offset) + x.operand);
}
void runJumpBack(Execution& x) {
    jumpTo(x, int64_t(x.offset) - x.operand);
}

void runJumpIfFalse(Execution& x) {
    if (!isTrue(pop(x))) jumpTo(x, int64_t(x.offset) + x.operand);
}

// ---- opcodes: calls ----------------------------------------------------------------------------------

bool isBirthOrNew(int32_t name) {
    return name == birthSymbol() || name == newSymbol();
}

void runCallLocal(Execution& x) {
    ArgumentList arguments = popArguments(x);
    ScriptRecord* script = x.frame.script;
    const HandlerRecord* indexed = script && x.operand >= 0 && x.operand < script->handlerCount()
                                       ? &script->handlers[size_t(x.operand)]
                                       : nullptr;
    const LingoValue& first = arguments.first();
    LingoValue result;
    if (indexed && first.scriptRecord() && isBirthOrNew(indexed->name)) {
        result = newInstance(first.scriptRecord(), arguments.data() + 1, arguments.count() - 1);
    } else {
        // The object or script of the first argument may answer the handler's name itself.
        HandlerMatch target{indexed, script};
        HandlerMatch redirected;
        if (indexed && first.scriptRecord() && first.scriptRecord() != script) {
            redirected = {findHandler(first.scriptRecord(), indexed->name), first.scriptRecord()};
        } else if (indexed && first.instanceBlock()) {
            redirected = findInstanceHandler(first.instanceBlock(), indexed->name);
        }
        if (redirected && redirected.handler != indexed) target = redirected;
        result = callHandler(target.script, target.handler, arguments.data(), arguments.count());
    }
    finishCall(x, arguments, std::move(result));
}

// `return` and `pass` end the handler; any other name is a call by name.
void runCallExternal(Execution& x) {
    ArgumentList arguments = popArguments(x);
    const int32_t name = nameOperand(x);
    LingoValue result;
    if (name == returnSymbol()) {
        x.frame.returnValue = arguments.first();
        x.frame.returned = true;
    } else if (name == passSymbol()) {
        x.runtime.passRequested = true;
        x.frame.returned = true;
    } else {
        result = callByName(name, arguments.data(), arguments.count());
    }
    finishCall(x, arguments, std::move(result));
}

void runCallObject(Execution& x) {
    ArgumentList arguments = popArguments(x);
    LingoValue result = callByName(nameOperand(x), arguments.data(), arguments.count());
    finishCall(x, arguments, std::move(result));
}

// A call through a variable: a method of the object it holds, an XObject method, or, for a varRef,
// a message to the old-style factory of that name or else a call by the variable's name with the
// first argument's variable looked up.
LingoValue callThroughVariable(Execution& x, const LingoValue& target, const LingoValue& id,
                               ArgumentList& arguments) {
    LingoValue* data = arguments.data();
    const int count = arguments.count();
    const LingoValue& first = arguments.first();
    if (target.instanceBlock() && first.kind() == ValueKind::Symbol) return sendToObject(target, data, count);
    if (target.kind() == ValueKind::XObject) return engineHooks().callXObjectMethod(target, data, count);
    if (id.kind() == ValueKind::VarRef && first.kind() == ValueKind::Symbol) {
        if (ScriptRecord* factory = findFactory(engineHooks().currentMovie(), id.rawInteger()))
            return callFactory(factory, data, count);
    }
    if (id.kind() == ValueKind::VarRef) {
        if (first.kind() == ValueKind::Symbol) data[0] = namedVariableValue(x.frame, first.rawInteger());
        return callByName(id.rawInteger(), data, count);
    }
    return LingoValue();
}

void runCallVariable(Execution& x) {
    const int type = x.operand;
    LingoValue castLib = popFieldCastLib(x, type);
    LingoValue id = pop(x);
    ArgumentList arguments = popArguments(x);
    Variable variable = resolveVariable(x, type, id, castLib);
    // A copy: the call may change the variable.
    LingoValue target = variable.value() ? *variable.value() : LingoValue();
    LingoValue result = callThroughVariable(x, target, id, arguments);
    finishCall(x, arguments, std::move(result));
}

// ---- opcodes: put and chunks -------------------------------------------------------------------------

// The replaceChunk mode of a put: 1 into, 2 after, anything else (4 included) before.
ChunkMode putChunkMode(int mode) {
    return mode == 1 ? ChunkMode::Into : mode == 2 ? ChunkMode::After : ChunkMode::Before;
}

void runPut(Execution& x) {
    const int type = x.operand & 0xF;
    const int mode = x.operand >> 4;
    LingoValue castLib = popFieldCastLib(x, type);
    LingoValue id = pop(x);
    LingoValue value = pop(x);
    Variable variable = resolveVariable(x, type, id, castLib);
    LingoValue* old = variable.value();
    if (!old) return;
    LingoValue updated = mode == 1   ? std::move(value)
                         : mode == 2 ? concatText(*old, value, false)
                                     : concatText(value, *old, false);
    storeVariable(variable, id, castLib, std::move(updated));
}

void runPutChunk(Execution& x) {
    const int type = x.operand & 0xF;
    const int mode = x.operand >> 4;
    LingoValue castLib = popFieldCastLib(x, type);
    LingoValue id = pop(x);
    ChunkSpec chunk = popChunkSpec(x);
    LingoValue value = pop(x);
    Variable variable = resolveVariable(x, type, id, castLib);
    LingoValue* old = variable.value();
    if (!old) return;
    LingoValue updated = replaceChunk(plainText(*old), chunk, plainText(value), putChunkMode(mode));
    storeVariable(variable, id, castLib, std::move(updated));
}

void runDeleteChunk(Execution& x) {
    const int type = x.operand & 0xF;
    LingoValue castLib = popFieldCastLib(x, type);
    LingoValue id = pop(x);
    ChunkSpec chunk = popChunkSpec(x);
    Variable variable = resolveVariable(x, type, id, castLib);
    LingoValue* old = variable.value();
    if (!old) return;
    LingoValue updated = replaceChunk(plainText(*old), chunk, std::string_view(), ChunkMode::Delete);
    storeVariable(variable, id, castLib, std::move(updated));
}

// ---- opcodes: properties -----------------------------------------------------------------------------

// Operands of a member, sprite or cast group: one in the older file layout, member and castLib after it.
int32_t layoutOperandCount(const Execution& x) {
    return literalRecordSize(x) == 6 ? 1 : 2;
}

// Operands of a group whose number does not change them (a write's, and most reads').
int32_t groupOperandCount(const Execution& x, PropertyGroup group) {
    switch (group) {
        case PropertyGroup::MenuItem:
            return 2;
        case PropertyGroup::Menu:
        case PropertyGroup::SoundChannel:
        case PropertyGroup::Sprite:
            return 1;
        case PropertyGroup::Cast:
        case PropertyGroup::Member:
        case PropertyGroup::Field:
        case PropertyGroup::DigitalVideo:
            return layoutOperandCount(x);
        default:
            return 0;
    }
}

int32_t getTheOperandCount(const Execution& x, int32_t groupValue, int32_t property) {
    const auto group = PropertyGroup(groupValue);
    if (group == PropertyGroup::ChunkCount) return 1;
    if (group == PropertyGroup::Movie) return property >= int32_t(MovieGroupProperty::LastChar) ? 1 : 0;
    // `the number of castMembers`: the older layout's compiler pushes no castLib for it.
    if (group == PropertyGroup::CastCount && property == int32_t(CastCountProperty::NumberOfCastMembers))
        return literalRecordSize(x) == 6 ? 0 : 1;
    return groupOperandCount(x, group);
}

int32_t setTheOperandCount(const Execution& x, int32_t group) {
    return groupOperandCount(x, PropertyGroup(group));
}

// n operands, handed over in push order.
std::array<LingoValue, 2> popOperands(Execution& x, int32_t count) {
    std::array<LingoValue, 2> operands;
    for (int32_t i = count - 1; i >= 0; --i)
        operands[size_t(i)] = pop(x);
    return operands;
}

void runGetThe(Execution& x) {
    const int32_t group = x.operand;
    const int32_t property = toInteger(pop(x));
    const int32_t count = getTheOperandCount(x, group, property);
    std::array<LingoValue, 2> operands = popOperands(x, count);
    push(x, engineHooks().getPropertyById(group, property, operands.data(), count));
}

void runSetThe(Execution& x) {
    const int32_t group = x.operand;
    const int32_t property = toInteger(pop(x));
    LingoValue value = pop(x);
    const int32_t count = setTheOperandCount(x, group);
    std::array<LingoValue, 2> operands = popOperands(x, count);
    engineHooks().setPropertyById(group, property, operands.data(), count, std::move(value));
}

void runGetMovieProperty(Execution& x) {
    push(x, engineHooks().getMovieProperty(nameOperand(x)));
}

void runSetMovieProperty(Execution& x) {
    LingoValue value = pop(x);
    engineHooks().setMovieProperty(nameOperand(x), std::move(value));
}

void runGetObjectProperty(Execution& x) {
    LingoValue object = pop(x);
    push(x, engineHooks().getObjectProperty(object, nameOperand(x)));
}

void runSetObjectProperty(Execution& x) {
    LingoValue value = pop(x);
    LingoValue object = pop(x);
    engineHooks().setObjectProperty(object, nameOperand(x), std::move(value));
}

void runTheBuiltin(Execution& x) {
    pop(x);
    push(x, engineHooks().getTheProperty(nameOperand(x)));
}

void runUnknown(Execution& x) {
    const int32_t handlerName = x.frame.handler ? x.frame.handler->name : -1;
    lingoLog("onbekende opcode %02x in %s @%d", unsigned(x.opcode),
             std::string(symbolName(handlerName)).c_str(), x.offset);
    x.frame.returned = true;
}

// ---- dispatch ----------------------------------------------------------------------------------------

// The opcodes run by shared functions, under the names the dispatch takes from the opcode table.
constexpr OpcodeFunction runReturnFactory = runReturn;
constexpr OpcodeFunction runMul = runArithmetic<ArithmeticOp::Multiply>;
constexpr OpcodeFunction runAdd = runArithmetic<ArithmeticOp::Add>;
constexpr OpcodeFunction runSub = runArithmetic<ArithmeticOp::Subtract>;
constexpr OpcodeFunction runDiv = runArithmetic<ArithmeticOp::Divide>;
constexpr OpcodeFunction runMod = runArithmetic<ArithmeticOp::Modulo>;
constexpr OpcodeFunction runConcat = runConcatTexts<false>;
constexpr OpcodeFunction runConcatSpace = runConcatTexts<true>;
constexpr OpcodeFunction runLess = runCompare<isLess>;
constexpr OpcodeFunction runLessEqual = runCompare<isLessEqual>;
constexpr OpcodeFunction runNotEqual = runEquality<false>;
constexpr OpcodeFunction runEqual = runEquality<true>;
constexpr OpcodeFunction runGreater = runCompare<isGreater>;
constexpr OpcodeFunction runGreaterEqual = runCompare<isGreaterEqual>;
constexpr OpcodeFunction runContains = runTextSearch<true>;
constexpr OpcodeFunction runStartsWith = runTextSearch<false>;
constexpr OpcodeFunction runSpriteIntersects = runSpriteTest<false>;
constexpr OpcodeFunction runSpriteWithin = runSpriteTest<true>;
constexpr OpcodeFunction runMakeList = runMakeListOf<ValueKind::List>;
constexpr OpcodeFunction runMakePropList = runMakeListOf<ValueKind::PropList>;
constexpr OpcodeFunction runArgList = runArgListOf<false>;
constexpr OpcodeFunction runArgListNoResult = runArgListOf<true>;
constexpr OpcodeFunction runGetGlobalAlt = runGetGlobal;
constexpr OpcodeFunction runSetGlobalAlt = runSetGlobal;
constexpr OpcodeFunction runCallTell = runCallExternal;

// Every opcode of the table runs its run<Name> function; codes no opcode has report themselves.
constexpr std::array<OpcodeFunction, 0x80> makeOpcodeTable() {
    std::array<OpcodeFunction, 0x80> table{};
    for (OpcodeFunction& entry : table)
        entry = runUnknown;
#define TOVRANK_OPCODE_DISPATCH(code, name, operand, effect, meaning) table[op##name] = run##name;
    TOVRANK_LINGO_OPCODES(TOVRANK_OPCODE_DISPATCH)
#undef TOVRANK_OPCODE_DISPATCH
    return table;
}

constexpr std::array<OpcodeFunction, 0x80> opcodeTable = makeOpcodeTable();

// Runs the bytes as they come, decoding each instruction when it is reached: for a handler that
// jumps into the middle of an instruction, which the decoded form cannot follow.
void runBytecode(LingoRuntime& rt, CallFrame& frame) {
    Execution x{rt, frame};
    const int64_t length = int64_t(frame.handler->bytecode.size());
    int32_t offset = 0;
    while (true) {
        const DecodedInstruction instruction = decodeInstruction(frame.handler->bytecode, offset);
        if (instruction.size == 0) break;  // an instruction cut off by the end of the code
        x.offset = offset;
        x.next = int64_t(offset) + instruction.size;
        x.opcode = instruction.opcode;
        x.operand = instruction.operand;
        x.operandWidth = instruction.operandWidth;
        opcodeTable[instruction.opcode](x);
        // A jump outside the code (also before its start) ends the handler.
        if (frame.returned || rt.abortRequested || x.next < 0 || x.next >= length) break;
        offset = int32_t(x.next);
    }
}

// ---- the decoded form ----------------------------------------------------------------------------------

// Past the last instruction; also where a jump out of the code, or to an instruction cut off by the
// end of the code, goes.
constexpr uint8_t endOfCode = 0x80;

// The operand as the opcode uses it, resolved once from the opcode table's operand kind.
int32_t resolveOperand(const ScriptRecord* script, const DecodedInstruction& instruction) {
    const int32_t operand = instruction.operand;
    const int32_t recordSize = script && script->literalRecordSize > 0 ? script->literalRecordSize : 8;
    switch (opcodeInfo(instruction.opcode).operand) {
        case OperandKind::Integer:
            return instruction.operandWidth == 1   ? int32_t(int8_t(operand))
                   : instruction.operandWidth == 2 ? int32_t(int16_t(operand))
                                                   : operand;
        case OperandKind::Integer16:
            return int16_t(operand);
        case OperandKind::Literal:
        case OperandKind::Argument:
        case OperandKind::Local:
            return operand < 0 ? -1 : operand / recordSize;
        case OperandKind::Name:
            return script ? scriptName(*script, operand) : unknownNameSymbol();
        default:
            return operand;
    }
}

// The target of a jump, or -1 when the jump leaves the code.
int64_t jumpTarget(const DecodedInstruction& instruction, int32_t offset) {
    const OperandKind kind = opcodeInfo(instruction.opcode).operand;
    if (kind == OperandKind::Jump) return int64_t(offset) + instruction.operand;
    if (kind == OperandKind::JumpBack) return int64_t(offset) - instruction.operand;
    return -1;
}

// ---- fused integer runs ----

bool isIntegerOperation(uint8_t opcode) {
    switch (opcode) {
        case opAdd:
        case opSub:
        case opMul:
        case opDiv:
        case opMod:
        case opLess:
        case opLessEqual:
        case opGreater:
        case opGreaterEqual:
        case opEqual:
        case opNotEqual:
            return true;
        default:
            return false;
    }
}

bool isComparison(uint8_t opcode) {
    return isIntegerOperation(opcode) && opcode >= opLess;
}

// The operand an instruction loads, when it is a constant, a local or an argument.
bool operandSource(const CompiledInstruction& instruction, CompiledInstruction::Fused::Source& source,
                   int32_t& value) {
    using Fused = CompiledInstruction::Fused;
    switch (instruction.opcode) {
        case opPushZero:
        case opPushInt:
        case opPushInt16:
        case opPushInt32:
            source = Fused::Constant;
            break;
        case opGetLocal:
            source = Fused::Local;
            break;
        case opGetParam:
            source = Fused::Argument;
            break;
        default:
            return false;
    }
    value = instruction.resolved;
    return true;
}

// Marks the runs "a b op [branch | store]" and "b op [store]" (a already on the stack).
void fuseIntegerRuns(std::vector<CompiledInstruction>& instructions) {
    using Fused = CompiledInstruction::Fused;
    const size_t count = instructions.size() - 1;  // the end marker takes no part
    for (size_t i = 0; i < count; ++i) {
        Fused fused;
        size_t next = i;
        Fused::Source source;
        int32_t value;
        if (!operandSource(instructions[next], source, value)) continue;
        ++next;
        fused.rightSource = source;
        fused.right = value;
        fused.shape = Fused::OnTop;
        if (next < count && operandSource(instructions[next], source, value)) {
            fused.leftSource = fused.rightSource;
            fused.left = fused.right;
            fused.rightSource = source;
            fused.right = value;
            fused.shape = Fused::TwoOperands;
            ++next;
        }
        if (next >= count || !isIntegerOperation(instructions[next].opcode)) continue;
        fused.operation = instructions[next].opcode;
        ++next;
        if (next < count) {
            const CompiledInstruction& after = instructions[next];
            if (after.opcode == opJumpIfFalse && isComparison(fused.operation) &&
                fused.shape == Fused::TwoOperands) {
                fused.finish = Fused::Branch;
                fused.target = after.resolved;
                fused.loops = after.loops;
                ++next;
            } else if ((after.opcode == opSetLocal || after.opcode == opSetParam) &&
                       !isComparison(fused.operation)) {
                fused.finish = after.opcode == opSetLocal ? Fused::StoreLocal : Fused::StoreArgument;
                fused.target = after.resolved;
                ++next;
            }
        }
        fused.length = uint8_t(next - i);
        instructions[i].fused = fused;
    }
}

std::shared_ptr<const CompiledHandler> compileHandler(const ScriptRecord* script,
                                                      const HandlerRecord& handler) {
    auto compiled = std::make_shared<CompiledHandler>();
    compiled->script = script;
    compiled->code = handler.bytecode.data();
    compiled->length = handler.bytecode.size();
    compiled->symbolGeneration = symbolTableGeneration();
    const int64_t length = int64_t(handler.bytecode.size());
    std::vector<int32_t> indexAtOffset(size_t(length) + 1, -1);
    std::vector<CompiledInstruction>& instructions = compiled->instructions;
    std::vector<DecodedInstruction> decoded;
    int32_t offset = 0;
    while (offset < length) {
        const DecodedInstruction instruction = decodeInstruction(handler.bytecode, offset);
        if (instruction.size == 0) break;
        indexAtOffset[size_t(offset)] = int32_t(instructions.size());
        decoded.push_back(instruction);
        instructions.push_back({instruction.opcode,
                                uint8_t(instruction.operandWidth),
                                false,
                                instruction.operand,
                                offset,
                                resolveOperand(script, instruction),
                                {}});
        offset += instruction.size;
    }
    const auto endIndex = int32_t(instructions.size());
    indexAtOffset[size_t(std::min<int64_t>(offset, length))] = endIndex;
    instructions.push_back({endOfCode, 0, false, 0, offset, 0, {}});

    compiled->decoded = true;
    for (size_t i = 0; i + 1 < instructions.size(); ++i) {
        CompiledInstruction& instruction = instructions[i];
        const OperandKind kind = opcodeInfo(instruction.opcode).operand;
        if (kind != OperandKind::Jump && kind != OperandKind::JumpBack) continue;
        const int64_t target = jumpTarget(decoded[i], instruction.offset);
        instruction.loops = target <= instruction.offset;
        if (target < 0 || target >= length) {
            instruction.resolved = endIndex;
        } else if (indexAtOffset[size_t(target)] >= 0) {
            instruction.resolved = indexAtOffset[size_t(target)];
        } else {
            compiled->decoded = false;  // into the middle of an instruction
        }
    }
    fuseIntegerRuns(instructions);
    return compiled;
}

// The handler's decoded form for this script, made on its first run (and again should its bytes,
// its script or the symbol table have changed since).
const CompiledHandler& compiledHandler(const ScriptRecord* script, const HandlerRecord& handler) {
    const CompiledHandler* compiled = handler.compiled.get();
    if (!compiled || compiled->script != script || compiled->code != handler.bytecode.data() ||
        compiled->length != handler.bytecode.size() || compiled->symbolGeneration != symbolTableGeneration())
        handler.compiled = compileHandler(script, handler);
    return *handler.compiled;
}

// The two top values of the handler's stack are integers.
bool twoIntegersOnTop(const LingoRuntime& rt) {
    return rt.stackTop - rt.stackFloor >= 2 &&
           rt.stack[size_t(rt.stackTop - 1)].kind() == ValueKind::Integer &&
           rt.stack[size_t(rt.stackTop - 2)].kind() == ValueKind::Integer;
}

// a b -> r for two integers, in place: nothing to release, nothing to retain.
template <typename Operation>
void replaceTopTwo(LingoRuntime& rt, Operation operation) {
    LingoValue& a = rt.stack[size_t(rt.stackTop - 2)];
    const int32_t b = rt.stack[size_t(rt.stackTop - 1)].rawInteger();
    --rt.stackTop;
    a = LingoValue::integer(operation(a.rawInteger(), b));
}

bool pushInteger(LingoRuntime& rt, int32_t value) {
    if (rt.stackTop >= LingoRuntime::stackCapacity) return false;
    rt.stack[size_t(rt.stackTop++)] = LingoValue::integer(value);
    return true;
}

bool pushCopy(LingoRuntime& rt, const LingoValue* slot) {
    if (rt.stackTop >= LingoRuntime::stackCapacity) return false;
    LingoValue& top = rt.stack[size_t(rt.stackTop++)];
    if (slot) {
        top = *slot;
    } else {
        top = LingoValue();
    }
    return true;
}

bool popInto(LingoRuntime& rt, LingoValue* slot) {
    if (rt.stackTop <= rt.stackFloor || !slot) return false;
    *slot = std::move(rt.stack[size_t(--rt.stackTop)]);
    return true;
}

int32_t integerOperation(uint8_t opcode, int32_t a, int32_t b) {
    switch (opcode) {
        case opAdd:
            return integerArithmetic(ArithmeticOp::Add, a, b);
        case opSub:
            return integerArithmetic(ArithmeticOp::Subtract, a, b);
        case opMul:
            return integerArithmetic(ArithmeticOp::Multiply, a, b);
        case opDiv:
            return integerArithmetic(ArithmeticOp::Divide, a, b);
        case opMod:
            return integerArithmetic(ArithmeticOp::Modulo, a, b);
        case opLess:
            return a < b;
        case opLessEqual:
            return a <= b;
        case opGreater:
            return a > b;
        case opGreaterEqual:
            return a >= b;
        case opEqual:
            return a == b;
        default:
            return a != b;
    }
}

// The integer a fused run's operand reads, or false when it is not an integer.
bool fusedOperand(const CallFrame& frame, CompiledInstruction::Fused::Source source, int32_t value,
                  int32_t& result) {
    using Fused = CompiledInstruction::Fused;
    const LingoValue* slot;
    switch (source) {
        case Fused::Constant:
            result = value;
            return true;
        case Fused::Local:
            slot = localSlot(const_cast<CallFrame&>(frame), value);
            break;
        default:
            slot = argumentSlot(const_cast<CallFrame&>(frame), value);
            break;
    }
    if (!slot || slot->kind() != ValueKind::Integer) return false;
    result = slot->rawInteger();
    return true;
}

// Runs a fused run at once. The next instruction, or null when the run must go one by one (or the
// handler ends: then `ended` is set).
const CompiledInstruction* runFused(LingoRuntime& rt, CallFrame& frame, const CompiledInstruction* first,
                                    const CompiledInstruction* at, bool& ended) {
    using Fused = CompiledInstruction::Fused;
    const Fused& fused = at->fused;
    // The run pushes at most two values on its way; near the stack's end it goes step by step.
    if (rt.stackTop > LingoRuntime::stackCapacity - 2) return nullptr;
    int32_t a;
    int32_t b;
    if (!fusedOperand(frame, fused.rightSource, fused.right, b)) return nullptr;
    if (fused.shape == Fused::TwoOperands) {
        if (!fusedOperand(frame, fused.leftSource, fused.left, a)) return nullptr;
    } else {
        if (rt.stackTop <= rt.stackFloor) return nullptr;
        const LingoValue& top = rt.stack[size_t(rt.stackTop - 1)];
        if (top.kind() != ValueKind::Integer) return nullptr;
        a = top.rawInteger();
    }
    LingoValue* store = nullptr;
    if (fused.finish == Fused::StoreLocal || fused.finish == Fused::StoreArgument) {
        store = fused.finish == Fused::StoreLocal ? localSlot(frame, fused.target)
                                                  : argumentSlot(frame, fused.target);
        if (!store) return nullptr;
    }
    const int32_t result = integerOperation(fused.operation, a, b);
    if (fused.shape == Fused::OnTop) --rt.stackTop;  // an integer: nothing to release
    switch (fused.finish) {
        case Fused::Push:
            rt.stack[size_t(rt.stackTop++)] = LingoValue::integer(result);
            break;
        case Fused::Branch:
            if (result == 0) {
                if (fused.loops && !countRunawayWork(rt, *frame.handler)) {
                    ended = true;
                    return nullptr;
                }
                return first + fused.target;
            }
            break;
        default:
            *store = LingoValue::integer(result);
            break;
    }
    return at + fused.length;
}

// The instruction loop over the decoded form. The common integer and variable opcodes run here;
// when their operands are anything else, or the stack is at an edge, they and every other opcode
// run through their opcode function, as the byte loop does.
void runCompiled(LingoRuntime& rt, CallFrame& frame, const CompiledHandler& compiled) {
    Execution x{rt, frame};
    const CompiledInstruction* const first = compiled.instructions.data();
    const CompiledInstruction* at = first;
    while (true) {
        const CompiledInstruction& instruction = *at;
        if (instruction.fused.shape != CompiledInstruction::Fused::None) {
            bool ended = false;
            if (const CompiledInstruction* next = runFused(rt, frame, first, at, ended)) {
                at = next;
                continue;
            }
            if (ended) return;
        }
        switch (instruction.opcode) {
            case endOfCode:
                return;
            case opPushZero:
            case opPushInt:
            case opPushInt16:
            case opPushInt32:
                if (pushInteger(rt, instruction.resolved)) {
                    ++at;
                    continue;
                }
                break;
            case opGetLocal:
                if (pushCopy(rt, localSlot(frame, instruction.resolved))) {
                    ++at;
                    continue;
                }
                break;
            case opGetParam:
                if (pushCopy(rt, argumentSlot(frame, instruction.resolved))) {
                    ++at;
                    continue;
                }
                break;
            case opSetLocal:
                if (popInto(rt, localSlot(frame, instruction.resolved))) {
                    ++at;
                    continue;
                }
                break;
            case opSetParam:
                if (popInto(rt, argumentSlot(frame, instruction.resolved))) {
                    ++at;
                    continue;
                }
                break;
#define TOVRANK_INTEGER_FAST_PATH(opcode, expression)                                      \
    case opcode:                                                                           \
        if (twoIntegersOnTop(rt)) {                                                        \
            replaceTopTwo(rt, [](int32_t a, int32_t b) -> int32_t { return expression; }); \
            ++at;                                                                          \
            continue;                                                                      \
        }                                                                                  \
        break;
                TOVRANK_INTEGER_FAST_PATH(opAdd, integerArithmetic(ArithmeticOp::Add, a, b))
                TOVRANK_INTEGER_FAST_PATH(opSub, integerArithmetic(ArithmeticOp::Subtract, a, b))
                TOVRANK_INTEGER_FAST_PATH(opMul, integerArithmetic(ArithmeticOp::Multiply, a, b))
                TOVRANK_INTEGER_FAST_PATH(opDiv, integerArithmetic(ArithmeticOp::Divide, a, b))
                TOVRANK_INTEGER_FAST_PATH(opMod, integerArithmetic(ArithmeticOp::Modulo, a, b))
                TOVRANK_INTEGER_FAST_PATH(opLess, a < b)
                TOVRANK_INTEGER_FAST_PATH(opLessEqual, a <= b)
                TOVRANK_INTEGER_FAST_PATH(opGreater, a > b)
                TOVRANK_INTEGER_FAST_PATH(opGreaterEqual, a >= b)
                TOVRANK_INTEGER_FAST_PATH(opEqual, a == b)
                TOVRANK_INTEGER_FAST_PATH(opNotEqual, a != b)
#undef TOVRANK_INTEGER_FAST_PATH
            case opArgList:
            case opArgListNoResult:
                if (callTakingArguments(rt, frame, instruction, at[1])) {
                    if (frame.returned || rt.abortRequested) return;
                    at += 2;
                    continue;
                }
                break;
            case opJump:
            case opJumpBack:
                if (instruction.loops && !countRunawayWork(rt, *frame.handler)) return;
                at = first + instruction.resolved;
                continue;
            case opJumpIfFalse: {
                bool truth;
                if (rt.stackTop > rt.stackFloor &&
                    rt.stack[size_t(rt.stackTop - 1)].kind() == ValueKind::Integer) {
                    truth = rt.stack[size_t(--rt.stackTop)].rawInteger() != 0;
                } else {
                    truth = isTrue(pop(rt));
                }
                if (truth) {
                    ++at;
                } else {
                    if (instruction.loops && !countRunawayWork(rt, *frame.handler)) return;
                    at = first + instruction.resolved;
                }
                continue;
            }
            default:
                break;
        }
        x.offset = instruction.offset;
        x.next = int64_t(instruction.offset);
        x.opcode = instruction.opcode;
        x.operand = instruction.operand;
        x.operandWidth = instruction.operandWidth;
        opcodeTable[instruction.opcode](x);
        if (frame.returned || rt.abortRequested) return;
        ++at;
    }
}

void runInstructions(LingoRuntime& rt, CallFrame& frame) {
    const CompiledHandler& compiled = compiledHandler(frame.script, *frame.handler);
    if (compiled.decoded) {
        runCompiled(rt, frame, compiled);
    } else {
        runBytecode(rt, frame);
    }
}

// ---- frames ------------------------------------------------------------------------------------------

// Argument and local slots of a frame: in place for the usual few, on the heap beyond that.
class FrameSlots {
  public:
    explicit FrameSlots(int32_t count) : count_(count) {
        if (count > inlineCount) {
            heap_ = std::make_unique<LingoValue[]>(size_t(count));
            return;
        }
        for (int32_t i = 0; i < count; ++i)
            new (inlineSlots() + i) LingoValue();
    }
    ~FrameSlots() {
        if (heap_) return;
        for (int32_t i = 0; i < count_; ++i)
            inlineSlots()[i].~LingoValue();
    }
    FrameSlots(const FrameSlots&) = delete;
    FrameSlots& operator=(const FrameSlots&) = delete;
    LingoValue* data() { return heap_ ? heap_.get() : inlineSlots(); }

  private:
    static constexpr int32_t inlineCount = 16;
    LingoValue* inlineSlots() { return std::launder(reinterpret_cast<LingoValue*>(inline_)); }
    // Only the slots a frame uses are made: a call costs what its handler declares.
    alignas(LingoValue) unsigned char inline_[inlineCount * sizeof(LingoValue)];
    int32_t count_;
    std::unique_ptr<LingoValue[]> heap_;
};

void traceEntry(const LingoRuntime& rt, const HandlerRecord& handler, const LingoValue* arguments,
                int count) {
    std::string line(size_t(2 * rt.callDepth), ' ');
    line += "> ";
    line += symbolName(handler.name);
    line += '(';
    for (int i = 0; i < count; ++i) {
        if (i > 0) line += ", ";
        formatValue(arguments[i], line, true);
    }
    line += ")\n";
    logText(line);
}

void traceExit(const LingoRuntime& rt, const HandlerRecord& handler, const LingoValue& result) {
    std::string line(size_t(2 * rt.callDepth + 2), ' ');
    line += "< ";
    line += symbolName(handler.name);
    line += " = ";
    formatValue(result, line, true);
    line += '\n';
    logText(line);
}

}  // namespace

DecodedInstruction decodeInstruction(Bytes code, int32_t offset) {
    if (offset < 0) return {};
    // One bounds-checked view of the longest possible instruction, clipped to the code.
    const Bytes bytes = ByteReader(code).bytesAt(size_t(offset), 5);
    if (bytes.empty()) return {};
    const uint8_t first = bytes[0];
    if (first < 0x40) return {first, 0, 0, 1};
    const int width = first < 0x80 ? 1 : (first < 0xC0 ? 2 : 4);
    if (bytes.size() < 1 + size_t(width)) return {};
    DecodedInstruction instruction;
    instruction.opcode = first < 0x80 ? first : uint8_t((first & 0x3F) | 0x40);
    instruction.operandWidth = width;
    instruction.size = 1 + width;
    uint32_t operand = 0;
    for (int i = 1; i <= width; ++i)
        operand = (operand << 8) | bytes[size_t(i)];
    instruction.operand = int32_t(operand);
    return instruction;
}

namespace {

// Runs a handler; the frame copies the arguments, or takes them over (the call's own values, then
// left void) when `take` is set. Deeper than the call bound, the arguments stay as they are.
LingoValue enterHandler(LingoRuntime& rt, ScriptRecord* script, const HandlerRecord* handler,
                        LingoValue* arguments, int count, bool take) {
    if (!handler) return LingoValue();
    if (rt.callDepth >= LingoRuntime::maxCallDepth) {
        lingoLog("recursie te diep in %s", std::string(symbolName(handler->name)).c_str());
        rt.abortRequested = true;
        return LingoValue();
    }
    count = std::max(count, 0);

    CallFrame frame;
    frame.script = script;
    frame.handler = handler;
    frame.argCount = std::max(handler->argCount(), count);
    frame.localCount = handler->localCount();
    FrameSlots slots(frame.argCount + frame.localCount);
    frame.args = slots.data();
    frame.locals = slots.data() + frame.argCount;
    if (take) {
        for (int i = 0; i < count; ++i)
            frame.args[i] = std::move(arguments[i]);
    } else {
        for (int i = 0; i < count; ++i)
            frame.args[i] = arguments[i];
    }
    frame.stackBase = rt.stackTop;

    CallFrame* const previousFrame = rt.currentFrame;
    frame.caller = previousFrame;
    const int32_t previousFloor = rt.stackFloor;
    // An outermost handler starts an event: the engine has had its turn.
    if (rt.callDepth == 0) rt.runawayWork = 0;
    rt.currentFrame = &frame;
    rt.stackFloor = frame.stackBase;
    ++rt.callDepth;
    if (rt.traceCalls) traceEntry(rt, *handler, frame.args, count);

    if (!handler->bytecode.empty() && !frame.returned && !rt.abortRequested && countRunawayWork(rt, *handler))
        runInstructions(rt, frame);

    // Whichever way the handler ended (return, abort, an opcode it could not run), the tells it
    // opened are closed, so its caller and later frames run in the context they had.
    for (; frame.openTells > 0; --frame.openTells)
        engineHooks().popContext();
    while (rt.stackTop > frame.stackBase)
        rt.stack[size_t(--rt.stackTop)] = LingoValue();
    for (int32_t i = 0; i < frame.argCount + frame.localCount; ++i)
        frame.args[i] = LingoValue();
    --rt.callDepth;
    rt.currentFrame = previousFrame;
    rt.stackFloor = previousFloor;
    if (rt.traceCalls) traceExit(rt, *handler, frame.returnValue);

    rt.lastResult = frame.returnValue;
    return std::move(frame.returnValue);
}

}  // namespace

LingoValue callHandler(ScriptRecord* script, const HandlerRecord* handler, const LingoValue* arguments,
                       int count) {
    return enterHandler(lingoRuntime(), script, handler, const_cast<LingoValue*>(arguments), count, false);
}

namespace {

// The n values of an argument list followed by a call are taken from the stack at once, no list
// made: the deepest n values, when the stack holds them all.
bool canTakeArguments(const LingoRuntime& rt, int32_t count) {
    return count >= 1 && rt.stackTop - rt.stackFloor >= count;
}

// Releases what a call left of its arguments in the stack slots above the top.
void clearTakenArguments(LingoRuntime& rt, int32_t base, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        rt.stack[size_t(base) + size_t(i)] = LingoValue();
}

// opArgList n + opCallLocal: the handler at the index, unless the first argument is a script or an
// object (those may answer the name themselves: the plain opcodes run then).
bool callLocalTakingArguments(LingoRuntime& rt, CallFrame& frame, int32_t count, bool noResult,
                              int32_t handlerIndex) {
    ScriptRecord* script = frame.script;
    if (!canTakeArguments(rt, count) || !script || handlerIndex < 0 || handlerIndex >= script->handlerCount())
        return false;
    const int32_t base = rt.stackTop - count;
    const ValueKind firstKind = rt.stack[size_t(base)].kind();
    if (firstKind == ValueKind::Script || firstKind == ValueKind::Instance) return false;
    rt.stackTop = base;
    LingoValue result = enterHandler(rt, script, &script->handlers[size_t(handlerIndex)],
                                     &rt.stack[size_t(base)], count, true);
    clearTakenArguments(rt, base, count);
    if (!noResult) push(rt, std::move(result));
    return true;
}

// opArgList n + opCallExternal: `return` ends the handler with the first argument; a call by any
// other name but `pass` gets the arguments in place.
bool callExternalTakingArguments(LingoRuntime& rt, CallFrame& frame, int32_t count, bool noResult,
                                 int32_t name) {
    constexpr int32_t inPlaceLimit = 8;
    if (!canTakeArguments(rt, count) || count > inPlaceLimit || name == passSymbol()) return false;
    const int32_t base = rt.stackTop - count;
    rt.stackTop = base;
    LingoValue result;
    if (name == returnSymbol()) {
        frame.returnValue = std::move(rt.stack[size_t(base)]);
        frame.returned = true;
    } else {
        // Moved off the stack first: the call's handlers push over these slots.
        FrameSlots arguments(count);
        for (int32_t i = 0; i < count; ++i)
            arguments.data()[i] = std::move(rt.stack[size_t(base) + size_t(i)]);
        result = callByName(name, arguments.data(), count);
    }
    clearTakenArguments(rt, base, count);
    if (!noResult) push(rt, std::move(result));
    return true;
}

}  // namespace

// A call opcode right after the argument list: the call made without the list. False when the plain
// opcodes must run.
bool callTakingArguments(LingoRuntime& rt, CallFrame& frame, const CompiledInstruction& argumentList,
                         const CompiledInstruction& call) {
    const bool noResult = argumentList.opcode == opArgListNoResult;
    const int32_t count = argumentList.resolved;
    if (call.opcode == opCallLocal)
        return callLocalTakingArguments(rt, frame, count, noResult, call.resolved);
    if (call.opcode == opCallExternal)
        return callExternalTakingArguments(rt, frame, count, noResult, call.resolved);
    return false;
}

}  // namespace tovrank
