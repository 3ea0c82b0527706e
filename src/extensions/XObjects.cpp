/*
 * Answers the scripts' external-module calls inside the engine. A module name is looked up in one
 * table and becomes a factory record in the shared registry, which scripts hold through a value.
 * callXObjectMethod then finds the record behind the value, picks the method table for its kind
 * and passes on the arguments that follow the method symbol. The constructors here add further,
 * non-factory records. Values point straight at registry records, so a record must keep its
 * address while any value refers to it.
 */
#include "extensions/XObjects.h"

#include <algorithm>
#include <array>

#include "base/Files.h"
#include "base/Session.h"
#include "base/Text.h"
#include "extensions/GameFiles.h"
#include "extensions/ProfileFile.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/Diagnostics.h"
#include "lingo/Runtime.h"
#include "lingo/Symbols.h"
#include "lingo/ValueOps.h"

namespace tovrank {

namespace {

constexpr size_t maxXLibName = 63;
// Limits both the default a script passes and the text read from the file.
constexpr size_t maxProfileString = 511;

struct ModuleName {
    const char* name;
    XObjectKind kind;
    const char* globalName;  // nullptr: the name as written
};

// Names are matched without regard to case. Two names may share a kind, as the printing ones do;
// both have a null global name, so each keeps its own spelling as its global.
constexpr std::array moduleNames{
    ModuleName{"INI", XObjectKind::Ini, nullptr},
    ModuleName{"FILEIO", XObjectKind::FileIO, "FileIO"},
    ModuleName{"MOVUTILS", XObjectKind::MovUtils, "MovUtils"},
    ModuleName{"DLLGLUE", XObjectKind::DllGlue, "DLLGlue"},
    ModuleName{"PrintOMatic_Lite", XObjectKind::Printing, nullptr},
    ModuleName{"POMLITE", XObjectKind::Printing, nullptr},
};

// The result points into the constant table, so it stays valid for the whole run; null means the
// name is unknown.
const ModuleName* findModule(std::string_view name) {
    for (const ModuleName& module : moduleNames)
        if (equalsIgnoreCase(module.name, name)) return &module;
    return nullptr;
}

// ---- kind 1: INI files ----------------------------------------------------------------------------

LingoValue iniNew(XObjectInstance&, std::span<const LingoValue>) {
    // The object carries no state, because each INI method is given its file name in the call
    // itself.
    return newXObject(XObjectKind::Ini, false);
}

// The file a script names in an INI method; nothing (after a message) for a refused name.
std::optional<std::string> iniFilePath(const LingoValue& name) {
    // The name must pass the check before it is resolved, so a refused name never reaches the file
    // lookup.
    const std::optional<std::string> fileName = checkedGameFileName(plainText(name));
    return fileName ? resolveGameFile(*fileName) : std::nullopt;
}

// (section, key, default, size, file)
LingoValue iniGetString(XObjectInstance&, std::span<const LingoValue> arguments) {
    const std::optional<std::string> path = iniFilePath(argumentAt(arguments, 4));
    const std::string fallback = boundedCopy(plainText(argumentAt(arguments, 2)), maxProfileString);
    std::string text =
        path ? readProfileString(*path, plainText(argumentAt(arguments, 0)),
                                 plainText(argumentAt(arguments, 1)), fallback, maxProfileString)
             : fallback;
    const int32_t size = toInteger(argumentAt(arguments, 3));
    // The size counts a closing null character, as in the Windows call: size 10 leaves at most 9
    // characters and size 1 leaves none. A size of zero or less does not shorten the text.
    if (size >= 1 && text.size() >= size_t(size)) text.resize(size_t(size) - 1);
    return LingoValue::string(text);
}

// (section, key, default, file)
LingoValue iniGetInt(XObjectInstance&, std::span<const LingoValue> arguments) {
    const int32_t fallback = toInteger(argumentAt(arguments, 2));
    const std::optional<std::string> path = iniFilePath(argumentAt(arguments, 3));
    // A refused file name gives the script its own default, not void.
    if (!path) return LingoValue::integer(fallback);
    return LingoValue::integer(readProfileInt(*path, plainText(argumentAt(arguments, 0)),
                                              plainText(argumentAt(arguments, 1)), fallback));
}

// (section, key, value, file). The edit starts from the file where it is read, but the result always
// goes to the save folder, where later reads find it first.
LingoValue iniWriteString(XObjectInstance&, std::span<const LingoValue> arguments) {
    // The checked name is kept here, without going through iniFilePath, because it is resolved
    // twice: once for reading and once for writing.
    const std::optional<std::string> name = checkedGameFileName(plainText(argumentAt(arguments, 3)));
    if (!name) return LingoValue::integer(0);
    const std::optional<std::string> source = resolveGameFile(*name);
    const std::optional<std::string> target = gameFileForWriting(*name);
    // Both paths must be known before anything is written; otherwise the script gets 0, the same
    // answer as for a failed write.
    if (!source || !target) return LingoValue::integer(0);
    const std::string key = plainText(argumentAt(arguments, 1));
    const std::string value = plainText(argumentAt(arguments, 2));
    const bool written =
        writeProfileString(*source, *target, plainText(argumentAt(arguments, 0)), key, value);
    return LingoValue::integer(written ? 1 : 0);
}

// None of these entries asks for kind data, so they also work on the factory object that openXLib
// puts in the global.
constexpr std::array iniMethodList{
    XObjectMethodEntry{"mnew", iniNew},
    XObjectMethodEntry{"mGetPrivateProfileString", iniGetString},
    XObjectMethodEntry{"mGetPrivateProfileInt", iniGetInt},
    XObjectMethodEntry{"mWritePrivateProfileString", iniWriteString},
};

// ---- kind 3: movie utilities ----------------------------------------------------------------------

LingoValue movUtilsNew(XObjectInstance&, std::span<const LingoValue>) {
    return newXObject(XObjectKind::MovUtils, false);
}

// The game keeps its INI files in the Windows folder; the save folder stands in for it.
LingoValue movUtilsWindowsPath(XObjectInstance&, std::span<const LingoValue>) {
    // Trailing separators of either kind are dropped, so "Saves//" becomes "Saves". Only the view
    // shrinks; the session's own string is unchanged.
    std::string_view folder = session().saveFolder;
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.remove_suffix(1);
    return LingoValue::string(folder);
}

LingoValue movUtilsTrim(XObjectInstance&, std::span<const LingoValue> arguments) {
    const std::string text = plainText(argumentAt(arguments, 0));
    constexpr const char* whiteSpace = " \t\n\v\f\r";
    const size_t first = text.find_first_not_of(whiteSpace);
    // Empty or all-blank text has no first character to keep, and taking a substring from npos
    // would throw.
    if (first == std::string::npos) return LingoValue::string("");
    const size_t last = text.find_last_not_of(whiteSpace);
    // Both ends are inclusive, hence the + 1: in "\t ab c \r" first is 2 and last is 5, which
    // gives the 4 characters "ab c". Inner spaces stay.
    return LingoValue::string(std::string_view(text).substr(first, last - first + 1));
}

constexpr std::array movUtilsMethodList{
    XObjectMethodEntry{"mnew", movUtilsNew},
    XObjectMethodEntry{"mGetWindowsPath", movUtilsWindowsPath},
    XObjectMethodEntry{"mTrimWhiteChars", movUtilsTrim},
};

// ---- dispatch -------------------------------------------------------------------------------------

XObjectMethodTable methodsOf(XObjectKind kind) {
    // Printing has no table and gets the empty one; callXObjectMethod handles that kind before it
    // asks for a table.
    switch (kind) {
        case XObjectKind::Ini:
            return {iniMethodList.data(), iniMethodList.size()};
        case XObjectKind::FileIO:
            return fileMethods();
        case XObjectKind::MovUtils:
            return {movUtilsMethodList.data(), movUtilsMethodList.size()};
        case XObjectKind::DllGlue:
            return dllGlueMethods();
        case XObjectKind::Printing:
            break;
    }
    return {nullptr, 0};
}

// The printing Xtra answers only its constructors here; its document operations are commands.
LingoValue callPrintingMethod(std::string_view method) {
    // Any other method gives void without a log message, unlike the kinds that end in
    // unsupportedMethod.
    if (equalsIgnoreCase(method, "mnew") || equalsIgnoreCase(method, "new"))
        return newXObject(XObjectKind::Printing, false);
    return LingoValue();
}

// True once a file is open or a library function is named. Disposing a file object clears its
// file, so methods that need kind data are unsupported on it again.
bool hasKindData(const XObjectInstance& self) {
    return self.file != nullptr || !self.functionName.empty();
}

// Closes a file object's file; nothing for other objects.
LingoValue dispose(XObjectInstance& self) {
    // Destroying the OpenFile finishes its output. A second dispose finds no file and does
    // nothing, and the record itself stays in the registry.
    self.file.reset();
    return LingoValue();
}

}  // namespace

// With a replacement, the handle belongs to it, so closing it here as well would close it twice. A
// file held only in memory takes neither branch.
OpenFile::~OpenFile() {
    if (replacement) {
        replacement->commit();
    } else if (output) {
        std::fclose(output);
    }
}

// Built on the first call and shared by all callers after that.
XObjectRegistry& xobjectRegistry() {
    static XObjectRegistry registry;
    return registry;
}

LingoValue newXObject(XObjectKind kind, bool factory) {
    // Adding at the end of a deque leaves existing elements in place, so the addresses held by
    // earlier values stay valid; a vector could move them as it grows.
    XObjectInstance& instance = xobjectRegistry().instances.emplace_back();
    instance.kind = kind;
    instance.factory = factory;
    return LingoValue::xobject(&instance);
}

LingoValue createXObject(const std::string& name) {
    const ModuleName* module = findModule(name);
    if (!module) {
        lingoLog("onbekende XObject/Xtra: %s", name.c_str());
        return LingoValue();
    }
    // Marked as a factory, which isXObjectFactory later reports and which separates it from
    // objects made by mnew.
    return newXObject(module->kind, true);
}

// Slash, backslash and colon all end a folder part, so "XTRAS\FileIO.x32" gives "FileIO". The
// length limit is applied before the extension is cut, so in a very long name the limit can remove
// the dot first. Only the last extension goes: "a.b.dll" gives "a.b".
std::string xlibNameOfPath(const std::string& path) {
    const size_t cut = path.find_last_of("/:\\");
    std::string name = boundedCopy(cut == std::string::npos ? path : path.substr(cut + 1), maxXLibName);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

// For the FileIO kind "FILEIO" becomes "FileIO", while an INI module opened as "ini" keeps that
// spelling.
std::string xlibGlobalName(XObjectKind kind, const std::string& writtenName) {
    for (const ModuleName& module : moduleNames)
        if (module.kind == kind && module.globalName) return module.globalName;
    return writtenName;
}

void openXLib(const LingoValue& path) {
    const std::string name = xlibNameOfPath(plainText(path));
    LingoValue object = createXObject(name);
    const XObjectInstance* instance = object.xobjectInstance();
    // An unknown module leaves the globals untouched; createXObject has already logged it.
    if (!instance) return;
    // The instance pointer leads to the registry record, not into the value, so moving the value
    // does not disturb it. Opening a module again puts a new factory in the same global.
    findOrCreateGlobal(intern(xlibGlobalName(instance->kind, name))) = std::move(object);
}

LingoValue unsupportedMethod(const XObjectInstance& self, const LingoValue& method) {
    lingoLog("XObject-methode %s niet ondersteund (soort %d)",
             std::string(symbolName(method.rawInteger())).c_str(), int(self.kind));
    return LingoValue();
}

LingoValue callXObjectMethod(const LingoValue& object, const LingoValue* arguments, int count) {
    XObjectInstance* self = object.xobjectInstance();
    // The count is tested before the first argument is read. Anything that is not an XObject
    // called with a method symbol gives void without a message.
    if (!self || count < 1 || arguments[0].kind() != ValueKind::Symbol) return LingoValue();
    const LingoValue& method = arguments[0];
    const std::string_view methodName = symbolName(method.rawInteger());
    // Handled ahead of the tables, so every kind accepts mdispose without listing it.
    if (equalsIgnoreCase(methodName, "mdispose")) return dispose(*self);
    if (self->kind == XObjectKind::Printing) return callPrintingMethod(methodName);
    const XObjectMethodTable table = methodsOf(self->kind);
    for (size_t i = 0; i < table.size; ++i) {
        const XObjectMethodEntry& entry = table.entries[i];
        if (!equalsIgnoreCase(entry.name, methodName)) continue;
        // The method exists but this object has no data for it, so the search ends and the call is
        // logged as unsupported.
        if (entry.needsKindData && !hasKindData(*self)) break;
        // The method symbol is dropped, so index 0 is the first real argument; a count of 1 passes
        // an empty span.
        return entry.method(*self, {arguments + 1, size_t(count - 1)});
    }
    return unsupportedMethod(*self, method);
}

// A value that holds no XObject simply gives false.
bool isXObjectFactory(const LingoValue& object) {
    const XObjectInstance* instance = object.xobjectInstance();
    return instance && instance->factory;
}

}  // namespace tovrank
