// Builds scripts for interpreter tests in memory: a name table, literals, and handlers whose bytecode
// is assembled instruction by instruction (opcode plus operand of the smallest width, or a given one).
#pragma once

#include <deque>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "lingo/Interpreter.h"
#include "lingo/Script.h"
#include "lingo/Symbols.h"

namespace tovrank::lingotest {

class Assembler {
  public:
    // An instruction without operand.
    Assembler& op(Opcode opcode) {
        bytes.push_back(uint8_t(opcode));
        return *this;
    }
    // An instruction with an operand; width 0 picks 1, 2 or 4 bytes by the value.
    Assembler& op(Opcode opcode, int32_t operand, int width = 0) {
        if (width == 0)
            width = operand >= 0 && operand <= 0xFF ? 1 : (operand >= 0 && operand <= 0xFFFF ? 2 : 4);
        const uint8_t low = uint8_t(opcode) & 0x3F;
        if (width == 1) {
            bytes.push_back(uint8_t(opcode));
            bytes.push_back(uint8_t(operand));
        } else if (width == 2) {
            bytes.push_back(uint8_t(0x80 | low));
            bytes.push_back(uint8_t(operand >> 8));
            bytes.push_back(uint8_t(operand));
        } else {
            bytes.push_back(uint8_t(0xC0 | low));
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes.push_back(uint8_t(uint32_t(operand) >> shift));
        }
        return *this;
    }
    Assembler& raw(std::initializer_list<uint8_t> more) {
        bytes.insert(bytes.end(), more);
        return *this;
    }
    int32_t here() const { return int32_t(bytes.size()); }

    std::vector<uint8_t> bytes;
};

// A script under construction. Not movable: handlers, instances and frames point at its record.
class TestScript {
  public:
    explicit TestScript(int32_t literalRecordSize = 8) {
        record.names = std::make_shared<std::vector<int32_t>>();
        record.literalRecordSize = literalRecordSize;
    }
    TestScript(const TestScript&) = delete;
    TestScript& operator=(const TestScript&) = delete;

    // The name-table index of a name (added on first use).
    int32_t name(std::string_view text) {
        const int32_t symbol = intern(text);
        for (size_t i = 0; i < record.names->size(); ++i) {
            if ((*record.names)[i] == symbol) return int32_t(i);
        }
        record.names->push_back(symbol);
        return int32_t(record.names->size() - 1);
    }
    // The slot operand of a new literal.
    int32_t literal(LingoValue value) {
        record.literals.push_back(std::move(value));
        return (record.literalCount() - 1) * record.literalRecordSize;
    }
    // The slot operand of argument or local number `index`.
    int32_t slot(int32_t index) const { return index * record.literalRecordSize; }

    HandlerRecord& handler(std::string_view handlerName, const Assembler& code,
                           std::initializer_list<std::string_view> args = {},
                           std::initializer_list<std::string_view> locals = {}) {
        code_.push_back(code.bytes);
        HandlerRecord& handler = record.handlers.emplace_back();
        handler.name = intern(handlerName);
        for (std::string_view arg : args)
            handler.args.push_back(intern(arg));
        for (std::string_view local : locals)
            handler.locals.push_back(intern(local));
        handler.bytecode = Bytes(code_.back().data(), code_.back().size());
        return handler;
    }
    // Handlers are kept in a vector: add them all before taking pointers.
    const HandlerRecord* find(std::string_view handlerName) const {
        for (const HandlerRecord& handler : record.handlers) {
            if (handler.name == intern(handlerName)) return &handler;
        }
        return nullptr;
    }

    // Code that returns the value on top of the stack: argument list of one, then `return`.
    Assembler& returnTop(Assembler& code) { return code.op(opArgList, 1).op(opCallExternal, name("return")); }

    ScriptRecord record;

  private:
    std::deque<std::vector<uint8_t>> code_;
};

}  // namespace tovrank::lingotest
