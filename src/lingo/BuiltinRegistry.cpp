#include "lingo/BuiltinRegistry.h"

#include <vector>

#include "lingo/Symbols.h"

namespace tovrank {

namespace {
struct BuiltinEntry {
    int32_t symbol;
    NativeFunction function;
};

struct Registry {
    std::vector<BuiltinEntry> entries;  // in registration order
    // The function each symbol finds, made from the entries when first needed after a change: calls
    // by name look a built-in up on every call.
    std::vector<NativeFunction> bySymbol;
    bool indexed = false;
};

Registry& registry() {
    static Registry entries;
    return entries;
}

void buildIndex(Registry& reg) {
    reg.bySymbol.clear();
    for (const BuiltinEntry& entry : reg.entries) {
        if (entry.symbol < 0 || !entry.function) continue;
        if (size_t(entry.symbol) >= reg.bySymbol.size()) reg.bySymbol.resize(size_t(entry.symbol) + 1);
        if (!reg.bySymbol[size_t(entry.symbol)]) reg.bySymbol[size_t(entry.symbol)] = entry.function;
    }
    reg.indexed = true;
}
}  // namespace

int32_t registerBuiltin(std::string_view name, NativeFunction function) {
    int32_t symbol = intern(name);
    Registry& reg = registry();
    reg.entries.push_back({symbol, function});
    reg.indexed = false;
    return symbol;
}

NativeFunction findBuiltin(int32_t symbol) {
    Registry& reg = registry();
    if (!reg.indexed) buildIndex(reg);
    return symbol >= 0 && size_t(symbol) < reg.bySymbol.size() ? reg.bySymbol[size_t(symbol)] : nullptr;
}

// Empties the registry (resetLingoLayer).
void resetBuiltins() {
    Registry& reg = registry();
    reg.entries.clear();
    reg.indexed = false;
}

}  // namespace tovrank
