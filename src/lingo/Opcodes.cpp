/*
 * Builds the opcode table at compile time from TOVRANK_LINGO_OPCODES and answers lookups by code
 * and operand kind. A static_assert stops the build if a row's operand disagrees with its code
 * range.
 */
#include "lingo/Opcodes.h"

#include <array>

namespace tovrank {

namespace {

constexpr std::array<OpcodeInfo, 0x80> makeOpcodeInfo() {
    std::array<OpcodeInfo, 0x80> table{};
    // Numbers every entry first, so codes without an opcode still carry their own code beside an
    // empty name.
    for (size_t code = 0; code < table.size(); ++code)
        table[code].code = uint8_t(code);
#define TOVRANK_OPCODE_INFO(code, name, operand, effect, meaning) \
    table[code] = {code, "op" #name, OperandKind::operand, effect, meaning};
    TOVRANK_LINGO_OPCODES(TOVRANK_OPCODE_INFO)
#undef TOVRANK_OPCODE_INFO
    return table;
}

constexpr std::array<OpcodeInfo, 0x80> opcodeInfoTable = makeOpcodeInfo();

// Codes below 0x40 take no operand and codes from 0x40 take one: the table must agree.
constexpr bool operandsMatchCodes() {
    for (const OpcodeInfo& info : opcodeInfoTable) {
        if (info.name.empty()) continue;
        if ((info.code >= 0x40) != (info.operand != OperandKind::None)) return false;
    }
    return true;
}
static_assert(operandsMatchCodes(), "opcodes from 0x40 have an operand, those below have none");

// Indexed by the enumerator's value, so the order must follow OperandKind.
constexpr std::array<std::string_view, 16> operandKindNames = {
    "",         "int",     "count",   "literal", "name",  "arg",   "local", "jump",
    "jumpback", "handler", "vartype", "put",     "group", "int16", "int32", "float",
};

}  // namespace

const OpcodeInfo& opcodeInfo(uint8_t code) {
    // The mask only bounds the index. Wide forms must be folded beforehand: 0x84 is PushLiteral,
    // 0x44, but masking gives 0x04, Mul.
    return opcodeInfoTable[code & 0x7F];
}

std::string_view operandKindName(OperandKind kind) {
    const size_t index = size_t(kind);
    return index < operandKindNames.size() ? operandKindNames[index] : std::string_view();
}

}  // namespace tovrank
