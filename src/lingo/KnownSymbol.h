// A name the runtime compares symbols against (ancestor, birth, return ...), interned once and
// re-interned when the symbol table was emptied since (tests do that between cases): a generation
// number tells, so a use costs one comparison.
#pragma once

#include <cstdint>
#include <string_view>

#include "lingo/Symbols.h"
#include "lingo/Value.h"

namespace tovrank {

class KnownSymbol {
  public:
    explicit constexpr KnownSymbol(std::string_view name) : name_(name) {}

    int32_t operator()() {
        if (number_ < 0 || generation_ != symbolTableGeneration()) {
            number_ = intern(name_);
            generation_ = symbolTableGeneration();
        }
        return number_;
    }

  private:
    std::string_view name_;
    int32_t number_ = -1;
    uint32_t generation_ = 0;
};

}  // namespace tovrank
