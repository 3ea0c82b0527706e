// The built-ins that convert values and tell their kinds: string(), integer(), float(), value(),
// symbol(), the type tests and ilk().
#include <string>

#include "lingo/Builtins.h"
#include "lingo/BuiltinsInternal.h"
#include "lingo/KnownSymbol.h"
#include "lingo/Literal.h"
#include "lingo/Symbols.h"
#include "lingo/ValueOps.h"

namespace tovrank {

namespace {

// Reads a literal from the start of the text (value() and integer() of a string).
LingoValue literalOf(std::string_view text) {
    // The position where parsing stopped is dropped, so callers are not told of text that follows
    // the literal.
    size_t cursor = 0;
    return parseLiteral(text, cursor);
}

void builtinString(LingoValue& result, std::span<const LingoValue> args) {
    result = valueToText(argumentAt(args, 0));
}

void builtinInteger(LingoValue& result, std::span<const LingoValue> args) {
    const LingoValue& value = argumentAt(args, 0);
    // Only strings are parsed; any other kind, void included, takes the plain conversion of
    // toInteger.
    if (value.kind() != ValueKind::String) {
        result = LingoValue::integer(toInteger(value));
        return;
    }
    LingoValue literal = literalOf(value.stringBytes());
    // A float literal in the text is rounded to an integer. Literals of other kinds, such as a
    // symbol, give void instead of 0.
    if (literal.kind() == ValueKind::Float) {
        result = LingoValue::integer(roundedInteger(literal.rawFloat()));
    } else if (literal.kind() == ValueKind::Integer) {
        result = std::move(literal);
    } else {
        result = LingoValue();
    }
}

void builtinFloat(LingoValue& result, std::span<const LingoValue> args) {
    result = LingoValue::fromFloat(toFloat(argumentAt(args, 0)));
}

void builtinValue(LingoValue& result, std::span<const LingoValue> args) {
    const LingoValue& value = argumentAt(args, 0);
    // Anything but a string comes back as it is, so value() can be applied to a result that has
    // already been converted.
    result = value.kind() == ValueKind::String ? literalOf(value.stringBytes()) : value;
}

void builtinSymbol(LingoValue& result, std::span<const LingoValue> args) {
    const LingoValue& value = argumentAt(args, 0);
    // A symbol skips the detour through text; other values are interned by their text, so equal
    // texts give the same symbol.
    result = value.kind() == ValueKind::Symbol ? value : LingoValue::symbol(intern(plainText(value)));
}

// ---- type tests ----

template <bool (*Test)(ValueKind)>
void typeTest(LingoValue& result, std::span<const LingoValue> args) {
    // The kind test is fixed at compile time, which gives each table row its own function without
    // captured state.
    result = LingoValue::integer(Test(argumentAt(args, 0).kind()));
}

bool isVoidKind(ValueKind kind) {
    return kind == ValueKind::Void;
}
bool isSymbolKind(ValueKind kind) {
    return kind == ValueKind::Symbol;
}
bool isStringKind(ValueKind kind) {
    return kind == ValueKind::String;
}
bool isIntegerKind(ValueKind kind) {
    return kind == ValueKind::Integer;
}
bool isFloatKind(ValueKind kind) {
    return kind == ValueKind::Float;
}
bool isObjectKind(ValueKind kind) {
    // A range test on the enum's numbers: by the order of kIlkNames it takes in lists, points,
    // rects, instances, scripts and members as well as XObjects, but not castLib or picture.
    // Reordering ValueKind changes the answer of objectp().
    return (kind >= ValueKind::List && kind <= ValueKind::XObject) || kind == ValueKind::Window;
}

KnownSymbol listSymbol("list");

void builtinIlk(LingoValue& result, std::span<const LingoValue> args) {
    const LingoValue& value = argumentAt(args, 0);
    const int32_t typeSymbol = intern(ilkName(value.kind()));
    // The size decides the kind of result: a symbol for ilk(x), 1 or 0 for ilk(x, #kind). It also
    // guards the direct read of args[1].
    if (args.size() < 2) {
        result = LingoValue::symbol(typeSymbol);
        return;
    }
    const int32_t wanted = toInteger(args[1]);
    // An exact match of the kind's name or the general #list is enough, so ilk([#a: 1], #list)
    // gives 1 although ilk([#a: 1]) gives #propList.
    result = LingoValue::integer(wanted == typeSymbol ||
                                 (wanted == listSymbol() && isLingoListKind(value.kind())));
}

// ilk() names, indexed by kind number; an XObject reads as an instance, a varRef as void.
constexpr std::string_view kIlkNames[] = {
    "void",     "integer", "float",  "string",   "symbol", "list",    "propList", "point",   "rect",
    "instance", "script",  "member", "instance", "void",   "castLib", "window",   "picture",
};

// In registration order.
constexpr NamedBuiltin kConversionBuiltins[] = {
    {"string", builtinString},
    {"voidp", typeTest<isVoidKind>},
    {"objectp", typeTest<isObjectKind>},
    {"symbolp", typeTest<isSymbolKind>},
    {"stringp", typeTest<isStringKind>},
    {"integerp", typeTest<isIntegerKind>},
    {"floatp", typeTest<isFloatKind>},
    {"listp", typeTest<isLingoListKind>},
    {"integer", builtinInteger},
    {"float", builtinFloat},
    {"value", builtinValue},
    {"ilk", builtinIlk},
    {"symbol", builtinSymbol},
};

}  // namespace

std::string_view ilkName(ValueKind kind) {
    const size_t number = size_t(kind);
    // The bounds test covers kinds numbered beyond the table; within it, the order of names must
    // match ValueKind.
    return number < std::size(kIlkNames) ? kIlkNames[number] : "void";
}

void registerConversionBuiltins() {
    registerBuiltinTable(kConversionBuiltins);
}

}  // namespace tovrank
