// Crash report on POSIX systems. Fatal signals are reported with the exception code a Windows
// build would log for the same fault, so that reports from both builds read alike:
//   SIGSEGV            c0000005  access violation
//   SIGBUS             80000002  datatype misalignment
//   SIGILL             c000001d  illegal instruction
//   SIGFPE (int / 0)   c0000094  integer divide by zero
//   SIGFPE (int ovf)   c0000095  integer overflow
//   SIGFPE (other)     c0000090  floating-point invalid operation
//   SIGABRT            40000015  fatal application exit (abort)
// Then the faulting address and a frame-pointer walk, one line per frame, symbolized through the
// program's own ELF symbol table (so that functions with internal linkage are named too), then
// through the dynamic linker for shared libraries. The handler's installation only finds where the
// table lies in the program file; a crash reads it from there, so a start pays for no symbol table.
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Platform.h"

namespace tovrank::platform {

namespace {

constexpr int maxFrames = 24;
constexpr int handledSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

unsigned long exceptionCodeFor(int signal, int code) {
    switch (signal) {
        case SIGSEGV:
            return 0xC0000005UL;
        case SIGBUS:
            return 0x80000002UL;
        case SIGILL:
            return 0xC000001DUL;
        case SIGFPE:
            if (code == FPE_INTDIV) return 0xC0000094UL;
            if (code == FPE_INTOVF) return 0xC0000095UL;
            return 0xC0000090UL;
        default:
            return 0x40000015UL;
    }
}

void writeLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void writeLine(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length > 0)
        writeStandardErrorRaw(line, size_t(length) < sizeof line ? size_t(length) : sizeof line - 1);
}

// True when `length` bytes at `address` can be read, without risking a second fault.
bool readable(const void* address, size_t length) {
    char copy[16];
    iovec local{copy, length < sizeof copy ? length : sizeof copy};
    iovec remote{const_cast<void*>(address), local.iov_len};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == ssize_t(local.iov_len);
}

// Where the program file keeps its function symbols and their names; the file stays open for the
// handler, which reads it with pread alone.
struct SymbolTablePlace {
    int file = -1;
    uintptr_t base = 0;  // run-time address of the file's address 0
    off_t symbolsOffset = 0;
    size_t symbolCount = 0;
    off_t namesOffset = 0;
    size_t namesSize = 0;
};
SymbolTablePlace symbolTable;

bool readExact(int fd, off_t offset, void* buffer, size_t size) {
    return pread(fd, buffer, size, offset) == ssize_t(size);
}

void findProgramSymbolTable() {
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&findProgramSymbolTable), &self) || !self.dli_fname) return;
    int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    Elf64_Ehdr header{};
    if (readExact(fd, 0, &header, sizeof header) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
        header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_shentsize == sizeof(Elf64_Shdr)) {
        std::vector<Elf64_Shdr> sections(header.e_shnum);
        if (readExact(fd, off_t(header.e_shoff), sections.data(), sections.size() * sizeof(Elf64_Shdr))) {
            for (const Elf64_Shdr& section : sections) {
                if (section.sh_type != SHT_SYMTAB || section.sh_link >= sections.size()) continue;
                const Elf64_Shdr& strings = sections[section.sh_link];
                symbolTable.file = fd;
                symbolTable.base = header.e_type == ET_DYN ? reinterpret_cast<uintptr_t>(self.dli_fbase) : 0;
                symbolTable.symbolsOffset = off_t(section.sh_offset);
                symbolTable.symbolCount = section.sh_size / sizeof(Elf64_Sym);
                symbolTable.namesOffset = off_t(strings.sh_offset);
                symbolTable.namesSize = strings.sh_size;
                return;
            }
        }
    }
    close(fd);
}

struct ProgramSymbol {
    uintptr_t address = 0;
    uintptr_t size = 0;
    uint32_t nameOffset = 0;
};

// The function symbol nearest below `address`, when the address lies inside it. Reads the table in
// pieces into static storage: no allocation and little stack in a signal handler.
bool findProgramSymbol(uintptr_t address, ProgramSymbol& found) {
    static Elf64_Sym piece[256];
    const SymbolTablePlace& table = symbolTable;
    if (table.file < 0) return false;
    bool any = false;
    for (size_t first = 0; first < table.symbolCount; first += std::size(piece)) {
        const size_t count = std::min(std::size(piece), table.symbolCount - first);
        if (!readExact(table.file, table.symbolsOffset + off_t(first * sizeof(Elf64_Sym)), piece,
                       count * sizeof(Elf64_Sym)))
            return false;
        for (size_t i = 0; i < count; ++i) {
            const Elf64_Sym& symbol = piece[i];
            if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_value == 0) continue;
            if (symbol.st_name >= table.namesSize) continue;
            const uintptr_t start = table.base + symbol.st_value;
            if (start > address || (any && start <= found.address)) continue;
            found = {start, symbol.st_size, symbol.st_name};
            any = true;
        }
    }
    return any && address < found.address + (found.size ? found.size : 1);
}

// The symbol's name, cut at 255 characters.
const char* programSymbolName(const ProgramSymbol& symbol) {
    static char name[256];
    const size_t wanted = std::min(sizeof name - 1, symbolTable.namesSize - symbol.nameOffset);
    const ssize_t got =
        pread(symbolTable.file, name, wanted, symbolTable.namesOffset + off_t(symbol.nameOffset));
    name[got > 0 ? size_t(got) : 0] = '\0';
    return name;
}

void writeSymbolLine(const char* mangled, uintptr_t displacement) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const char* name = status == 0 && demangled ? demangled : mangled;
    writeLine("[crash]   %.255s+%llx\n", name, static_cast<unsigned long long>(displacement));
    std::free(demangled);
}

void writeAddressLine(uintptr_t address) {
    if (ProgramSymbol symbol; findProgramSymbol(address, symbol)) {
        writeSymbolLine(programSymbolName(symbol), address - symbol.address);
        return;
    }
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(address), &info) && info.dli_sname) {
        writeSymbolLine(info.dli_sname, address - reinterpret_cast<uintptr_t>(info.dli_saddr));
        return;
    }
    writeLine("[crash]   %p\n", reinterpret_cast<void*>(address));
}

void crashReport(int signal, siginfo_t* info, void* context) {
    writeLine("[crash] code %08lx\n", exceptionCodeFor(signal, info ? info->si_code : 0));
    uintptr_t pc = 0, fp = 0;
#if defined(__x86_64__)
    auto* uc = static_cast<ucontext_t*>(context);
    pc = uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
    fp = uintptr_t(uc->uc_mcontext.gregs[REG_RBP]);
#elif defined(__aarch64__)
    auto* uc = static_cast<ucontext_t*>(context);
    pc = uintptr_t(uc->uc_mcontext.pc);
    fp = uintptr_t(uc->uc_mcontext.regs[29]);
#else
    (void)context;
#endif
    writeAddressLine(pc);
    for (int frame = 0; frame < maxFrames && fp != 0; ++frame) {
        auto* slots = reinterpret_cast<const uintptr_t*>(fp);
        if (!readable(slots, 16)) break;
        writeAddressLine(slots[1]);
        uintptr_t next = slots[0];
        if (next <= fp) break;  // the chain must climb the stack; anything else is garbage
        fp = next;
    }
    // Let the process end with the original signal.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

void installCrashHandler() {
    if (symbolTable.file < 0) findProgramSymbolTable();
    static char alternateStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = &crashReport;
    action.sa_flags = int(SA_SIGINFO | SA_ONSTACK | SA_RESETHAND);  // the same bits in sa_flags' int
    sigemptyset(&action.sa_mask);
    for (int signal : handledSignals)
        sigaction(signal, &action, nullptr);
}

}  // namespace tovrank::platform
