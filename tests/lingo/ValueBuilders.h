// Short builders for Lingo values in tests: integer(3), text("a"), sym("b"), list({...}) ...
#pragma once

#include <initializer_list>
#include <string_view>

#include "lingo/Symbols.h"
#include "lingo/Value.h"
#include "lingo/ValueOps.h"

namespace tovrank::lingotest {

inline LingoValue integer(int32_t n) {
    return LingoValue::integer(n);
}
inline LingoValue real(double x) {
    return LingoValue::fromFloat(x);
}
inline LingoValue text(std::string_view bytes) {
    return LingoValue::string(bytes);
}
inline LingoValue sym(std::string_view name) {
    return LingoValue::symbol(intern(name));
}

inline LingoValue listOf(ValueKind kind, std::initializer_list<LingoValue> items) {
    LingoValue list = LingoValue::newList(kind, items.size());
    for (const LingoValue& item : items)
        list.append(item);
    return list;
}
inline LingoValue list(std::initializer_list<LingoValue> items = {}) {
    return listOf(ValueKind::List, items);
}
// Keys and values alternating.
inline LingoValue propList(std::initializer_list<LingoValue> items = {}) {
    return listOf(ValueKind::PropList, items);
}

// The literal text form, the easiest way to compare whole structures.
inline std::string literal(const LingoValue& value) {
    return literalText(value);
}

}  // namespace tovrank::lingotest
