// Compiled scripts as the interpreter runs them: one ScriptRecord per script chunk of a cast library,
// one HandlerRecord per handler. Names are symbol numbers; the bytecode stays inside the file image,
// which lives as long as its cast library.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/ByteReader.h"
#include "lingo/Value.h"

namespace tovrank {

struct CastLib;
struct CompiledHandler;

struct HandlerRecord {
    int32_t name = 0;              // symbol
    std::vector<int32_t> args;     // argument names (symbols), in declaration order
    std::vector<int32_t> locals;   // local variable names
    std::vector<int32_t> globals;  // names declared global in the handler
    Bytes bytecode;                // borrowed: the file image or the test's buffer
    // The bytecode decoded once for the interpreter, on the handler's first run.
    mutable std::shared_ptr<const CompiledHandler> compiled;

    int32_t argCount() const { return int32_t(args.size()); }
    int32_t localCount() const { return int32_t(locals.size()); }
    int32_t globalCount() const { return int32_t(globals.size()); }
    int32_t bytecodeLength() const { return int32_t(bytecode.size()); }
};

struct ScriptRecord {
    static constexpr int32_t movieScriptType = 3;

    int32_t scriptType = 0;    // the member's script type for script members, else 0
    int32_t memberNumber = 0;  // the cast member the script belongs to
    CastLib* castLib = nullptr;
    std::vector<HandlerRecord> handlers;
    std::vector<int32_t> properties;  // names declared with `property`
    std::vector<int32_t> globals;     // names declared global at script level
    std::vector<LingoValue> literals;
    // The context's name table: bytecode name operands index it. Shared by the scripts of a context.
    std::shared_ptr<std::vector<int32_t>> names;
    // 6 in the older file layout, 8 in the newer; bytecode slot operands are multiples of it.
    int32_t literalRecordSize = 8;
    // Handlers bound to events by the older layout's event table, found by the event's name even
    // when the handler itself has none (frame scripts are compiled that way).
    struct EventBinding {
        int32_t event = 0;  // symbol of the event's name
        int32_t handlerIndex = 0;
    };
    std::vector<EventBinding> eventHandlers;
    // The old-style factory this chunk holds (symbol of its name), or -1. Its handlers are the
    // factory's methods; the chunk belongs to no member.
    int32_t factoryName = -1;
    // A script value was made of it. Such values are not counted, so its movie stays loaded.
    bool heldByValue = false;

    int32_t handlerCount() const { return int32_t(handlers.size()); }
    int32_t literalCount() const { return int32_t(literals.size()); }
};

// The symbol "?" that stands for a name that cannot be found.
int32_t unknownNameSymbol();
// The symbol of name-table entry `index`, or "?" when the index is outside the table.
int32_t scriptName(const ScriptRecord& script, int64_t index);

}  // namespace tovrank
