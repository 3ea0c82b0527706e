// Reading one Lingo literal from text: strings, symbols, numbers, lists and property lists, the words
// void, true, false and empty, and any other word as the value of the global of that name. Used by
// value(), integer() and the one-line command runner.
#pragma once

#include <cstddef>
#include <string_view>

#include "lingo/Value.h"

namespace tovrank {

// Reads the value at `cursor` (after white space) and moves the cursor past it. A byte that cannot
// start a value gives void and leaves the cursor on it.
LingoValue parseLiteral(std::string_view text, size_t& cursor);

// Runs a one-line command without compiling Lingo: `name`, `name arg, arg`, `name(arg, arg)` with up
// to 8 literal arguments, or `go [to] [frame] target`. The result is dropped.
void runCommandText(std::string_view text);

}  // namespace tovrank
