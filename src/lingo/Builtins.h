// The Lingo functions that work on values alone: lists and property lists, points and rects, type
// tests, conversions, random numbers, sorting and text helpers. They are registered in the builtin
// registry at start-up, before the engine adds its commands.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "lingo/Value.h"

namespace tovrank {

// Registers the 51 built-in names in their fixed order (setaProp and setProp share one function).
void registerLingoBuiltins();

// The generator behind random(): xorshift32, seeded on first use (a fixed seed in headless runs, so
// a headless run repeats its sequence).
struct RandomState {
    uint32_t state = 0;  // 0 = not seeded yet
};
RandomState& randomState();
// One step of the generator: 1 … limit, or 1 when limit ≤ 0.
int32_t nextRandom(int32_t limit);

// The name that ilk() gives a value of this kind ("void" for unknown kinds).
std::string_view ilkName(ValueKind kind);

// Operations of other subsystems that some built-ins reach.
struct BuiltinHooks {
    // append(x, v) on an XObject: the printing extension takes the call when x is one of its
    // documents and returns true; otherwise append works as the list operation.
    std::function<bool(const LingoValue& object, const LingoValue& item)> appendToObject =
        [](const LingoValue&, const LingoValue&) { return false; };
};
BuiltinHooks& builtinHooks();

}  // namespace tovrank
