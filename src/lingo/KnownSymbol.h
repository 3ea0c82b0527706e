// A name the runtime compares symbols against (ancestor, birth, return ...), interned once and
// re-interned when the symbol table was emptied since (tests do that between cases).
#pragma once

#include <cstdint>
#include <string_view>

#include "base/Text.h"
#include "lingo/Value.h"

namespace tovrank {

class KnownSymbol {
  public:
    explicit constexpr KnownSymbol(std::string_view name) : name_(name) {}

    int32_t operator()() {
        // Beyond the table's end symbolName answers "?", which must not pass for the name "?" itself.
        if (number_ < 0 || number_ >= symbolCount() || !equalsIgnoreCase(symbolName(number_), name_))
            number_ = intern(name_);
        return number_;
    }

  private:
    std::string_view name_;
    int32_t number_ = -1;
};

}  // namespace tovrank
