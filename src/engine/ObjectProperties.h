// `the name of object` for values: members named by numbers, names and references; the corners of
// lists, points and rects; the pairs of property lists; the properties of child objects; windows.
#pragma once

#include <cstdint>

#include "lingo/Value.h"

namespace tovrank {

// The property `name` (a symbol) of the object; void for kinds without properties.
LingoValue getObjectProperty(const LingoValue& object, int32_t name);
// Takes the value over; writes to kinds without properties are ignored.
void setObjectProperty(const LingoValue& object, int32_t name, LingoValue value);

}  // namespace tovrank
