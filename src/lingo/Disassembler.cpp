/*
 * Walks a handler's bytecode with the interpreter's decodeInstruction and makes of each
 * instruction a record with its opcode entry and a readable form of its operand. The entry is
 * chosen first, because its operand kind decides how the number is read; formatInstruction then
 * needs only the finished record. Nothing is executed, and literal, handler or slot indexes
 * outside their tables give placeholder text.
 */
#include "lingo/Disassembler.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "lingo/Interpreter.h"
#include "lingo/PropertyIds.h"
#include "lingo/Symbols.h"
#include "lingo/Value.h"
#include "lingo/ValueOps.h"

namespace tovrank {

namespace {

// Indexed by the interpreter's VariableType numbers, so the two lists must change together.
constexpr std::array<const char*, 7> variableTypeNames = {"?",        "global", "global", "property",
                                                          "argument", "local",  "field"};
constexpr std::array<const char*, 4> putModeNames = {"?", "into", "after", "before"};

const char* variableTypeName(int32_t type) {
    return type >= 0 && size_t(type) < variableTypeNames.size() ? variableTypeNames[size_t(type)] : "?";
}

std::string symbolText(int32_t symbol) {
    return std::string(symbolName(symbol));
}

// The name at `index` of a list of symbols, or "#index" when it is outside.
std::string slotName(const std::vector<int32_t>& names, int32_t index) {
    if (index >= 0 && size_t(index) < names.size()) return symbolText(names[size_t(index)]);
    return "#" + std::to_string(index);
}

// Slot and literal operands are byte offsets into tables of fixed-size records: with records of 8
// bytes operand 16 is index 2. A size of zero or less counts as 8, as in the interpreter.
int32_t slotIndexOf(const ScriptRecord& script, int32_t operand) {
    const int32_t size = script.literalRecordSize > 0 ? script.literalRecordSize : 8;
    return operand / size;
}

// decodeInstruction fills in operand bytes without a sign, so a one-byte 0xFF arrives as 255 and
// becomes -1 here; a four-byte operand already has its sign.
int32_t signExtended(int32_t operand, int width) {
    switch (width) {
        case 1:
            return int8_t(operand);
        case 2:
            return int16_t(operand);
        default:
            return operand;
    }
}

// Masked to 32 bits, so a negative jump target prints as eight digits (-2 as fffffffe); sixteen
// would not fit in the buffer.
std::string hexOffset(int64_t offset) {
    char text[16];
    std::snprintf(text, sizeof text, "%04llx", static_cast<long long>(offset & 0xFFFFFFFF));
    return text;
}

void resolve(const ScriptRecord& script, const HandlerRecord& handler, DisassembledInstruction& out) {
    const int32_t operand = out.operand;
    switch (out.info->operand) {
        case OperandKind::None:
        case OperandKind::Count:
            break;
        case OperandKind::PropertyGroup:
            out.resolved = std::string(propertyGroupName(operand));
            break;
        case OperandKind::Integer:
            out.operand = signExtended(operand, out.operandWidth);
            break;
        case OperandKind::Integer16:
            out.operand = int16_t(operand);
            break;
        case OperandKind::Integer32:
            break;
        case OperandKind::Float32: {
            float value;
            // The operand holds the float's bit pattern, so it is copied and not converted:
            // 0x3F800000 is 1.0.
            const uint32_t bits = uint32_t(operand);
            std::memcpy(&value, &bits, sizeof value);
            out.resolved = literalText(LingoValue::fromFloat(value));
            break;
        }
        case OperandKind::Literal: {
            const int32_t index = slotIndexOf(script, operand);
            out.resolved = index >= 0 && index < script.literalCount()
                               ? literalText(script.literals[size_t(index)])
                               : "literal #" + std::to_string(index) + " (none)";
            break;
        }
        case OperandKind::Name:
            out.resolved = symbolText(scriptName(script, operand));
            break;
        case OperandKind::Argument:
            out.resolved = slotName(handler.args, slotIndexOf(script, operand));
            break;
        case OperandKind::Local:
            out.resolved = slotName(handler.locals, slotIndexOf(script, operand));
            break;
        case OperandKind::Jump:
        case OperandKind::JumpBack: {
            // Jumps count from the start of the jump instruction, not its end: at 0010 an operand
            // of 6 goes to 0016, or back to 000a. The 64-bit sum cannot overflow; a target that is
            // no valid int32_t offset leaves jumpTarget at -1.
            const int64_t target =
                int64_t(out.offset) + (out.info->operand == OperandKind::Jump ? operand : -int64_t(operand));
            out.jumpTarget = target >= 0 && target <= INT32_MAX ? int32_t(target) : -1;
            out.resolved = "-> " + hexOffset(target);
            break;
        }
        case OperandKind::Handler:
            out.resolved = operand >= 0 && operand < script.handlerCount()
                               ? symbolText(script.handlers[size_t(operand)].name)
                               : "handler #" + std::to_string(operand) + " (none)";
            break;
        case OperandKind::VariableType:
            out.resolved = variableTypeName(operand);
            break;
        case OperandKind::PutMode: {
            // The mode is in the high bits, the variable type in the low four: 0x15 reads "into
            // local". Modes outside 1 to 3 read "before" because the interpreter's put runs them
            // so.
            const int32_t mode = operand >> 4;
            out.resolved = std::string(mode >= 1 && mode <= 3 ? putModeNames[size_t(mode)] : "before") + " " +
                           variableTypeName(operand & 0xF);
            break;
        }
    }
}

// The entry for codes no opcode has: named by their code, the operand taken as a plain number.
const OpcodeInfo& unknownOpcode(uint8_t code) {
    // Built once, on first use. The entries point into names, which is static so that it outlives
    // the call. Codes from 0x40 up are encoded with an operand, those below without.
    static std::array<OpcodeInfo, 0x80> entries = [] {
        std::array<OpcodeInfo, 0x80> table{};
        static std::array<std::array<char, 8>, 0x80> names{};
        for (size_t number = 0; number < table.size(); ++number) {
            std::snprintf(names[number].data(), names[number].size(), "op?%02x", unsigned(number));
            table[number] = {uint8_t(number), names[number].data(),
                             number >= 0x40 ? OperandKind::Integer : OperandKind::None, "?",
                             "no such opcode"};
        }
        return table;
    }();
    return entries[code & 0x7F];
}

}  // namespace

DisassembledHandler disassembleHandler(const ScriptRecord& script, const HandlerRecord& handler) {
    DisassembledHandler result;
    const int32_t length = handler.bytecodeLength();
    int32_t offset = 0;
    while (offset < length) {
        const DecodedInstruction decoded = decodeInstruction(handler.bytecode, offset);
        // The last instruction is cut off by the end of the code; its bytes become trailingBytes.
        if (decoded.size == 0) break;
        DisassembledInstruction& out = result.instructions.emplace_back();
        out.offset = offset;
        out.opcode = decoded.opcode;
        out.operand = decoded.operand;
        out.operandWidth = decoded.operandWidth;
        out.size = decoded.size;
        const OpcodeInfo& info = opcodeInfo(decoded.opcode);
        // Must be set before resolve, which switches on the entry's operand kind.
        out.info = info.name.empty() ? &unknownOpcode(decoded.opcode) : &info;
        resolve(script, handler, out);
        offset += decoded.size;
    }
    result.trailingBytes = length - offset;
    return result;
}

std::string formatInstruction(const DisassembledInstruction& instruction) {
    std::string line = hexOffset(instruction.offset) + "  " + std::string(instruction.info->name);
    if (instruction.info->operand != OperandKind::None) line += " " + std::to_string(instruction.operand);
    if (!instruction.resolved.empty()) line += "  " + instruction.resolved;
    return line;
}

// The index is not checked and must be valid. Events bound under another name follow the handler's
// own: a handler start bound to exitFrame reads "start (event exitFrame)". A binding to its own
// name adds nothing.
std::string handlerTitle(const ScriptRecord& script, size_t handlerIndex) {
    const HandlerRecord& handler = script.handlers[handlerIndex];
    std::string title = handler.name == unknownNameSymbol() ? std::string() : symbolText(handler.name);
    for (const ScriptRecord::EventBinding& binding : script.eventHandlers) {
        if (size_t(binding.handlerIndex) != handlerIndex || binding.event == handler.name) continue;
        title += title.empty() ? "" : " ";
        title += "(event " + symbolText(binding.event) + ")";
    }
    return title.empty() ? "(no name)" : title;
}

}  // namespace tovrank
