// Native functions callable from Lingo by name: the built-in functions, the engine's commands and
// the entry points of emulated external code. The first registration of a name wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "lingo/Value.h"

namespace tovrank {

// Writes one value into `result`; the arguments stay owned by the caller. A missing argument reads
// as void: use argumentAt.
using NativeFunction = void (*)(LingoValue& result, std::span<const LingoValue> arguments);

// The argument at `index`, or the shared void value past the end.
inline const LingoValue& argumentAt(std::span<const LingoValue> arguments, size_t index) {
    return index < arguments.size() ? arguments[index] : voidValue();
}

// Returns the name's symbol.
int32_t registerBuiltin(std::string_view name, NativeFunction function);
// The first function registered under that symbol, or nullptr.
NativeFunction findBuiltin(int32_t symbol);

}  // namespace tovrank
