// The process-wide symbol table: names compare without regard to ASCII case; a name keeps the
// spelling with which it was first interned. Open addressing with FNV-1a over the lower-cased bytes,
// the index kept at most half full.
#include "lingo/Symbols.h"

#include <cstdint>
#include <string>
#include <vector>

#include "base/Text.h"
#include "lingo/Value.h"

namespace tovrank {

namespace {

struct SymbolTable {
    std::vector<std::string> names;
    std::vector<int32_t> index;  // -1 = empty
};

SymbolTable& table() {
    static SymbolTable symbols;
    return symbols;
}

uint32_t lowerCaseHash(std::string_view name) {
    uint32_t hash = 0x811C9DC5u;
    for (char c : name) {
        hash ^= uint8_t(asciiLower(c));
        hash *= 16777619u;
    }
    return hash;
}

void rebuildIndex(SymbolTable& symbols, size_t size) {
    symbols.index.assign(size, -1);
    const size_t mask = size - 1;
    for (size_t number = 0; number < symbols.names.size(); ++number) {
        size_t slot = lowerCaseHash(symbols.names[number]) & mask;
        while (symbols.index[slot] != -1)
            slot = (slot + 1) & mask;
        symbols.index[slot] = int32_t(number);
    }
}

}  // namespace

int32_t intern(std::string_view name) {
    SymbolTable& symbols = table();
    if (2 * symbols.names.size() >= symbols.index.size())
        rebuildIndex(symbols, symbols.index.empty() ? 4096 : symbols.index.size() * 2);
    const size_t mask = symbols.index.size() - 1;
    size_t slot = lowerCaseHash(name) & mask;
    while (symbols.index[slot] != -1) {
        int32_t number = symbols.index[slot];
        if (equalsIgnoreCase(symbols.names[size_t(number)], name)) return number;
        slot = (slot + 1) & mask;
    }
    symbols.names.emplace_back(name);
    symbols.index[slot] = int32_t(symbols.names.size() - 1);
    return symbols.index[slot];
}

std::string_view symbolName(int32_t symbol) {
    const SymbolTable& symbols = table();
    if (symbol < 0 || size_t(symbol) >= symbols.names.size()) return "?";
    return symbols.names[size_t(symbol)];
}

int32_t symbolCount() {
    return int32_t(table().names.size());
}

// Forgets every symbol (resetLingoLayer): symbol numbers held anywhere become stale.
void resetSymbolTable() {
    table() = SymbolTable{};
    ++symbolTableGenerationCounter;
}

}  // namespace tovrank
