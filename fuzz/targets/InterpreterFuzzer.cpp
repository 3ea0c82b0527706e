// The bytecode interpreter on random handlers: random bytes run as a handler's code, with random
// literals, in both literal layouts, among the Lingo built-ins. The runaway bound is small, so
// endless loops end quickly; whatever the bytes do, the value stack is left as it was found.
#include <cstring>

#include "FuzzSupport.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/Builtins.h"
#include "lingo/Interpreter.h"
#include "lingo/LingoLayer.h"
#include "lingo/Objects.h"
#include "lingo/Runtime.h"
#include "lingo/Symbols.h"

using namespace tovrank;

namespace {

constexpr int64_t fuzzRunawayBudget = 4096;
constexpr size_t maxLiterals = 8;

// Names the code's operands can reach: built-ins, the handlers themselves, variables.
constexpr const char* tableNames[] = {"main",     "helper", "x",    "y",    "count",  "string", "value",
                                      "getAt",    "add",    "sort", "list", "abs",    "length", "me",
                                      "ancestor", "new",    "char", "item", "offset", "random"};

class InputCursor {
  public:
    InputCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return position_ < size_ ? data_[position_++] : 0; }
    int32_t int32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | byte();
        return int32_t(value);
    }
    double float64() {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = bits << 8 | byte();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::string text() {
        const size_t wanted = byte();
        const size_t length = std::min(wanted, size_ - std::min(position_, size_));
        std::string result(reinterpret_cast<const char*>(data_ + position_), length);
        position_ += length;
        return result;
    }
    Bytes rest() const { return position_ < size_ ? Bytes(data_ + position_, size_ - position_) : Bytes(); }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

LingoValue literalFrom(InputCursor& input) {
    switch (input.byte() % 3) {
        case 0:
            return LingoValue::integer(input.int32());
        case 1:
            return LingoValue::fromFloat(input.float64());
        default:
            return LingoValue::string(input.text());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceLog();
    resetLingoLayer();
    registerLingoBuiltins();
    lingoRuntime().runawayBudget = fuzzRunawayBudget;

    InputCursor input(data, size);
    const uint8_t shape = input.byte();
    ScriptRecord script;
    script.scriptType = ScriptRecord::movieScriptType;
    script.literalRecordSize = shape & 1 ? 6 : 8;
    script.names = std::make_shared<std::vector<int32_t>>();
    for (const char* name : tableNames)
        script.names->push_back(intern(name));
    const size_t literalCount = input.byte() % (maxLiterals + 1);
    for (size_t i = 0; i < literalCount; ++i)
        script.literals.push_back(literalFrom(input));

    // Two handlers share the code: "main" and "helper", which local calls and names reach.
    HandlerRecord handler;
    handler.name = intern("main");
    for (int i = 0; i < (shape >> 1 & 3); ++i)
        handler.args.push_back(intern(tableNames[2 + i]));
    for (int i = 0; i < (shape >> 3 & 3); ++i)
        handler.locals.push_back(intern(tableNames[4 + i]));
    if (shape & 0x20) handler.globals.push_back(intern("value"));
    handler.bytecode = input.rest();
    script.handlers.push_back(handler);
    handler.name = intern("helper");
    script.handlers.push_back(handler);

    const LingoValue arguments[] = {LingoValue::integer(7), LingoValue::string("a,b,c")};
    const int32_t stackBefore = lingoRuntime().stackTop;
    LingoValue result = callHandler(&script, &script.handlers[0], arguments, 2);
    (void)result;
    if (lingoRuntime().stackTop != stackBefore) std::abort();
    result = LingoValue();
    resetLingoLayer();
    // Objects made by the random code would otherwise pile up over millions of inputs.
    destroyAllInstances();
    return 0;
}
