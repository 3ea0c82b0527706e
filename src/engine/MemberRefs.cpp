/*
 * Turns what Lingo uses to name a member into a packed reference, and a reference into the member
 * itself. memberRefOf does the first step with the help of castLibNumberOf; memberOfRef and
 * memberSlotOfRef do the second. A reference holds numbers only and is looked up in the movie of
 * the current context, so it can name another member once that context changes.
 */
#include "engine/MemberRefs.h"

#include <string>

#include "base/Text.h"
#include "engine/EngineState.h"
#include "lingo/Diagnostics.h"
#include "lingo/ValueOps.h"
#include "moviefiles/Movie.h"

namespace tovrank {

// 0 and -1 must stay distinct: 0 leaves the library open, while memberRefOf treats a negative
// number as a failed lookup.
int32_t castLibNumberOf(const LingoValue& castLib) {
    switch (castLib.kind()) {
        case ValueKind::Void:
            return 0;
        case ValueKind::String: {
            const Movie* movie = currentContext().movie;
            if (!movie) return -1;
            // When two libraries share a name, the first one wins.
            for (int32_t i = 0; i < movie->castLibCount(); ++i)
                if (equalsIgnoreCase(movie->castLibs[size_t(i)]->name, castLib.stringBytes())) return i + 1;
            return -1;
        }
        case ValueKind::CastLib:
            return castLib.rawInteger();
        default:
            return toInteger(castLib);
    }
}

LingoValue memberRefOf(const LingoValue& member, const LingoValue& castLib) {
    // A finished reference already carries its library, so `castLib` is ignored.
    if (member.kind() == ValueKind::Member) return member;
    const int32_t library = castLibNumberOf(castLib);
    if (library < 0) return LingoValue::memberRef(0, 0);
    if (member.kind() == ValueKind::String) {
        const Movie* movie = currentContext().movie;
        const int32_t key = movie ? findMemberByName(*movie, member.stringBytes(), library) : 0;
        if (key == 0) {
            lingoLog("member niet gevonden: \"%s\"", std::string(member.stringBytes()).c_str());
            return LingoValue::memberRef(0, 0);
        }
        return LingoValue::memberRef(key >> 16, key & 0xFFFF);
    }
    const int32_t number = toInteger(member);
    // Number 65541 is (1 << 16) + 5 and means member 5 of library 2. A library given explicitly
    // overrides this one.
    const int32_t numberLibrary = (number >> 16) + 1;
    return LingoValue::memberRef(library != 0 ? library : numberLibrary, number & 0xFFFF);
}

CastMember* memberOfRef(const LingoValue& reference, CastLib** castLibOut) {
    Movie* movie = currentContext().movie;
    if (!movie || reference.kind() != ValueKind::Member) return nullptr;
    return findMember(*movie, castLibOfRef(reference), memberNumberOfRef(reference), castLibOut);
}

CastMember* memberSlotOfRef(const LingoValue& reference, CastLib** castLibOut) {
    if (castLibOut) *castLibOut = nullptr;
    Movie* movie = currentContext().movie;
    if (!movie || reference.kind() != ValueKind::Member) return nullptr;
    const int32_t library = castLibOfRef(reference);
    // castLibOfRef gives at least 1, so only the upper bound needs a check before indexing with
    // library - 1.
    if (library > movie->castLibCount()) return nullptr;
    CastLib* castLib = movie->castLibs[size_t(library - 1)].get();
    if (!castLib) return nullptr;
    // Slots count from the library's first member: with firstMember 10, member 12 is slot 2, and
    // member 9 gives -1 and is refused.
    const int64_t slot = int64_t(memberNumberOfRef(reference)) - castLib->firstMember;
    if (slot < 0 || slot >= castLib->memberCount()) return nullptr;
    if (castLibOut) *castLibOut = castLib;
    return &castLib->members[size_t(slot)];
}

}  // namespace tovrank
