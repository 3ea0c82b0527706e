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

// The integer operations the dispatch loop runs itself while both operands are integers.
#define TOVRANK_INTEGER_OPERATIONS(X) \
    X(Add) X(Sub) X(Mul) X(Div) X(Mod) X(Less) X(LessEqual) X(Greater) X(GreaterEqual) X(Equal) X(NotEqual)

// How the dispatch loop runs an instruction. A fused step covers a run of instructions (load, load,
// operate, then push, store or branch) in one go while its operands are integers; the run's
// instructions stay in place after it, so a jump into the run, or operands of other kinds, run them
// one by one (each instruction's plain step). Generic runs the opcode's function. CallLocal and Call
// are an argument list with the call after it that takes it (a handler of the same script, a call by
// name); ReturnTop is `return value`, a one-value argument list with the call of `return`.
#define TOVRANK_BASIC_STEPS(X) \
    X(EndOfCode)               \
    X(Generic)                 \
    X(PushInteger)             \
    X(GetLocal)                \
    X(GetParam) X(SetLocal) X(SetParam) X(Jump) X(Loop) X(JumpIfFalse) X(CallLocal) X(Call) X(ReturnTop)
// An integer operation's steps: alone on the stack's two top values, then fused with both operands
// loaded (Two) or the left one on the stack (Top), its result pushed, stored or branched on.
#define TOVRANK_INTEGER_STEPS(name) \
    name, name##TwoPush, name##TwoStore, name##TwoBranch, name##TopPush, name##TopStore, name##TopBranch,
#define TOVRANK_BASIC_STEP(name) name,
enum class Step : uint8_t {
    TOVRANK_BASIC_STEPS(TOVRANK_BASIC_STEP) TOVRANK_INTEGER_OPERATIONS(TOVRANK_INTEGER_STEPS)
};
#undef TOVRANK_BASIC_STEP
#undef TOVRANK_INTEGER_STEPS

// One instruction of a handler decoded once: the opcode, its operand as written and as resolved, and
// how the dispatch loop runs it.
struct CompiledInstruction {
    uint8_t opcode = 0;  // folded; endOfCode past the last
    uint8_t operandWidth = 0;
    bool loops = false;  // a jump that does not move forward: counted as runaway work
    Step step = Step::Generic;
    Step plainStep = Step::Generic;  // the instruction alone: what a fused step falls back to
    int32_t operand = 0;
    int32_t offset = 0;    // where the instruction starts in the bytecode
    int32_t resolved = 0;  // the pushed integer, slot index, symbol, or the jump target's index

    // A fused step's operands: a slot of one of the frame's slot groups (SlotGroup).
    uint8_t leftGroup = 0, rightGroup = 0, storeGroup = 0;
    bool branchLoops = false;  // the fused branch does not move forward
    uint8_t length = 1;        // instructions the step covers
    int32_t left = 0, right = 0;
    int32_t target = 0;  // the store's slot, or the branch target's index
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
    // The integer constants fused steps read, as values: a slot group like arguments and locals.
    std::vector<LingoValue> constants;
    int32_t argCount = 0;  // declared
    int32_t localCount = 0;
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

// The budget of runaway work is spent: every running handler is aborted. False.
[[gnu::noinline]] bool abortRunaway(LingoRuntime& rt, const HandlerRecord& handler) {
    lingoLog("handler %s afgebroken: oneindige lus", std::string(symbolName(handler.name)).c_str());
    rt.abortRequested = true;
    return false;
}

// Counts one backward jump or call. Past the budget the handler is taken for one that never ends:
// every running handler is aborted and the engine goes on with its next event. False then.
inline bool countRunawayWork(LingoRuntime& rt, const HandlerRecord& handler) {
    if (++rt.runawayWork <= rt.runawayBudget) [[likely]]
        return true;
    return abortRunaway(rt, handler);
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

// ---- steps ----

// The plain step of an integer operation's opcode; Generic for other opcodes.
Step integerStep(uint8_t opcode) {
    switch (opcode) {
#define TOVRANK_INTEGER_STEP(name) \
    case op##name:                 \
        return Step::name;
        TOVRANK_INTEGER_OPERATIONS(TOVRANK_INTEGER_STEP)
#undef TOVRANK_INTEGER_STEP
        default:
            return Step::Generic;
    }
}

// The frame's slot groups a fused step reads and writes, indexed by a slot's group.
enum SlotGroup : uint8_t { ConstantSlots, ArgumentSlots, LocalSlots };

// Whether a slot index is within the frame of every call of the handler: locals are as many as the
// handler declares, arguments at least as many.
bool isSlotOfEveryFrame(const HandlerRecord& handler, SlotGroup group, int32_t index) {
    return index >= 0 && index < (group == LocalSlots ? handler.localCount() : handler.argCount());
}

// The step of an instruction run alone.
Step plainStepOf(const HandlerRecord& handler, const CompiledInstruction& instruction,
                 const CompiledInstruction& next) {
    switch (instruction.opcode) {
        case endOfCode:
            return Step::EndOfCode;
        case opPushZero:
        case opPushInt:
        case opPushInt16:
        case opPushInt32:
            return Step::PushInteger;
        case opGetLocal:
            return isSlotOfEveryFrame(handler, LocalSlots, instruction.resolved) ? Step::GetLocal
                                                                                 : Step::Generic;
        case opGetParam:
            return isSlotOfEveryFrame(handler, ArgumentSlots, instruction.resolved) ? Step::GetParam
                                                                                    : Step::Generic;
        case opSetLocal:
            return isSlotOfEveryFrame(handler, LocalSlots, instruction.resolved) ? Step::SetLocal
                                                                                 : Step::Generic;
        case opSetParam:
            return isSlotOfEveryFrame(handler, ArgumentSlots, instruction.resolved) ? Step::SetParam
                                                                                    : Step::Generic;
        case opJump:
        case opJumpBack:
            return instruction.loops ? Step::Loop : Step::Jump;
        case opJumpIfFalse:
            return Step::JumpIfFalse;
        case opArgList:
        case opArgListNoResult:
            if (next.opcode == opCallLocal) return Step::CallLocal;
            if (next.opcode != opCallExternal || next.resolved == passSymbol()) return Step::Generic;
            if (next.resolved == returnSymbol())
                return instruction.resolved == 1 ? Step::ReturnTop : Step::Generic;
            return Step::Call;
        default:
            return integerStep(instruction.opcode);
    }
}

// The slot an instruction loads, when it loads a constant, a local or an argument of every frame.
bool loadedSlot(const CompiledInstruction& instruction, std::vector<LingoValue>& constants, uint8_t& group,
                int32_t& index) {
    switch (instruction.plainStep) {
        case Step::PushInteger:
            group = ConstantSlots;
            index = int32_t(constants.size());
            constants.push_back(LingoValue::integer(instruction.resolved));
            return true;
        case Step::GetLocal:
            group = LocalSlots;
            break;
        case Step::GetParam:
            group = ArgumentSlots;
            break;
        default:
            return false;
    }
    index = instruction.resolved;
    return true;
}

// The fused step of an operation: its shape (both operands loaded, or the left one already on the
// stack) and what is done with the result.
enum class Finish : uint8_t { Push, Store, Branch };
Step fusedStep(uint8_t operation, bool twoOperands, Finish finish) {
    // The operation's steps follow its plain step in the order TOVRANK_INTEGER_STEPS lists them.
    return Step(uint8_t(integerStep(operation)) + 1 + (twoOperands ? 0 : 3) + uint8_t(finish));
}

// Marks the runs "a b op [store | branch]" and "b op [store | branch]" (a already on the stack).
void fuseIntegerRuns(std::vector<CompiledInstruction>& instructions, std::vector<LingoValue>& constants) {
    const size_t count = instructions.size() - 1;  // the end marker takes no part
    for (size_t i = 0; i < count; ++i) {
        CompiledInstruction& head = instructions[i];
        size_t next = i;
        uint8_t rightGroup = 0;
        int32_t right = 0;
        const size_t constantsBefore = constants.size();
        if (!loadedSlot(instructions[next], constants, rightGroup, right)) continue;
        ++next;
        bool twoOperands = false;
        if (next < count && loadedSlot(instructions[next], constants, head.rightGroup, head.right)) {
            head.leftGroup = rightGroup;
            head.left = right;
            twoOperands = true;
            ++next;
        } else {
            head.rightGroup = rightGroup;
            head.right = right;
        }
        if (next >= count || integerStep(instructions[next].opcode) == Step::Generic) {
            constants.resize(constantsBefore);
            continue;
        }
        const uint8_t operation = instructions[next].opcode;
        ++next;
        Finish finish = Finish::Push;
        const CompiledInstruction& after = instructions[next];
        if (after.plainStep == Step::JumpIfFalse) {
            finish = Finish::Branch;
            head.target = after.resolved;
            head.branchLoops = after.loops;
            ++next;
        } else if (after.plainStep == Step::SetLocal || after.plainStep == Step::SetParam) {
            finish = Finish::Store;
            head.storeGroup = after.plainStep == Step::SetLocal ? LocalSlots : ArgumentSlots;
            head.target = after.resolved;
            ++next;
        }
        head.length = uint8_t(next - i);
        head.step = fusedStep(operation, twoOperands, finish);
    }
}

// Every instruction's plain step, then the fused runs.
void selectSteps(const HandlerRecord& handler, CompiledHandler& compiled) {
    std::vector<CompiledInstruction>& instructions = compiled.instructions;
    for (size_t i = 0; i < instructions.size(); ++i) {
        CompiledInstruction& instruction = instructions[i];
        const CompiledInstruction& next = instructions[std::min(i + 1, instructions.size() - 1)];
        instruction.plainStep = plainStepOf(handler, instruction, next);
        instruction.step = instruction.plainStep;
    }
    fuseIntegerRuns(instructions, compiled.constants);
}

std::shared_ptr<const CompiledHandler> compileHandler(const ScriptRecord* script,
                                                      const HandlerRecord& handler) {
    auto compiled = std::make_shared<CompiledHandler>();
    compiled->script = script;
    compiled->code = handler.bytecode.data();
    compiled->length = handler.bytecode.size();
    compiled->symbolGeneration = symbolTableGeneration();
    compiled->argCount = handler.argCount();
    compiled->localCount = handler.localCount();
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
        instructions.push_back({.opcode = instruction.opcode,
                                .operandWidth = uint8_t(instruction.operandWidth),
                                .operand = instruction.operand,
                                .offset = offset,
                                .resolved = resolveOperand(script, instruction)});
        offset += instruction.size;
    }
    const auto endIndex = int32_t(instructions.size());
    indexAtOffset[size_t(std::min<int64_t>(offset, length))] = endIndex;
    instructions.push_back({.opcode = endOfCode, .offset = offset});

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
    selectSteps(handler, *compiled);
    return compiled;
}

// The handler's decoded form for this script, made on its first run (and again should its bytes,
// its script or the symbol table have changed since).
inline const CompiledHandler& compiledHandler(const ScriptRecord* script, const HandlerRecord& handler) {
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

// The top of the handler's stack is an integer.
bool integerOnTop(const LingoRuntime& rt) {
    return rt.stackTop > rt.stackFloor && rt.stack[size_t(rt.stackTop - 1)].kind() == ValueKind::Integer;
}

template <uint8_t opcode>
int32_t integerOperation(int32_t a, int32_t b) {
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

void traceExit(const LingoRuntime& rt, const HandlerRecord& handler, const LingoValue& result);

// ---- handler calls inside the instruction loop ----

// A handler called by another one runs in the same instruction loop: its frame and slots come from
// these stacks, one frame per call depth, and the caller's place is kept to go on from on return.
struct NestedCall {
    CallFrame frame;
    const CompiledHandler* compiled = nullptr;
    const CompiledHandler* callerCompiled = nullptr;
    const CompiledInstruction* resume = nullptr;  // the caller's argument list
    int32_t previousFloor = 0;
    int32_t slotCount = 0;
};

struct NestedCalls {
    static constexpr int32_t slotCapacity = 4096;
    std::array<NestedCall, LingoRuntime::maxCallDepth> calls;
    // Argument and local slots of the nested frames; void above slotTop.
    std::array<LingoValue, slotCapacity> slots;
    int32_t slotTop = 0;
};

NestedCalls nestedCallStack;

// opArgList n + opCallLocal as callLocalTakingArguments does it, but the handler's frame is set up
// for the running loop to go on in, or null when the call must be made the usual way: the handler
// cannot run from the decoded form, the call would be traced, fail or exhaust the runaway budget
// (those the usual way reports), or the slots are used up.
NestedCall* enterNestedCall(LingoRuntime& rt, CallFrame& caller, const CompiledHandler& callerCompiled,
                            const CompiledInstruction* argumentList) {
    const int32_t count = argumentList->resolved;
    const int32_t handlerIndex = argumentList[1].resolved;
    ScriptRecord* script = caller.script;
    if (rt.traceCalls || count < 1 || rt.stackTop - rt.stackFloor < count || !script || handlerIndex < 0 ||
        handlerIndex >= script->handlerCount() || rt.callDepth >= LingoRuntime::maxCallDepth ||
        rt.runawayWork >= rt.runawayBudget)
        return nullptr;
    const int32_t base = rt.stackTop - count;
    const ValueKind firstKind = rt.stack[size_t(base)].kind();
    if (firstKind == ValueKind::Script || firstKind == ValueKind::Instance) return nullptr;
    const HandlerRecord& handler = script->handlers[size_t(handlerIndex)];
    if (handler.bytecode.empty()) return nullptr;
    const CompiledHandler& compiled = compiledHandler(script, handler);
    if (!compiled.decoded) return nullptr;
    NestedCalls& calls = nestedCallStack;
    const int32_t argCount = std::max(compiled.argCount, count);
    const int32_t slotCount = argCount + compiled.localCount;
    if (slotCount > NestedCalls::slotCapacity - calls.slotTop) return nullptr;

    ++rt.runawayWork;  // within the budget: checked above
    NestedCall& nested = calls.calls[size_t(rt.callDepth)];
    nested.compiled = &compiled;
    nested.callerCompiled = &callerCompiled;
    nested.resume = argumentList;
    nested.previousFloor = rt.stackFloor;
    nested.slotCount = slotCount;
    CallFrame& frame = nested.frame;
    frame.caller = &caller;
    frame.script = script;
    frame.handler = &handler;
    frame.args = &calls.slots[size_t(calls.slotTop)];
    frame.argCount = argCount;
    frame.locals = frame.args + argCount;
    frame.localCount = compiled.localCount;
    frame.returned = false;
    frame.openTells = 0;
    calls.slotTop += slotCount;
    for (int32_t i = 0; i < count; ++i)
        frame.args[i] = std::move(rt.stack[size_t(base) + size_t(i)]);
    rt.stackTop = base;
    frame.stackBase = base;
    rt.currentFrame = &frame;
    rt.stackFloor = base;
    ++rt.callDepth;
    return &nested;
}

// The innermost nested frame ends as enterHandler ends a frame; its return value.
LingoValue leaveNestedCall(LingoRuntime& rt, NestedCall& nested) {
    CallFrame& frame = nested.frame;
    for (; frame.openTells > 0; --frame.openTells)
        engineHooks().popContext();
    while (rt.stackTop > frame.stackBase)
        rt.stack[size_t(--rt.stackTop)] = LingoValue();
    for (int32_t i = 0; i < nested.slotCount; ++i)
        frame.args[i] = LingoValue();
    nestedCallStack.slotTop -= nested.slotCount;
    --rt.callDepth;
    rt.currentFrame = frame.caller;
    rt.stackFloor = nested.previousFloor;
    if (rt.traceCalls) traceExit(rt, *frame.handler, frame.returnValue);
    rt.lastResult = frame.returnValue;
    return std::move(frame.returnValue);
}

// GCC and Clang jump from each step straight to the next one's code (one indirect jump per step,
// predicted per step); other compilers go round a switch, as GCC does with TOVRANK_SWITCH_DISPATCH
// defined (to test that form).
#if defined(__GNUC__) && !defined(TOVRANK_SWITCH_DISPATCH)
#define TOVRANK_THREADED_DISPATCH 1
#else
#define TOVRANK_THREADED_DISPATCH 0
#endif

// The instruction loop over the decoded form. The common integer and variable opcodes, jumps and
// calls run here; when their operands are anything else, or the stack is at an edge, they and every
// other opcode run through their opcode function, as the byte loop does.
void runCompiled(LingoRuntime& rt, CallFrame& entryFrame, const CompiledHandler& entryCompiled) {
    CallFrame* frame = &entryFrame;
    const CompiledHandler* compiled = &entryCompiled;
    const CompiledInstruction* first = compiled->instructions.data();
    const CompiledInstruction* at = first;
    // Indexed by SlotGroup. Constants are only read.
    LingoValue* slotGroups[] = {const_cast<LingoValue*>(compiled->constants.data()), frame->args,
                                frame->locals};
    LingoValue* const stack = rt.stack.data();

#if TOVRANK_THREADED_DISPATCH
#define TOVRANK_STEP_LABEL(name) &&step##name,
#define TOVRANK_INTEGER_STEP_LABELS(name)                                                 \
    &&step##name, &&step##name##TwoPush, &&step##name##TwoStore, &&step##name##TwoBranch, \
        &&step##name##TopPush, &&step##name##TopStore, &&step##name##TopBranch,
    static void* const stepLabels[] = {TOVRANK_BASIC_STEPS(TOVRANK_STEP_LABEL)
                                           TOVRANK_INTEGER_OPERATIONS(TOVRANK_INTEGER_STEP_LABELS)};
#undef TOVRANK_STEP_LABEL
#undef TOVRANK_INTEGER_STEP_LABELS
// The switch below only starts the loop: every step jumps straight to the next one's label.
#define TOVRANK_STEP(name) \
    case Step::name:       \
        step##name:
#define TOVRANK_NEXT() goto* stepLabels[uint8_t(at->step)]            // NOLINT(bugprone-macro-parentheses)
#define TOVRANK_RUN_PLAIN() goto* stepLabels[uint8_t(at->plainStep)]  // NOLINT(bugprone-macro-parentheses)
#else
#define TOVRANK_STEP(name) case Step::name:
#define TOVRANK_NEXT()   \
    do {                 \
        step = at->step; \
        goto dispatch;   \
    } while (false)
#define TOVRANK_RUN_PLAIN()   \
    do {                      \
        step = at->plainStep; \
        goto dispatch;        \
    } while (false)
#endif
    Step step = at->step;
#if !TOVRANK_THREADED_DISPATCH
dispatch:
#endif
    switch (step) {
        TOVRANK_STEP(EndOfCode) {
            goto leave;
        }
        TOVRANK_STEP(Generic) {
        generic:
            Execution x{rt, *frame};
            x.offset = at->offset;
            x.next = int64_t(at->offset);
            x.opcode = at->opcode;
            x.operand = at->operand;
            x.operandWidth = at->operandWidth;
            opcodeTable[at->opcode](x);
            if (frame->returned || rt.abortRequested) goto leave;
            ++at;
            TOVRANK_NEXT();
        }
        TOVRANK_STEP(PushInteger) {
            if (rt.stackTop >= LingoRuntime::stackCapacity) goto generic;
            stack[rt.stackTop++].setInteger(at->resolved);
            ++at;
            TOVRANK_NEXT();
        }
        TOVRANK_STEP(GetLocal) {
            if (rt.stackTop >= LingoRuntime::stackCapacity) goto generic;
            stack[rt.stackTop++] = frame->locals[at->resolved];
            ++at;
            TOVRANK_NEXT();
        }
        TOVRANK_STEP(GetParam) {
            if (rt.stackTop >= LingoRuntime::stackCapacity) goto generic;
            stack[rt.stackTop++] = frame->args[at->resolved];
            ++at;
            TOVRANK_NEXT();
        }
        TOVRANK_STEP(SetLocal) {
            if (rt.stackTop <= rt.stackFloor) goto generic;
            frame->locals[at->resolved] = std::move(stack[--rt.stackTop]);
            ++at;
            TOVRANK_NEXT();
        }
        TOVRANK_STEP(SetParam) {
            if (rt.stackTop <= rt.stackFloor) goto generic;
            frame->args[at->resolved] = std::move(stack[--rt.stackTop]);
            ++at;
            TOVRANK_NEXT();
        }
        TOVRANK_STEP(Loop) {
            if (!countRunawayWork(rt, *frame->handler)) goto leave;
            at = first + at->resolved;
            TOVRANK_NEXT();
        }
        TOVRANK_STEP(Jump) {
            at = first + at->resolved;
            TOVRANK_NEXT();
        }
        TOVRANK_STEP(JumpIfFalse) {
            bool truth;
            if (integerOnTop(rt)) {
                truth = stack[--rt.stackTop].rawInteger() != 0;
            } else {
                truth = isTrue(pop(rt));
            }
            if (truth) {
                ++at;
            } else {
                if (at->loops && !countRunawayWork(rt, *frame->handler)) goto leave;
                at = first + at->resolved;
            }
            TOVRANK_NEXT();
        }
        TOVRANK_STEP(CallLocal) {
            if (NestedCall* nested = enterNestedCall(rt, *frame, *compiled, at)) {
                frame = &nested->frame;
                compiled = nested->compiled;
                first = compiled->instructions.data();
                at = first;
                slotGroups[ConstantSlots] = const_cast<LingoValue*>(compiled->constants.data());
                slotGroups[ArgumentSlots] = frame->args;
                slotGroups[LocalSlots] = frame->locals;
                TOVRANK_NEXT();
            }
            if (!callTakingArguments(rt, *frame, at[0], at[1])) goto generic;
            if (frame->returned || rt.abortRequested) goto leave;
            at += 2;
            TOVRANK_NEXT();
        }
        TOVRANK_STEP(Call) {
            if (!callTakingArguments(rt, *frame, at[0], at[1])) goto generic;
            if (frame->returned || rt.abortRequested) goto leave;
            at += 2;
            TOVRANK_NEXT();
        }
        TOVRANK_STEP(ReturnTop) {
            if (rt.stackTop <= rt.stackFloor) goto generic;
            frame->returnValue = std::move(stack[--rt.stackTop]);
            frame->returned = true;
            goto leave;
        }

// Fused steps read their operands from slots, or the left one from the top of the stack; the result
// is pushed, stored into a slot, or decides the branch. Where the run's loads would not fit on the
// stack, its instructions run one by one and report the overflow.
#define TOVRANK_TWO_OPERANDS(name)                                                                    \
    if (rt.stackTop > LingoRuntime::stackCapacity - 2) TOVRANK_RUN_PLAIN();                           \
    const LingoValue& left = slotGroups[at->leftGroup][at->left];                                     \
    const LingoValue& right = slotGroups[at->rightGroup][at->right];                                  \
    if (left.kind() != ValueKind::Integer || right.kind() != ValueKind::Integer) TOVRANK_RUN_PLAIN(); \
    const int32_t result = integerOperation<op##name>(left.rawInteger(), right.rawInteger());
#define TOVRANK_TOP_OPERAND(name)                                                     \
    if (rt.stackTop >= LingoRuntime::stackCapacity) TOVRANK_RUN_PLAIN();              \
    const LingoValue& right = slotGroups[at->rightGroup][at->right];                  \
    if (!integerOnTop(rt) || right.kind() != ValueKind::Integer) TOVRANK_RUN_PLAIN(); \
    const int32_t result = integerOperation<op##name>(stack[--rt.stackTop].rawInteger(), right.rawInteger());
#define TOVRANK_BRANCH_ON_RESULT()                                                 \
    if (result != 0) {                                                             \
        at += at->length;                                                          \
    } else {                                                                       \
        if (at->branchLoops && !countRunawayWork(rt, *frame->handler)) goto leave; \
        at = first + at->target;                                                   \
    }                                                                              \
    TOVRANK_NEXT();
#define TOVRANK_STORE_RESULT()                                 \
    slotGroups[at->storeGroup][at->target].setInteger(result); \
    at += at->length;                                          \
    TOVRANK_NEXT();
// Laid out by hand: the formatter joins the steps of a macro into one another.
// clang-format off
#define TOVRANK_INTEGER_STEP_CODE(name)                                                                    \
    TOVRANK_STEP(name) {                                                                                   \
        if (!twoIntegersOnTop(rt)) goto generic;                                                           \
        LingoValue& left = stack[rt.stackTop - 2];                                                         \
        left.setInteger(integerOperation<op##name>(left.rawInteger(), stack[--rt.stackTop].rawInteger())); \
        ++at;                                                                                              \
        TOVRANK_NEXT();                                                                                    \
    }                                                                                                      \
    TOVRANK_STEP(name##TwoPush) {                                                                          \
        TOVRANK_TWO_OPERANDS(name)                                                                         \
        stack[rt.stackTop++].setInteger(result);                                                           \
        at += at->length;                                                                                  \
        TOVRANK_NEXT();                                                                                    \
    }                                                                                                      \
    TOVRANK_STEP(name##TwoStore) {                                                                         \
        TOVRANK_TWO_OPERANDS(name)                                                                         \
        TOVRANK_STORE_RESULT()                                                                             \
    }                                                                                                      \
    TOVRANK_STEP(name##TwoBranch) {                                                                        \
        TOVRANK_TWO_OPERANDS(name)                                                                         \
        TOVRANK_BRANCH_ON_RESULT()                                                                         \
    }                                                                                                      \
    TOVRANK_STEP(name##TopPush) {                                                                          \
        TOVRANK_TOP_OPERAND(name)                                                                          \
        stack[rt.stackTop++].setInteger(result);                                                           \
        at += at->length;                                                                                  \
        TOVRANK_NEXT();                                                                                    \
    }                                                                                                      \
    TOVRANK_STEP(name##TopStore) {                                                                         \
        TOVRANK_TOP_OPERAND(name)                                                                          \
        TOVRANK_STORE_RESULT()                                                                             \
    }                                                                                                      \
    TOVRANK_STEP(name##TopBranch) {                                                                        \
        TOVRANK_TOP_OPERAND(name)                                                                          \
        TOVRANK_BRANCH_ON_RESULT()                                                                         \
    }
        // clang-format on
        TOVRANK_INTEGER_OPERATIONS(TOVRANK_INTEGER_STEP_CODE)
#undef TOVRANK_INTEGER_STEP_CODE
#undef TOVRANK_STORE_RESULT
#undef TOVRANK_BRANCH_ON_RESULT
#undef TOVRANK_TOP_OPERAND
#undef TOVRANK_TWO_OPERANDS
    }

// The frame has ended (returned, aborted or run off its code). A nested call goes back to its caller,
// the result pushed unless the call was made without one.
leave:
    if (frame == &entryFrame) return;
    {
        NestedCall& nested = nestedCallStack.calls[size_t(rt.callDepth - 1)];
        LingoValue result = leaveNestedCall(rt, nested);
        frame = nested.frame.caller;
        compiled = nested.callerCompiled;
        first = compiled->instructions.data();
        at = nested.resume;
        slotGroups[ConstantSlots] = const_cast<LingoValue*>(compiled->constants.data());
        slotGroups[ArgumentSlots] = frame->args;
        slotGroups[LocalSlots] = frame->locals;
        if (at->opcode == opArgList) push(rt, std::move(result));
    }
    if (rt.abortRequested) goto leave;
    at += 2;
    TOVRANK_NEXT();
#undef TOVRANK_STEP
#undef TOVRANK_NEXT
#undef TOVRANK_RUN_PLAIN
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

// opArgList n + opCallExternal of a name other than `return` and `pass` (the steps leave those to the
// plain opcodes): the call by name gets the arguments in place.
bool callExternalTakingArguments(LingoRuntime& rt, int32_t count, bool noResult, int32_t name) {
    constexpr int32_t inPlaceLimit = 8;
    if (!canTakeArguments(rt, count) || count > inPlaceLimit) return false;
    const int32_t base = rt.stackTop - count;
    rt.stackTop = base;
    // Moved off the stack first: the call's handlers push over these slots.
    FrameSlots arguments(count);
    for (int32_t i = 0; i < count; ++i)
        arguments.data()[i] = std::move(rt.stack[size_t(base) + size_t(i)]);
    LingoValue result = callByName(name, arguments.data(), count);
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
    if (call.opcode == opCallExternal) return callExternalTakingArguments(rt, count, noResult, call.resolved);
    return false;
}

}  // namespace tovrank
