// The DLL-call module (DLLGLUE), through which the game reaches its own system library: CD audio,
// printing, saved games, key codes and window refresh.
#include <array>
#include <cstdlib>

#include "base/Files.h"
#include "base/Session.h"
#include "base/Text.h"
#include "extensions/ExtensionHooks.h"
#include "extensions/GameFiles.h"
#include "extensions/ProfileFile.h"
#include "extensions/VirtualKeyScan.h"
#include "extensions/XObjects.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/Diagnostics.h"
#include "lingo/Runtime.h"
#include "lingo/ValueOps.h"
#include "moviefiles/Bitmap.h"
#include "moviefiles/Movie.h"

namespace tovrank {

namespace {

constexpr size_t maxFunctionName = 63;
constexpr const char* printDocumentName = "Tralum og Fribbe";
constexpr const char* savedGamesFile = "TRALUM.INI";
constexpr const char* savedGamesSection = "Saved games";

// Asks for the track count first and answers 0 when there is none, so the playback hook is not
// called then. A 1 means the request was passed on, not that sound was heard.
LingoValue cdPlayTrack(std::span<const LingoValue> arguments) {
    ExtensionHooks& hooks = extensionHooks();
    if (hooks.cdTrackCount() == 0) return LingoValue::integer(0);
    hooks.playCdTrack(toInteger(argumentAt(arguments, 0)));
    return LingoValue::integer(1);
}

LingoValue cdPlaying(std::span<const LingoValue>) {
    return LingoValue::integer(extensionHooks().isCdPlaying() ? 1 : 0);
}

LingoValue cdStop(std::span<const LingoValue>) {
    extensionHooks().stopCdTrack();
    return LingoValue::integer(1);
}

// "Pic" and the digits that end the text.
std::string pictureMemberName(std::string_view text) {
    // Walks back from the end over ASCII digits, so only the final run counts: "A1B07" stops at
    // index 3 and gives "Pic07", leading zero kept. Text without a final digit gives plain "Pic".
    size_t digits = text.size();
    while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9')
        --digits;
    return "Pic" + std::string(text.substr(digits));
}

LingoValue printMetaFile(std::span<const LingoValue> arguments) {
    const std::string memberName = pictureMemberName(plainText(argumentAt(arguments, 0)));
    const Movie* movie = engineHooks().currentMovie();
    const int32_t ref = movie ? findMemberByName(*movie, memberName, 0) : 0;
    // A member reference packs the cast library into the upper 16 bits and the member number into
    // the lower 16: 0x00020005 is member 5 of library 2. Zero stands for no movie or no match.
    const int32_t castLibNumber = ref >> 16;
    const int32_t memberNumber = ref & 0xFFFF;
    // The member decodes its bitmap into its own cache, so the lookup needs the movie writable.
    CastLib* castLib = nullptr;
    CastMember* member =
        ref ? findMember(const_cast<Movie&>(*movie), castLibNumber, memberNumber, &castLib) : nullptr;
    // With a zero reference both pointers stay null, so this one test covers a missing movie, an
    // unknown name and a member that is not a bitmap.
    if (!member || !castLib || member->type != MemberType::bitmap) {
        lingoLog("PrintMetaFile: geen %s", memberName.c_str());
        return LingoValue::integer(0);
    }
    const DecodedBitmap* bitmap = decodeBitmap(*castLib, *member);
    // A null or square bitmap counts as portrait. A null result does not stop the job: the hook is
    // still called with the member's numbers, and the script still gets 1.
    const bool landscape = bitmap && bitmap->height < bitmap->width;
    extensionHooks().printBitmapMember(castLibNumber, memberNumber, printDocumentName, landscape);
    return LingoValue::integer(1);
}

// In a headless run the slot comes from TOVRANK_SLOT; a save marks the slot as used.
int32_t headlessSaveSlot(bool loading) {
    // Without the variable the answer is 0 and nothing is written.
    const char* slotText = std::getenv("TOVRANK_SLOT");
    if (!slotText) return 0;
    const int32_t slot = leadingInt(slotText);
    // Saving with slot 3 writes the key GAME3 with the value Test. Loading, or a slot below 1,
    // leaves the file alone. The slot is returned even when no writable path was found.
    if (slot >= 1 && !loading) {
        if (const std::optional<std::string> path = gameFileForWriting(savedGamesFile))
            writeProfileString(*path, *path, savedGamesSection, formatText("GAME%d", slot), "Test");
    }
    return slot;
}

LingoValue loadSaveGame(std::span<const LingoValue> arguments) {
    // Only the second argument is read: non-zero loads, zero saves. Headless runs return before
    // the dialog hook, so they never wait for a user.
    const bool loading = toInteger(argumentAt(arguments, 1)) != 0;
    if (session().headlessMode) return LingoValue::integer(headlessSaveSlot(loading));
    return LingoValue::integer(extensionHooks().showSaveLoadDialog(loading));
}

// Headless runs answer from the fixed table, so that they do not depend on the machine's keyboard.
LingoValue vkKeyScan(std::span<const LingoValue> arguments) {
    const int32_t character = toInteger(argumentAt(arguments, 0));
    return LingoValue::integer(session().headlessMode ? virtualKeyScan(character)
                                                      : layoutVirtualKeyScan(character));
}

// Serves both InvalidateRect and UpdateWindow. The arguments are ignored, so the whole stage is
// marked whatever rectangle the script passes.
LingoValue refreshWindow(std::span<const LingoValue>) {
    extensionHooks().markStageDirty();
    return LingoValue::integer(1);
}

// Ties a function name, as the script gave it on creation, to its handler. The handler receives
// the arguments of mCall unchanged.
struct LibraryFunction {
    const char* name;
    LingoValue (*perform)(std::span<const LingoValue> arguments);
};

constexpr std::array libraryFunctions{
    LibraryFunction{"CDPlayTrack", cdPlayTrack},      LibraryFunction{"PrintMetaFile", printMetaFile},
    LibraryFunction{"CDPlaying", cdPlaying},          LibraryFunction{"CDStop", cdStop},
    LibraryFunction{"LoadSaveGame", loadSaveGame},    LibraryFunction{"VkKeyScan", vkKeyScan},
    LibraryFunction{"InvalidateRect", refreshWindow}, LibraryFunction{"UpdateWindow", refreshWindow},
};

// (library, function, ...): only the function name is kept.
LingoValue dllNew(XObjectInstance&, std::span<const LingoValue> arguments) {
    LingoValue object = newXObject(XObjectKind::DllGlue, false);
    // The name is stored here once and dllCall looks it up at every call, so an unknown name only
    // shows when it is first called.
    object.xobjectInstance()->functionName =
        boundedCopy(plainText(argumentAt(arguments, 1)), maxFunctionName);
    return object;
}

LingoValue dllWindowHandle(XObjectInstance&, std::span<const LingoValue>) {
    return LingoValue::integer(1);
}

// Unknown functions answer 1 so that the game carries on.
LingoValue dllCall(XObjectInstance& self, std::span<const LingoValue> arguments) {
    for (const LibraryFunction& function : libraryFunctions)
        if (equalsIgnoreCase(function.name, self.functionName)) return function.perform(arguments);
    // The escape is a single byte and ends there because "m" is no hex digit; a letter from a to f
    // right after it would be read as part of it.
    lingoLog("MMSYS.%s niet ge\xEFmplementeerd", self.functionName.c_str());
    return LingoValue::integer(1);
}

constexpr std::array dllMethodList{
    XObjectMethodEntry{"mnew", dllNew},
    XObjectMethodEntry{"mWindowHandle", dllWindowHandle},
    XObjectMethodEntry{"mCall", dllCall, true},
};

}  // namespace

// The table points into the constant array above, which lives as long as the program, so callers
// may keep it.
XObjectMethodTable dllGlueMethods() {
    return {dllMethodList.data(), dllMethodList.size()};
}

}  // namespace tovrank
