// Conversions, text forms, comparison, equality and arithmetic of Lingo values. None of them fails:
// a value of the wrong kind converts to 0, void or its text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lingo/Value.h"

namespace tovrank {

struct ParsedNumber {
    bool ok = false;
    double value = 0;
    bool isInteger = false;
};
ParsedNumber parseNumber(std::string_view text);
int32_t toInteger(const LingoValue& value);
// Nearest integer, halves away from zero, saturated to the 32-bit range (NaN gives 0).
int32_t roundedInteger(double value);
double toFloat(const LingoValue& value);
bool isTrue(const LingoValue& value);
// Appends the plain (literal = false) or literal text form.
void formatValue(const LingoValue& value, std::string& out, bool literal);
std::string plainText(const LingoValue& value);
std::string literalText(const LingoValue& value);
// The plain form as a string value (a string value is returned shared).
LingoValue valueToText(const LingoValue& value);
int compareValues(const LingoValue& a, const LingoValue& b);
bool valuesEqual(const LingoValue& a, const LingoValue& b);
enum class ArithmeticOp { Add = 0, Subtract = 1, Multiply = 2, Divide = 3, Modulo = 4 };
// Two integers: 32-bit two's complement; division truncates, the remainder takes the dividend's sign,
// a zero divisor gives 0 and the most negative integer divided by -1 stays itself.
inline int32_t integerArithmetic(ArithmeticOp op, int32_t a, int32_t b) {
    const uint32_t ua = uint32_t(a);
    const uint32_t ub = uint32_t(b);
    switch (op) {
        case ArithmeticOp::Add:
            return int32_t(ua + ub);
        case ArithmeticOp::Subtract:
            return int32_t(ua - ub);
        case ArithmeticOp::Multiply:
            return int32_t(ua * ub);
        case ArithmeticOp::Divide:
            if (b == 0) return 0;
            if (b == -1) return int32_t(0u - ua);
            return a / b;
        case ArithmeticOp::Modulo:
            if (b == 0 || b == -1) return 0;
            return a % b;
    }
    return 0;
}
LingoValue arithmetic(ArithmeticOp op, const LingoValue& a, const LingoValue& b);
LingoValue concatText(const LingoValue& a, const LingoValue& b, bool withSpace);
LingoValue deepCopy(const LingoValue& value);

}  // namespace tovrank
