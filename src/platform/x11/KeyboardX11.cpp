// The active keyboard layout of the X display through XKB: the key and level that type a character,
// given the virtual-key codes a Windows layout of the same language gives that key.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "platform/KeyPositions.h"
#include "platform/Keyboard.h"

namespace tovrank::platform {

namespace {

// One connection of our own, opened on first use and kept: the layout is asked only now and then.
Display* keyboardDisplay() {
    static Display* display = [] {
        int event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
        return XkbOpenDisplay(nullptr, &event, &error, &major, &minor, &reason);
    }();
    return display;
}

// Keysyms of Windows-1252 characters outside Latin-1 and of dead keys (which type their accent).
struct KeysymCharacter {
    KeySym keysym;
    uint32_t character;
};
constexpr std::array<KeysymCharacter, 24> namedKeysyms{{
    {0x20AC, 0x20AC},  // EuroSign
    {0x13BC, 0x0152},  // OE
    {0x13BD, 0x0153},  // oe
    {0x13BE, 0x0178},  // Ydiaeresis
    {0x01A9, 0x0160},  // Scaron
    {0x01B9, 0x0161},  // scaron
    {0x01AE, 0x017D},  // Zcaron
    {0x01BE, 0x017E},  // zcaron
    {0x08F6, 0x0192},  // function
    {0x0AAE, 0x2026},  // ellipsis
    {0x0AA9, 0x2014},  // emdash
    {0x0AAA, 0x2013},  // endash
    {0x0AD0, 0x2018},  // leftsinglequotemark
    {0x0AD1, 0x2019},  // rightsinglequotemark
    {0x0AD2, 0x201C},  // leftdoublequotemark
    {0x0AD3, 0x201D},  // rightdoublequotemark
    {0x0AFD, 0x201A},  // singlelowquotemark
    {0x0AFE, 0x201E},  // doublelowquotemark
    {0x0AC9, 0x2122},  // trademark
    {0xFE50, '`'},     // dead_grave
    {0xFE51, 0x00B4},  // dead_acute
    {0xFE52, '^'},     // dead_circumflex
    {0xFE53, '~'},     // dead_tilde
    {0xFE57, 0x00A8},  // dead_diaeresis
}};

uint32_t unicodeOfKeysym(KeySym keysym) {
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return uint32_t(keysym);
    if ((keysym & 0xFF000000) == 0x01000000) return uint32_t(keysym & 0x00FFFFFF);
    for (const KeysymCharacter& named : namedKeysyms)
        if (named.keysym == keysym) return named.character;
    return 0;
}

// The shift state that reaches a level of a key type: the entry with the fewest modifiers, never one
// that needs Caps Lock, Num Lock or the Windows key. -1 when no such entry reaches it.
int32_t shiftStateOfLevel(const XkbKeyTypeRec& type, int level) {
    if (level == 0) return 0;
    int32_t best = -1;
    int bestCount = 0;
    for (int index = 0; index < type.map_count; ++index) {
        const XkbKTMapEntryRec& entry = type.map[index];
        if (!entry.active || entry.level != level) continue;
        const unsigned mods = entry.mods.mask;
        if (mods & (LockMask | Mod2Mask | Mod4Mask)) continue;
        int32_t state = 0;
        if (mods & ShiftMask) state |= keyScanShift;
        if (mods & ControlMask) state |= keyScanControl;
        if (mods & Mod1Mask) state |= keyScanAlt;
        if (mods & (Mod3Mask | Mod5Mask)) state |= keyScanAltGr;  // the third level: AltGr
        const int count = __builtin_popcount(unsigned(state));
        if (best < 0 || count < bestCount) best = state, bestCount = count;
    }
    return best;
}

// The layout code of the active group from the rules names the server keeps ("us,dk" → "dk" for the
// second group); empty when unknown.
std::string layoutOfGroup(Display* display, int group) {
    const Atom rulesNames = XInternAtom(display, "_XKB_RULES_NAMES", True);
    if (rulesNames == None) return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), rulesNames, 0, 1024, False, XA_STRING, &type,
                           &format, &count, &remaining, &data) != Success ||
        !data)
        return {};
    // rules, model, layout, variant, options: NUL-separated.
    const std::string_view all(reinterpret_cast<const char*>(data), count);
    std::string layout;
    size_t start = 0;
    for (int field = 0; field < 3 && start <= all.size(); ++field) {
        const size_t end = std::min(all.find('\0', start), all.size());
        if (field == 2) layout = std::string(all.substr(start, end - start));
        start = end + 1;
    }
    XFree(data);
    size_t from = 0;
    for (int index = 0; index < group; ++index) {
        const size_t comma = layout.find(',', from);
        if (comma == std::string::npos) return {};
        from = comma + 1;
    }
    return layout.substr(from, layout.find(',', from) - from);
}

std::string_view keyNameOf(const XkbDescRec& keyboard, int keycode) {
    const char* name = keyboard.names->keys[keycode].name;
    size_t length = 0;
    while (length < XkbKeyNameLength && name[length])
        ++length;
    return std::string_view(name, length);
}

}  // namespace

std::optional<int32_t> layoutKeyScan(uint8_t character) {
    // Control characters and the space bar answer the same on every layout.
    if (character <= 0x20 || character == 0x7F) return std::nullopt;
    Display* display = keyboardDisplay();
    if (!display) return std::nullopt;
    const uint32_t wanted = unicodeOfWindows1252(character);
    if (wanted == 0) return -1;
    XkbDescPtr keyboard = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!keyboard) return std::nullopt;
    if (XkbGetNames(display, XkbKeyNamesMask, keyboard) != Success || !keyboard->names ||
        !keyboard->names->keys) {
        XkbFreeKeyboard(keyboard, 0, True);
        return std::nullopt;
    }
    XkbStateRec state{};
    XkbGetState(display, XkbUseCoreKbd, &state);
    const std::string language = layoutOfGroup(display, state.group);

    int32_t found = -1;
    for (int keycode = keyboard->min_key_code; keycode <= keyboard->max_key_code; ++keycode) {
        const int groups = XkbKeyNumGroups(keyboard, keycode);
        if (groups == 0) continue;
        const int group = state.group < groups ? state.group : 0;
        const XkbKeyTypeRec& type = *XkbKeyKeyType(keyboard, keycode, group);
        const uint32_t base = unicodeOfKeysym(XkbKeySymEntry(keyboard, keycode, 0, group));
        const int32_t virtualKey = windowsVirtualKeyAt(keyNameOf(*keyboard, keycode), base, language);
        if (virtualKey == 0) continue;
        for (int level = 0; level < type.num_levels; ++level) {
            if (unicodeOfKeysym(XkbKeySymEntry(keyboard, keycode, level, group)) != wanted) continue;
            const int32_t shiftState = shiftStateOfLevel(type, level);
            if (shiftState < 0) continue;
            if (found < 0 || (shiftState >> 8) < (found >> 8)) found = shiftState | virtualKey;
        }
    }
    XkbFreeKeyboard(keyboard, 0, True);
    return found;
}

}  // namespace tovrank::platform
