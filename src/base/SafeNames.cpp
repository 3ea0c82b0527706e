/*
 * Decides by text alone whether a name may be joined to a folder; the file system is not
 * consulted. A path is split at both kinds of slash and each part is checked as a component, which
 * in turn includes the check for device names. The rules are the same on every platform.
 */
#include "base/SafeNames.h"

#include <algorithm>
#include <array>

#include "base/Text.h"

namespace tovrank {

namespace {

constexpr std::array<std::string_view, 6> plainDeviceNames = {"CON", "PRN",    "AUX",
                                                              "NUL", "CONIN$", "CONOUT$"};
constexpr std::array<std::string_view, 2> numberedDevicePrefixes = {"COM", "LPT"};
// The superscript digits Windows also accepts after COM and LPT: UTF-8 and the single bytes of the
// Western code page.
constexpr std::array<std::string_view, 6> superscriptDigits = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3",
                                                               "\xB9",     "\xB2",     "\xB3"};

// Without the cast, bytes from 0x80 up would be negative where char is signed and count as control
// bytes.
bool isControlByte(char c) {
    return static_cast<unsigned char>(c) < 0x20;
}

// Exactly one digit may follow the prefix, so COM1 is reserved but COM10 and COM are not.
bool isNumberedDevice(std::string_view stem) {
    if (stem.size() < 4) return false;
    const std::string_view prefix = stem.substr(0, 3);
    const std::string_view number = stem.substr(3);
    if (std::none_of(numberedDevicePrefixes.begin(), numberedDevicePrefixes.end(),
                     [prefix](std::string_view device) { return equalsIgnoreCase(prefix, device); }))
        return false;
    if (number.size() == 1 && number[0] >= '0' && number[0] <= '9') return true;
    // The whole rest is compared, because a superscript digit takes two bytes in UTF-8.
    return std::find(superscriptDigits.begin(), superscriptDigits.end(), number) != superscriptDigits.end();
}

}  // namespace

bool isReservedDeviceName(std::string_view name) {
    // Windows looks at the name up to its first dot, without the spaces before that dot.
    std::string_view stem = name.substr(0, name.find('.'));
    // "NUL .txt" gives the stem "NUL " and then "NUL".
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    if (std::any_of(plainDeviceNames.begin(), plainDeviceNames.end(),
                    [stem](std::string_view device) { return equalsIgnoreCase(stem, device); }))
        return true;
    return isNumberedDevice(stem);
}

bool isSafeComponentName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    if (name.back() == '.' || name.back() == ' ') return false;
    // On Windows a colon can introduce a drive or an alternate data stream.
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return c == '/' || c == '\\' || c == ':' || isControlByte(c); }))
        return false;
    return !isReservedDeviceName(name);
}

bool isSafeRelativePath(std::string_view path) {
    if (path.empty()) return false;
    for (size_t start = 0;;) {
        const size_t end = path.find_first_of("/\\", start);
        // An empty part fails here, which refuses a leading slash ("/a"), a doubled one ("a//b")
        // and a trailing one ("a/").
        if (!isSafeComponentName(path.substr(start, end == std::string_view::npos ? end : end - start)))
            return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

std::string printableName(std::string_view name) {
    std::string text(name);
    // One "?" per byte keeps the length; bytes from 0x80 up, and so UTF-8 text, pass unchanged.
    std::replace_if(text.begin(), text.end(), isControlByte, '?');
    return text;
}

}  // namespace tovrank
