// The external code modules the game's scripts open (XObjects through openXLib, Xtras through xtra).
// None of them is loaded: the engine recognises their names and performs each method itself.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lingo/Value.h"

namespace tovrank {

class ReplacementFile;

enum class XObjectKind : int32_t {
    Ini = 1,
    FileIO = 2,
    MovUtils = 3,
    DllGlue = 4,
    Printing = 5,
};

// An open file of the file module: a read file is held in memory, a written one stays open. A file
// opened to be written anew is written beside the old one and takes its place when it is closed, so
// that a failure on the way keeps the old file.
struct OpenFile {
    std::vector<uint8_t> bytes;
    size_t position = 0;
    std::FILE* output = nullptr;  // owned by `replacement` when there is one
    std::unique_ptr<ReplacementFile> replacement;

    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile();
};

struct PrintDocument;  // made by the printing module

struct XObjectInstance {
    int32_t refCount = 1;
    XObjectKind kind = XObjectKind::Ini;
    // Made by openXLib or xtra (kept by clearGlobals) rather than by mnew.
    bool factory = false;
    // Kind data, absent until a method fills it.
    std::unique_ptr<OpenFile> file;        // FileIO
    std::string functionName;              // DllGlue: the library function given to mnew
    std::shared_ptr<PrintDocument> print;  // Printing
};

// Every XObject record of the run; records live until the layer's reset (resetExtensionsLayer).
struct XObjectRegistry {
    std::deque<XObjectInstance> instances;
};
XObjectRegistry& xobjectRegistry();

// A new record of that kind, wrapped in a value.
LingoValue newXObject(XObjectKind kind, bool factory);

// The factory XObject of a module name (case ignored), or void after logging an unknown name.
LingoValue createXObject(const std::string& name);
// The openXLib command: the module named by the last part of the path, kept in its global.
void openXLib(const LingoValue& path);
// A call on an XObject: arguments[0] is the method symbol, the rest its arguments.
LingoValue callXObjectMethod(const LingoValue& object, const LingoValue* arguments, int count);
bool isXObjectFactory(const LingoValue& object);

// The global an opened module is kept in: its fixed name, or the name as written.
std::string xlibGlobalName(XObjectKind kind, const std::string& writtenName);
// The module name of an openXLib path: the last part, at most 63 characters, without extension.
std::string xlibNameOfPath(const std::string& path);

// ---- per-kind method tables (one file each) ----
using XObjectMethod = LingoValue (*)(XObjectInstance& self, std::span<const LingoValue> arguments);
struct XObjectMethodEntry {
    const char* name;
    XObjectMethod method;
    // Unsupported on an object without kind data (the factory of the file and DLL modules).
    bool needsKindData = false;
};
struct XObjectMethodTable {
    const XObjectMethodEntry* entries;
    size_t size;
};
XObjectMethodTable fileMethods();
XObjectMethodTable dllGlueMethods();

// Logs an unsupported method of the object's kind and gives void.
LingoValue unsupportedMethod(const XObjectInstance& self, const LingoValue& method);

}  // namespace tovrank
