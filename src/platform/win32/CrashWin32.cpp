// Crash report on Windows: an unhandled exception logs its code ("[crash] code c0000005"), the
// faulting address and a frame-pointer walk, one line per frame. Addresses are named through
// dbghelp where the program has symbols it reads (a PDB beside the program or on the symbol path);
// MinGW builds carry DWARF, which the system's dbghelp does not read, so on Windows they log bare
// addresses (Wine's dbghelp reads DWARF 4 and names them).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// dbghelp.h needs the types of windows.h first.
#include <dbghelp.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <initializer_list>
#include <iterator>

#include "platform/Platform.h"

namespace tovrank::platform {

namespace {

constexpr int maxFrames = 24;
constexpr DWORD maxSymbolName = 256;  // names up to 255 characters

// The symbol search path, made when the handler is installed so that the handler only reads it:
// the program's folder, then the paths of the usual symbol path variables.
wchar_t symbolSearchPath[4096];

void writeLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void writeLine(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length > 0)
        writeStandardErrorRaw(line, size_t(length) < sizeof line ? size_t(length) : sizeof line - 1);
}

bool readableProtection(DWORD protect) {
    if (protect & (PAGE_GUARD | PAGE_NOACCESS)) return false;
    return (protect & (PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                       PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)) != 0;
}

// True when `length` bytes at `address` are committed, readable memory (a stray frame pointer must
// not fault inside the handler).
bool readable(const void* address, size_t length) {
    auto at = reinterpret_cast<uintptr_t>(address);
    const uintptr_t end = at + length;
    if (end < at) return false;
    while (at < end) {
        MEMORY_BASIC_INFORMATION region{};
        if (VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof region) == 0) return false;
        if (region.State != MEM_COMMIT || !readableProtection(region.Protect)) return false;
        at = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    }
    return true;
}

// True when `address` lies in committed executable memory: a return address must point into code.
bool executable(uintptr_t address) {
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof region) == 0) return false;
    if (region.State != MEM_COMMIT || (region.Protect & (PAGE_GUARD | PAGE_NOACCESS))) return false;
    return (region.Protect &
            (PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)) != 0;
}

void writeAddressLine(HANDLE process, bool symbolsLoaded, uintptr_t address) {
    alignas(SYMBOL_INFO) char storage[sizeof(SYMBOL_INFO) + maxSymbolName];
    auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage);
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = maxSymbolName;
    DWORD64 displacement = 0;
    if (!symbolsLoaded || !SymFromAddr(process, address, &displacement, symbol)) {
        writeLine("[crash]   %p\n", reinterpret_cast<void*>(address));
        return;
    }
    IMAGEHLP_LINE64 line{};
    line.SizeOfStruct = sizeof line;
    DWORD lineDisplacement = 0;
    if (SymGetLineFromAddr64(process, address, &lineDisplacement, &line) && line.FileName) {
        writeLine("[crash]   %s  %s:%lu\n", symbol->Name, line.FileName, line.LineNumber);
    } else {
        writeLine("[crash]   %s+%llx\n", symbol->Name, static_cast<unsigned long long>(displacement));
    }
}

LONG WINAPI crashReport(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD* record = exception ? exception->ExceptionRecord : nullptr;
    const CONTEXT* context = exception ? exception->ContextRecord : nullptr;
    writeLine("[crash] code %08lx\n", record ? static_cast<unsigned long>(record->ExceptionCode) : 0UL);

    HANDLE process = GetCurrentProcess();
    SymSetOptions(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS | SYMOPT_LOAD_LINES | SYMOPT_FAIL_CRITICAL_ERRORS);
    const bool symbolsLoaded =
        SymInitializeW(process, symbolSearchPath[0] ? symbolSearchPath : nullptr, TRUE) != FALSE;

    uintptr_t pc = record ? reinterpret_cast<uintptr_t>(record->ExceptionAddress) : 0;
    uintptr_t fp = 0;
#if defined(__x86_64__) || defined(_M_X64)
    if (context) {
        pc = uintptr_t(context->Rip);
        fp = uintptr_t(context->Rbp);
    }
#else
    (void)context;
#endif
    writeAddressLine(process, symbolsLoaded, pc);
    for (int frame = 0; frame < maxFrames && fp != 0; ++frame) {
        auto* slots = reinterpret_cast<const uintptr_t*>(fp);
        // Past the outermost frame with a frame pointer the "chain" is whatever the start-up code
        // left in the register.
        if (!readable(slots, 16) || !executable(slots[1])) break;
        writeAddressLine(process, symbolsLoaded, slots[1]);
        uintptr_t next = slots[0];
        if (next <= fp) break;  // the chain must climb the stack; anything else is garbage
        fp = next;
    }
    // After the frames, where the program was loaded: a shipped program keeps its symbols in a file
    // beside it, so a bare frame address is read as (address - this base + the image base) there.
    writeLine("[crash] programma geladen op %p\n", static_cast<void*>(GetModuleHandleW(nullptr)));
    FlushFileBuffers(GetStdHandle(STD_ERROR_HANDLE));
    return EXCEPTION_EXECUTE_HANDLER;
}

// Appends `text` and a ';' to the search path; false when it does not fit.
bool appendSearchPath(size_t& used, const wchar_t* text, size_t length) {
    constexpr size_t capacity = sizeof symbolSearchPath / sizeof symbolSearchPath[0];
    if (length == 0 || used + length + 2 > capacity) return false;
    if (used > 0) symbolSearchPath[used++] = L';';
    std::wmemcpy(symbolSearchPath + used, text, length);
    used += length;
    symbolSearchPath[used] = L'\0';
    return true;
}

void makeSymbolSearchPath() {
    size_t used = 0;
    symbolSearchPath[0] = L'\0';
    wchar_t buffer[2048];
    DWORD length = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    if (length > 0 && length < std::size(buffer)) {
        while (length > 0 && buffer[length - 1] != L'\\' && buffer[length - 1] != L'/')
            --length;
        if (length > 1) appendSearchPath(used, buffer, length - 1);
    }
    for (const wchar_t* variable : {L"_NT_SYMBOL_PATH", L"_NT_ALTERNATE_SYMBOL_PATH"}) {
        length = GetEnvironmentVariableW(variable, buffer, DWORD(std::size(buffer)));
        if (length > 0 && length < std::size(buffer)) appendSearchPath(used, buffer, length);
    }
}

}  // namespace

void installCrashHandler() {
    makeSymbolSearchPath();
    SetUnhandledExceptionFilter(&crashReport);
}

}  // namespace tovrank::platform
