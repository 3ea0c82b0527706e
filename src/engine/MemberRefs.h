// How Lingo values name cast members and cast libraries: member references (castLib << 16 |
// member), member numbers that carry their library in the high 16 bits, member names and cast
// library names.
#pragma once

#include <cstdint>

#include "lingo/Value.h"

namespace tovrank {

struct CastLib;
struct CastMember;

// 0 for void; the 1-based number of the current movie's library of that name for a string (-1
// when there is none); the number of a cast library value; otherwise the value as an integer.
int32_t castLibNumberOf(const LingoValue& castLib);

// The member reference a (member, castLib) pair names. A name that is not found, or a negative
// library, gives the reference (0, 0).
LingoValue memberRefOf(const LingoValue& member, const LingoValue& castLib);

// The member a reference names in the current movie, or nothing. `castLibOut` receives its library.
CastMember* memberOfRef(const LingoValue& reference, CastLib** castLibOut = nullptr);
// The slot a reference names, also when the slot is empty (type 0): a member exists for its
// properties as long as its number lies within its library's slots. Nothing otherwise.
CastMember* memberSlotOfRef(const LingoValue& reference, CastLib** castLibOut = nullptr);

// Library and member number of a reference; a payload of at most 0xFFFF belongs to library 1.
inline int32_t castLibOfRef(const LingoValue& reference) {
    const int32_t library = int32_t(uint32_t(reference.rawInteger()) >> 16);
    return library == 0 ? 1 : library;
}
inline int32_t memberNumberOfRef(const LingoValue& reference) {
    return reference.rawInteger() & 0xFFFF;
}

}  // namespace tovrank
