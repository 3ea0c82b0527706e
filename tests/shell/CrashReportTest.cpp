#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>

#include "platform/Platform.h"

namespace tovrank {
namespace {

// Kept out of line so that the walk has frames of our own to report.
// The address comes through a volatile so the compiler cannot see the fault coming.
volatile uintptr_t badAddress = 16;

__attribute__((noinline)) void touchBadAddress() {
    *reinterpret_cast<volatile int*>(uintptr_t(badAddress)) = 1;
}

__attribute__((noinline)) void crashThroughTwoFrames() {
    touchBadAddress();
    std::abort();  // not reached
}

void crashWithReport() {
    platform::installCrashHandler();
    crashThroughTwoFrames();
}

#ifdef _WIN32
// Windows builds carry no symbols the system's dbghelp reads, so frames may be bare addresses; and
// death tests there match with GoogleTest's simple expressions (no groups, no bracket classes).
TEST(CrashReportDeathTest, AccessViolationLogsCodeAndFrames) {
    EXPECT_DEATH(crashWithReport(), "\\[crash\\] code c0000005\n\\[crash\\]   ");
    // The load address, for reading bare frame addresses against the program's debug file.
    EXPECT_DEATH(crashWithReport(), "\n\\[crash\\] programma geladen op ");
}
#else
TEST(CrashReportDeathTest, AccessViolationLogsCodeAndFrames) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(crashWithReport(),
                 "\\[crash\\] code c0000005\n"
                 "\\[crash\\]   [^\n]*touchBadAddress[^\n]*\n"
                 "(\\[crash\\]   [^\n]*\n)*");
}

// An abort is no structured exception on Windows; only the POSIX handler sees it.
TEST(CrashReportDeathTest, AbortIsReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            platform::installCrashHandler();
            std::raise(SIGABRT);
        },
        "\\[crash\\] code 40000015\n\\[crash\\]   ");
}
#endif

}  // namespace
}  // namespace tovrank
