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
// program's own ELF symbol table, read when the handler is installed (so that functions with
// internal linkage are named too), then through the dynamic linker for shared libraries.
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

// Function symbols of the program file, sorted by run-time address; filled before any crash so
// that the handler itself only searches.
struct ProgramSymbol {
    uintptr_t address;
    uintptr_t size;
    uint32_t nameOffset;
};
std::vector<ProgramSymbol> programSymbols;
std::vector<char> programSymbolNames;

bool readExact(int fd, off_t offset, void* buffer, size_t size) {
    return pread(fd, buffer, size, offset) == ssize_t(size);
}

void loadProgramSymbols() {
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&loadProgramSymbols), &self) || !self.dli_fname) return;
    int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    Elf64_Ehdr header{};
    if (readExact(fd, 0, &header, sizeof header) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
        header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_shentsize == sizeof(Elf64_Shdr)) {
        std::vector<Elf64_Shdr> sections(header.e_shnum);
        if (readExact(fd, off_t(header.e_shoff), sections.data(), sections.size() * sizeof(Elf64_Shdr))) {
            const uintptr_t base = header.e_type == ET_DYN ? reinterpret_cast<uintptr_t>(self.dli_fbase) : 0;
            for (const Elf64_Shdr& section : sections) {
                if (section.sh_type != SHT_SYMTAB || section.sh_link >= sections.size()) continue;
                const Elf64_Shdr& strings = sections[section.sh_link];
                std::vector<Elf64_Sym> symbols(section.sh_size / sizeof(Elf64_Sym));
                programSymbolNames.resize(strings.sh_size + 1, '\0');
                if (!readExact(fd, off_t(section.sh_offset), symbols.data(),
                               symbols.size() * sizeof(Elf64_Sym)) ||
                    !readExact(fd, off_t(strings.sh_offset), programSymbolNames.data(), strings.sh_size)) {
                    programSymbolNames.clear();
                    break;
                }
                for (const Elf64_Sym& symbol : symbols) {
                    if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_value == 0) continue;
                    if (symbol.st_name >= strings.sh_size) continue;
                    programSymbols.push_back({base + symbol.st_value, symbol.st_size, symbol.st_name});
                }
                break;
            }
        }
    }
    close(fd);
    std::sort(programSymbols.begin(), programSymbols.end(),
              [](const ProgramSymbol& a, const ProgramSymbol& b) { return a.address < b.address; });
}

const ProgramSymbol* findProgramSymbol(uintptr_t address) {
    auto after = std::upper_bound(programSymbols.begin(), programSymbols.end(), address,
                                  [](uintptr_t a, const ProgramSymbol& s) { return a < s.address; });
    if (after == programSymbols.begin()) return nullptr;
    const ProgramSymbol& candidate = *(after - 1);
    if (address >= candidate.address + (candidate.size ? candidate.size : 1)) return nullptr;
    return &candidate;
}

void writeSymbolLine(const char* mangled, uintptr_t displacement) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const char* name = status == 0 && demangled ? demangled : mangled;
    writeLine("[crash]   %.255s+%llx\n", name, static_cast<unsigned long long>(displacement));
    std::free(demangled);
}

void writeAddressLine(uintptr_t address) {
    if (const ProgramSymbol* symbol = findProgramSymbol(address)) {
        writeSymbolLine(&programSymbolNames[symbol->nameOffset], address - symbol->address);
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
    if (programSymbols.empty()) loadProgramSymbols();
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
