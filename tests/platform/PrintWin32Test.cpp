// The Win32 printing path up to its dialog: with or without a printer installed it must come back
// without a crash. A watcher cancels any dialog or message box it opens, so that the test never waits
// on a window nobody sees; cancelled, nothing is printed.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/Printing.h"

namespace tovrank::platform {
namespace {

BOOL CALLBACK cancelWindowOfThisProcess(HWND window, LPARAM seen) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(window)) {
        reinterpret_cast<std::atomic<int>*>(seen)->fetch_add(1);
        PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    }
    return TRUE;
}

TEST(PrintWin32Test, ThePrintPathComesBackCancelledWhateverThePrinters) {
    std::atomic<bool> done{false};
    std::atomic<int> windowsCancelled{0};
    std::thread watcher([&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done && std::chrono::steady_clock::now() < giveUp) {
            EnumWindows(cancelWindowOfThisProcess, reinterpret_cast<LPARAM>(&windowsCancelled));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const uint32_t pixels[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    const PrintResult result = printPicture(pixels, 2, 2, true, "Tovrank & Plimbo");
    done = true;
    watcher.join();
    EXPECT_EQ(result.outcome, PrintOutcome::Cancelled)
        << result.detail << " (windows cancelled: " << windowsCancelled << ")";
    std::printf("print path: %s, windows cancelled: %d\n", result.detail.c_str(), windowsCancelled.load());
}

}  // namespace
}  // namespace tovrank::platform
