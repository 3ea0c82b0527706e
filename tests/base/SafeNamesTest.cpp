#include "base/SafeNames.h"

#include <gtest/gtest.h>

#include <string>

namespace tovrank {
namespace {

struct NameCase {
    std::string name;
    bool safeComponent;
    bool safeRelativePath;
};

TEST(SafeNames, ComponentsAndRelativePaths) {
    const NameCase cases[] = {
        // Ordinary names of the game's files.
        {"Tralum.dxr", true, true},
        {"TRALUMDK.CXT", true, true},
        {"README", true, true},
        {"a b.txt", true, true},
        {".hidden", true, true},
        {"CONSOLE.DAT", true, true},  // only the exact device names are reserved
        {"NULL", true, true},
        {"COM10", true, true},
        {"LPTX.TXT", true, true},
        {"XCON", true, true},
        {"CO", true, true},
        {" CON", true, true},  // a leading space makes it an ordinary name
        {"caf\xC3\xA9.ini", true, true},
        // Device names: any case, any extension, spaces or dots before the extension.
        {"CON", false, false},
        {"con", false, false},
        {"con.txt", false, false},
        {"Com1.dat", false, false},
        {"LPT1", false, false},
        {"aux.ini", false, false},
        {"nul.txt", false, false},
        {"PRN.tar.gz", false, false},
        {"con .txt", false, false},
        {"CON  .TXT", false, false},
        {"con..txt", false, false},
        {"COM0", false, false},
        {"com9.x", false, false},
        {"LPT9", false, false},
        {"lpt\xC2\xB9", false, false},
        {"COM\xB3.TXT", false, false},
        {"CONIN$", false, false},
        {"conout$.log", false, false},
        // Trailing dots and spaces, which Windows drops.
        {"name.", false, false},
        {"name ", false, false},
        {"name. ", false, false},
        {"...", false, false},
        // Names that leave the folder or are no names.
        {"", false, false},
        {".", false, false},
        {"..", false, false},
        {"C:x", false, false},
        {"C:\\x.txt", false, false},
        {"file:stream", false, false},
        {std::string("N\0L", 3), false, false},
        {"tab\there", false, false},
        // Paths: fine as paths only when every part is.
        {"sub\\Tralum.dxr", false, true},
        {"sub/deeper/x.cxt", false, true},
        {"..\\secret.cxt", false, false},
        {"../secret.cxt", false, false},
        {"..\\..\\secret", false, false},
        {"sub\\..\\..\\x", false, false},
        {"\\abs.txt", false, false},
        {"/abs.txt", false, false},
        {"\\\\server\\share\\x", false, false},
        {"sub\\\\x.txt", false, false},
        {"sub\\", false, false},
        {"sub\\con\\x.txt", false, false},
        {"sub\\nul.txt", false, false},
        {"sub.\\x.txt", false, false},
        {"sub \\x.txt", false, false},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(isSafeComponentName(c.name), c.safeComponent) << '"' << printableName(c.name) << '"';
        EXPECT_EQ(isSafeRelativePath(c.name), c.safeRelativePath) << '"' << printableName(c.name) << '"';
    }
}

TEST(SafeNames, PrintableNamesShowControlBytes) {
    EXPECT_EQ(printableName(std::string("N\0L\n.txt", 8)), "N?L?.txt");
    EXPECT_EQ(printableName("caf\xC3\xA9"), "caf\xC3\xA9");
}

}  // namespace
}  // namespace tovrank
