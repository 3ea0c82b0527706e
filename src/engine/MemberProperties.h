// Properties of cast members by name (size, text, type, registration point, text style ...), the
// numbered member groups 9, 10, 11 and 13 that name them by number, and the field-text shortcuts.
#pragma once

#include <cstdint>
#include <string_view>

#include "lingo/Value.h"

namespace tovrank {

// The name of a member property number of the member groups; "?" for an unknown number.
std::string_view memberPropertyName(int32_t property);

// Reads a property (letter case ignored) of the member a reference names. A member that does not
// exist reads -1 as its number, "" as its name and text, and 0 for everything else.
LingoValue getMemberProperty(const LingoValue& reference, std::string_view name);
// Writes a property; nothing happens unless the reference names an existing member.
void setMemberProperty(const LingoValue& reference, std::string_view name, const LingoValue& value);

// Groups 9, 10, 11 and 13: the operands are (member, castLib) or the member alone.
LingoValue getMemberGroupProperty(int32_t property, const LingoValue* operands, int count);
void setMemberGroupProperty(int32_t property, const LingoValue* operands, int count, LingoValue value);

// `field x of castLib c`: the text of the member, and writing it (the caller keeps its value).
LingoValue getFieldText(const LingoValue& member, const LingoValue& castLib);
void setFieldText(const LingoValue& member, const LingoValue& castLib, const LingoValue& text);

}  // namespace tovrank
