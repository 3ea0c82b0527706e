// Native functions callable from Lingo by name: the built-in functions, the engine's commands and
// the entry points of emulated external code. The first registration of a name wins.
#pragma once

#include <cstdint>
#include <string_view>

#include "lingo/Value.h"

namespace tovrank {

// Writes one value into `result`; the arguments stay owned by the caller. A missing argument reads
// as void: use argumentAt.
using NativeFunction = void (*)(LingoValue& result, const LingoValue* arguments, int count);

inline const LingoValue& argumentAt(const LingoValue* arguments, int count, int index) {
    return index < count ? arguments[index] : voidValue();
}

// Returns the name's symbol.
int32_t registerBuiltin(std::string_view name, NativeFunction function);
// The first function registered under that symbol, or nullptr.
NativeFunction findBuiltin(int32_t symbol);

}  // namespace tovrank
