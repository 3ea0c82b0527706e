// Lingo literals as value() and integer() read them: every value of the text in turn, stepping over
// a byte that cannot start one. Nothing is run; bare words only create globals.
#include "FuzzSupport.h"
#include "lingo/LingoLayer.h"
#include "lingo/Literal.h"
#include "lingo/Runtime.h"
#include "lingo/Symbols.h"

using namespace tovrank;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceLog();
    resetLingoLayer();
    const std::string_view text = fuzz::inputText(data, size);
    size_t cursor = 0;
    while (cursor < text.size()) {
        const size_t before = cursor;
        LingoValue value = parseLiteral(text, cursor);
        (void)value;
        if (cursor <= before) cursor = before + 1;
    }
    return 0;
}
