// Module names, openXLib, the method dispatch shared by every kind, and factories across clearGlobals.
#include "XObjectTestSupport.h"
#include "lingo/Symbols.h"

namespace tovrank::xobjecttest {
namespace {

using XObjectRegistryTest = XObjectTest;

// Each row creates the object straight from its name, without a path or a global. POMLITE and
// printomatic_lite are two names of one kind. The count of 1 means that the value returned holds
// the only counted reference, so the object goes when that value does.
TEST_F(XObjectRegistryTest, ModuleNamesGiveTheirKindsInAnyLetterCase) {
    const struct {
        const char* name;
        XObjectKind kind;
    } cases[] = {
        {"INI", XObjectKind::Ini},
        {"ini", XObjectKind::Ini},
        {"FileIO", XObjectKind::FileIO},
        {"movutils", XObjectKind::MovUtils},
        {"DllGlue", XObjectKind::DllGlue},
        {"POMLITE", XObjectKind::Printing},
        {"printomatic_lite", XObjectKind::Printing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LingoValue object = createXObject(c.name);
        ASSERT_EQ(object.kind(), ValueKind::XObject);
        EXPECT_EQ(kindOf(object), c.kind);
        EXPECT_TRUE(isXObjectFactory(object));
        EXPECT_EQ(object.xobjectInstance()->refCount, 1);
    }
}

// Only a whole module name matches: INIX and Print fail although a known name begins the one and
// resembles the other. FILEIO.DLL fails too, because createXObject does not cut extensions;
// openXLib gets that from xlibNameOfPath.
TEST_F(XObjectRegistryTest, UnknownModuleNamesGiveVoidAndAreLogged) {
    for (const char* name : {"", "FILEIO.DLL", "INIX", "Print"}) {
        EXPECT_TRUE(createXObject(name).isVoid()) << name;
        EXPECT_NE(log_.text().find(std::string("onbekende XObject/Xtra: ") + name), std::string::npos);
    }
}

TEST_F(XObjectRegistryTest, OpenXLibKeepsTheModuleInItsGlobal) {
    const struct {
        const char* path;
        const char* global;
        XObjectKind kind;
    } cases[] = {
        {"C:\\TRALUM\\XOBJ\\FILEIO.DLL", "FileIO", XObjectKind::FileIO},
        {"ini.dll", "ini", XObjectKind::Ini},
        {"Disk:Folder:MovUtils.x32", "MovUtils", XObjectKind::MovUtils},
        {"xobj/dllglue.dll", "DLLGlue", XObjectKind::DllGlue},
        {"POMLITE", "POMLITE", XObjectKind::Printing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        openXLib(text(c.path));
        const LingoValue* global = findGlobal(intern(c.global));
        ASSERT_NE(global, nullptr);
        ASSERT_EQ(global->kind(), ValueKind::XObject);
        EXPECT_EQ(kindOf(*global), c.kind);
        EXPECT_EQ(std::string(symbolName(intern(c.global))), c.global);
    }
}

// The global must be absent, not merely void. The log names SERIAL, which shows that the folder
// and extension are cut before the module is looked up.
TEST_F(XObjectRegistryTest, OpenXLibOfAnUnknownModuleSetsNoGlobal) {
    openXLib(text("C:\\XOBJ\\SERIAL.DLL"));
    EXPECT_EQ(findGlobal(intern("SERIAL")), nullptr);
    EXPECT_NE(log_.text().find("onbekende XObject/Xtra: SERIAL"), std::string::npos);
}

// Slash, colon and backslash all end a folder part, and only the last dot starts the extension, so
// two.dots.dll keeps its first dot. A path ending in a separator leaves an empty name.
TEST_F(XObjectRegistryTest, XLibNamesAreCutToTheirLastPartAndBaseName) {
    EXPECT_EQ(xlibNameOfPath("a/b:c\\FileIO.dll"), "FileIO");
    EXPECT_EQ(xlibNameOfPath("noext"), "noext");
    EXPECT_EQ(xlibNameOfPath("two.dots.dll"), "two.dots");
    EXPECT_EQ(xlibNameOfPath("C:\\"), "");
    // At most 63 characters are kept before the extension is cut: a dot beyond them is not seen.
    EXPECT_EQ(xlibNameOfPath(std::string(70, 'x') + ".dll"), std::string(63, 'x'));
    // These 64 characters are cut to 63, which leaves sixty x and ".dl". The dot is still there,
    // so the rest goes and sixty x remain.
    EXPECT_EQ(xlibNameOfPath(std::string(60, 'x') + ".dll"), std::string(60, 'x'));
}

TEST_F(XObjectRegistryTest, ReopeningReplacesTheGlobalsObject) {
    openXLib(text("FILEIO.DLL"));
    // A bare address that holds no reference: after the second openXLib it may be compared but not
    // followed.
    const XObjectInstance* first = findGlobal(intern("FileIO"))->xobjectInstance();
    openXLib(text("fileio"));
    EXPECT_NE(findGlobal(intern("FileIO"))->xobjectInstance(), first);
}

TEST_F(XObjectRegistryTest, ClearGlobalsKeepsFactoriesOnly) {
    // XObjectTest's SetUp does not set this hook, so the test sets it itself before clearGlobals
    // needs to tell a factory from an object made by mNew.
    engineHooks().isXObjectFactory = isXObjectFactory;
    openXLib(text("FILEIO.DLL"));
    // This copy holds a reference, so the factory's address cannot be reused and comparing
    // addresses afterwards is reliable.
    const LingoValue factory = *findGlobal(intern("FileIO"));
    findOrCreateGlobal(intern("gUtils")) = call(createXObject("MovUtils"), "mNew");
    clearGlobals();
    EXPECT_EQ(findGlobal(intern("FileIO"))->xobjectInstance(), factory.xobjectInstance());
    EXPECT_TRUE(findGlobal(intern("gUtils"))->isVoid());
}

// Being a factory is not passed on: mNew copies the kind but gives an object that isXObjectFactory
// refuses, and which clearGlobals would therefore not keep.
TEST_F(XObjectRegistryTest, MnewGivesAFreshObjectOfTheSameKindAndLeavesTheFactory) {
    for (const char* name : {"INI", "MOVUTILS", "DLLGLUE", "POMLITE"}) {
        SCOPED_TRACE(name);
        const LingoValue factory = createXObject(name);
        const LingoValue made = call(factory, "mNew");
        ASSERT_EQ(made.kind(), ValueKind::XObject);
        EXPECT_NE(made.xobjectInstance(), factory.xobjectInstance());
        EXPECT_EQ(kindOf(made), kindOf(factory));
        EXPECT_FALSE(isXObjectFactory(made));
        EXPECT_TRUE(isXObjectFactory(factory));
    }
}

// An object made by new answers NEW in turn, so the factory is not needed for it. Unlike the other
// kinds, this one gives void for an unknown method without writing to the log.
TEST_F(XObjectRegistryTest, ThePrintingXtraAnswersNewAndMnewOnlyAndSilently) {
    const LingoValue xtra = createXObject("PrintOMatic_Lite");
    EXPECT_EQ(kindOf(call(xtra, "new")), XObjectKind::Printing);
    EXPECT_EQ(kindOf(call(call(xtra, "new"), "NEW")), XObjectKind::Printing);
    EXPECT_EQ(kindOf(call(xtra, "mnew")), XObjectKind::Printing);
    EXPECT_TRUE(call(xtra, "mReadLine").isVoid());
    EXPECT_TRUE(call(xtra, "mdispose").isVoid());
    EXPECT_EQ(log_.text(), "");
}

// Every message in the table differs in its method or its kind number, so a line logged for an
// earlier row cannot satisfy a later one.
TEST_F(XObjectRegistryTest, UnsupportedMethodsAreLoggedWithTheirKind) {
    const struct {
        const char* module;
        const char* method;
        const char* message;
    } cases[] = {
        {"INI", "mReadLine", "XObject-methode mReadLine niet ondersteund (soort 1)"},
        {"FILEIO", "mGetWindowsPath", "XObject-methode mGetWindowsPath niet ondersteund (soort 2)"},
        {"MOVUTILS", "mCall", "XObject-methode mCall niet ondersteund (soort 3)"},
        {"DLLGLUE", "new", "XObject-methode new niet ondersteund (soort 4)"},
        // The factories of the file and DLL modules hold no file and no function.
        {"FILEIO", "mReadLine", "XObject-methode mReadLine niet ondersteund (soort 2)"},
        {"FILEIO", "mWriteChar", "XObject-methode mWriteChar niet ondersteund (soort 2)"},
        {"DLLGLUE", "mCall", "XObject-methode mCall niet ondersteund (soort 4)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_TRUE(call(createXObject(c.module), c.method).isVoid());
        EXPECT_NE(log_.text().find(c.message), std::string::npos);
    }
}

TEST_F(XObjectRegistryTest, CallsWithoutAMethodSymbolGiveVoid) {
    const LingoValue utils = createXObject("MOVUTILS");
    // The method's name as a text is not accepted in place of its symbol, even though MOVUTILS has
    // that method.
    const LingoValue notSymbols[] = {text("mGetWindowsPath"), integer(1), LingoValue()};
    for (const LingoValue& first : notSymbols)
        EXPECT_TRUE(callXObjectMethod(utils, &first, 1).isVoid());
    EXPECT_TRUE(callXObjectMethod(utils, nullptr, 0).isVoid());
    const LingoValue method = sym("mGetWindowsPath");
    // Here the symbol is right but the receiver is an integer. This too gives void, and none of
    // these calls is logged.
    EXPECT_TRUE(callXObjectMethod(integer(3), &method, 1).isVoid());
    EXPECT_EQ(log_.text(), "");
}

// The value still holds the object after the first mDispose, so the second call reaches the same
// object and must find nothing left to do. The objects are fresh factories, without an open file
// or a bound function.
TEST_F(XObjectRegistryTest, MdisposeIsHarmlessOnEveryKindAndTwice) {
    for (const char* name : {"INI", "FILEIO", "MOVUTILS", "DLLGLUE", "POMLITE"}) {
        const LingoValue object = createXObject(name);
        EXPECT_TRUE(call(object, "mDispose").isVoid());
        EXPECT_TRUE(call(object, "mdispose").isVoid());
    }
    EXPECT_EQ(log_.text(), "");
}

}  // namespace
}  // namespace tovrank::xobjecttest
