// The bytecode's opcodes: the one reference table. The Opcode enum, the interpreter's dispatch, the
// names in messages and the disassembler all follow from TOVRANK_LINGO_OPCODES.
//
// Encoding: a byte below 0x40 is an opcode without operand. From 0x40 the opcode carries a big-endian
// operand whose width the byte's top bits give: 0x40–0x7F one byte, 0x80–0xBF two bytes (opcode
// byte − 0x40), 0xC0–0xFF four bytes (opcode byte − 0x80). The table lists the folded code
// (0x40–0x7F).
//
// Layout rules. Literal, argument and local operands are the entry's index times the literal record
// size: 6 in the older file layout, 8 in the newer. A field (variable type 6) takes the member and, in
// the newer layout only, the castLib on the stack. Member, sprite and cast property groups (9, 10, 11,
// 13) take one operand in the older layout and two (member, castLib) in the newer; the number of
// castMembers (group 8, property 2) takes none in the older layout and the castLib in the newer.
//
// Stack effects read "before -- after", top of stack last; "args" is an argument list made by
// opArgList/opArgListNoResult, "chunk" the eight chunk numbers (first char … last line).
#pragma once

#include <cstdint>
#include <string_view>

namespace tovrank {

// What an opcode's operand means.
enum class OperandKind : uint8_t {
    None,
    Integer,        // the value itself, sign-extended from its width
    Count,          // a number of values (argument lists, peek, pop)
    Literal,        // literal slot: index × record size
    Name,           // index into the context's name table
    Argument,       // argument slot: index × record size
    Local,          // local slot: index × record size
    Jump,           // forward distance from the start of the instruction
    JumpBack,       // backward distance from the start of the instruction
    Handler,        // index of a handler in the same script
    VariableType,   // 1 global, 2 global, 3 property, 4 argument, 5 local, 6 field
    PutMode,        // variable type in the low four bits; 1 into, 2 after, 3 before above them
    PropertyGroup,  // the property group of a `the` expression; the property number is on the stack
    Integer16,      // a 16-bit signed value
    Integer32,      // a 32-bit signed value
    Float32,        // a 32-bit IEEE float's bits
};

//  code  name                 operand        stack effect                  meaning
#define TOVRANK_LINGO_OPCODES(X)                                                                             \
    X(0x01, Return, None, "--", "ends the handler")                                                          \
    X(0x02, ReturnFactory, None, "--", "ends a method of an old-style factory")                              \
    X(0x03, PushZero, None, "-- 0", "pushes the integer 0")                                                  \
    X(0x04, Mul, None, "a b -- a*b", "multiplies (element by element for lists)")                            \
    X(0x05, Add, None, "a b -- a+b", "adds (element by element for lists)")                                  \
    X(0x06, Sub, None, "a b -- a-b", "subtracts")                                                            \
    X(0x07, Div, None, "a b -- a/b", "divides; integers divide to an integer")                               \
    X(0x08, Mod, None, "a b -- a mod b", "remainder of integer division")                                    \
    X(0x09, Negate, None, "a -- -a", "negates")                                                              \
    X(0x0A, Concat, None, "a b -- a&b", "joins two texts")                                                   \
    X(0x0B, ConcatSpace, None, "a b -- a&&b", "joins two texts with a space")                                \
    X(0x0C, Less, None, "a b -- a<b", "compares")                                                            \
    X(0x0D, LessEqual, None, "a b -- a<=b", "compares")                                                      \
    X(0x0E, NotEqual, None, "a b -- a<>b", "compares")                                                       \
    X(0x0F, Equal, None, "a b -- a=b", "compares")                                                           \
    X(0x10, Greater, None, "a b -- a>b", "compares")                                                         \
    X(0x11, GreaterEqual, None, "a b -- a>=b", "compares")                                                   \
    X(0x12, And, None, "a b -- a and b", "logical and")                                                      \
    X(0x13, Or, None, "a b -- a or b", "logical or")                                                         \
    X(0x14, Not, None, "a -- not a", "logical not")                                                          \
    X(0x15, Contains, None, "a b -- a contains b", "text search, ignoring case")                             \
    X(0x16, StartsWith, None, "a b -- a starts b", "text prefix, ignoring case")                             \
    X(0x17, GetChunk, None, "chunk text -- part", "a chunk (char/word/item/line range) of a text")           \
    X(0x18, HiliteChunk, None, "chunk member castLib --", "hilites a chunk of a field (ignored)")            \
    X(0x19, SpriteIntersects, None, "a b -- truth", "whether two sprites' rectangles meet")                  \
    X(0x1A, SpriteWithin, None, "a b -- truth", "whether sprite a lies within sprite b")                     \
    X(0x1B, GetField, None, "member [castLib] -- text", "a field's text; castLib in the newer layout only")  \
    X(0x1C, TellBegin, None, "window --", "starts a tell: commands go to that window")                       \
    X(0x1D, TellEnd, None, "--", "ends the innermost tell")                                                  \
    X(0x1E, MakeList, None, "args -- list", "a linear list of the arguments")                                \
    X(0x1F, MakePropList, None, "args -- list", "a property list of alternating properties and values")      \
    X(0x21, Swap, None, "a b -- b a", "swaps the two top values")                                            \
    X(0x41, PushInt, Integer, "-- n", "pushes the operand as an integer")                                    \
    X(0x42, ArgListNoResult, Count, "n values -- args", "an argument list for a call without result")        \
    X(0x43, ArgList, Count, "n values -- args", "an argument list for a call with result")                   \
    X(0x44, PushLiteral, Literal, "-- literal", "pushes a literal of the script")                            \
    X(0x45, PushSymbol, Name, "-- #name", "pushes a symbol")                                                 \
    X(0x46, PushVarRef, Name, "-- name", "pushes a reference to a variable by name (a call target)")         \
    X(0x48, GetGlobalAlt, Name, "-- value", "a global's value")                                              \
    X(0x49, GetGlobal, Name, "-- value", "a global's value")                                                 \
    X(0x4A, GetProperty, Name, "-- value", "a property of the handler's object, else the global")            \
    X(0x4B, GetParam, Argument, "-- value", "an argument's value")                                           \
    X(0x4C, GetLocal, Local, "-- value", "a local's value")                                                  \
    X(0x4E, SetGlobalAlt, Name, "value --", "sets a global")                                                 \
    X(0x4F, SetGlobal, Name, "value --", "sets a global")                                                    \
    X(0x50, SetProperty, Name, "value --", "sets a property of the handler's object, else the global")       \
    X(0x51, SetParam, Argument, "value --", "sets an argument")                                              \
    X(0x52, SetLocal, Local, "value --", "sets a local")                                                     \
    X(0x53, Jump, Jump, "--", "jumps forward")                                                               \
    X(0x54, JumpBack, JumpBack, "--", "jumps back (a loop)")                                                 \
    X(0x55, JumpIfFalse, Jump, "a --", "jumps forward when a is false")                                      \
    X(0x56, CallLocal, Handler, "args -- [result]", "calls a handler of the same script")                    \
    X(0x57, CallExternal, Name, "args -- [result]", "calls by name; `return` and `pass` end the handler")    \
    X(0x58, CallVariable, VariableType, "args id [castLib] -- [result]",                                     \
      "calls a method of the object a variable holds, or by the variable's name")                            \
    X(0x59, Put, PutMode, "value id [castLib] --", "put into/after/before a variable or field")              \
    X(0x5A, PutChunk, PutMode, "value chunk id [castLib] --", "put into/after/before a chunk of a variable") \
    X(0x5B, DeleteChunk, VariableType, "chunk id [castLib] --", "deletes a chunk of a variable or field")    \
    X(0x5C, GetThe, PropertyGroup, "operands property -- value", "a `the` property of a group")              \
    X(0x5D, SetThe, PropertyGroup, "operands value property --", "sets a `the` property of a group")         \
    X(0x5F, GetMovieProperty, Name, "-- value", "a movie property by name")                                  \
    X(0x60, SetMovieProperty, Name, "value --", "sets a movie property by name")                             \
    X(0x61, GetObjectProperty, Name, "object -- value", "a property of an object by name")                   \
    X(0x62, SetObjectProperty, Name, "object value --", "sets a property of an object by name")              \
    X(0x63, CallTell, Name, "args -- [result]", "calls by name inside a tell")                               \
    X(0x64, Peek, Count, "-- value", "pushes a copy of the value n below the top")                           \
    X(0x65, Pop, Count, "n values --", "drops n values")                                                     \
    X(0x66, TheBuiltin, Name, "args -- value", "a `the` function by name (the key, the selection …)")        \
    X(0x67, CallObject, Name, "args -- [result]", "calls a handler by name on the first argument's object")  \
    X(0x6E, PushInt16, Integer16, "-- n", "pushes a 16-bit integer")                                         \
    X(0x6F, PushInt32, Integer32, "-- n", "pushes a 32-bit integer")                                         \
    X(0x71, PushFloat, Float32, "-- x", "pushes a 32-bit float")

enum Opcode : uint8_t {
#define TOVRANK_OPCODE_ENUM(code, name, operand, effect, meaning) op##name = (code),
    TOVRANK_LINGO_OPCODES(TOVRANK_OPCODE_ENUM)
#undef TOVRANK_OPCODE_ENUM
};

struct OpcodeInfo {
    uint8_t code = 0;
    std::string_view name;  // "opAdd"; empty for a code no opcode has
    OperandKind operand = OperandKind::None;
    std::string_view stackEffect;
    std::string_view meaning;
};

// The entry of a folded code (0x00–0x7F); an entry with an empty name for codes no opcode has.
const OpcodeInfo& opcodeInfo(uint8_t code);
// "int", "name", … : the operand kind's short name, as moviekit writes it.
std::string_view operandKindName(OperandKind kind);

}  // namespace tovrank
