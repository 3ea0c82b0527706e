// The system save/load dialog of class "TovrankDlg", driven from a second thread as a player would:
// its controls and sizes, a selection copying the slot's name, the typed name and the default
// button, the beep on an empty slot while loading, a double click, the close box, and the player
// window disabled while it is open.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "platform/SaveDialog.h"
#include "platform/Window.h"

namespace tovrank {
namespace {

// A driver with the model's rules in small: names per slot, beeps on loading an empty slot.
class FakeDriver final : public platform::SaveDialogDriver {
  public:
    explicit FakeDriver(bool loading) : loading_(loading) { names_[2] = "Derde"; }

    bool loading() const override { return loading_; }
    std::string title() const override { return loading_ ? "Load game" : "Save game"; }
    std::string nameLabel() const override { return "Name:"; }
    std::string acceptButton() const override { return loading_ ? "Load" : "Save"; }
    std::string cancelButton() const override { return "Cancel"; }
    std::string slotLine(int index) const override {
        return std::to_string(index + 1) + ".\t" +
               (names_[size_t(index)].empty() ? "(empty)" : names_[size_t(index)]);
    }
    int selectedIndex() const override { return selected_; }
    void select(int index) override {
        selected_ = index;
        if (!loading_) edit_ = names_[size_t(index)];
    }
    std::string editText() const override { return edit_; }
    void setEditText(const std::string& text) override { edit_ = text; }
    void refuseName() override {
        ++beeps_;
        ++refusals;
    }
    void accept() override {
        if (loading_ && names_[size_t(selected_)].empty()) {
            ++beeps_;
            return;
        }
        finished_ = true;
        result_ = selected_ + 1;
    }
    void cancel() override { finished_ = true; }
    bool finished() const override { return finished_; }
    bool takeBeep() override {
        if (beeps_ == 0) return false;
        --beeps_;
        ++beepsTaken;
        return true;
    }

    int result_ = 0;
    int beepsTaken = 0;
    int refusals = 0;

  private:
    bool loading_;
    std::array<std::string, 16> names_;
    int selected_ = 0;
    std::string edit_;
    bool finished_ = false;
    int beeps_ = 0;
};

HWND waitForDialog(const std::atomic<bool>& gaveUp) {
    for (int attempt = 0; attempt < 500 && !gaveUp; ++attempt) {
        if (HWND dialog = FindWindowW(L"TovrankDlg", nullptr)) {
            if (IsWindowVisible(dialog)) return dialog;
        }
        Sleep(10);
    }
    return nullptr;
}

std::wstring textOf(HWND window) {
    wchar_t buffer[128] = {};
    GetWindowTextW(window, buffer, 128);
    return buffer;
}

// Runs the dialog while `player` acts on it from another thread; false when the system could not
// show it (no window system, as in runs without a display).
bool runWith(FakeDriver& driver, const std::function<void(HWND dialog)>& player) {
    std::atomic<bool> gaveUp = false;
    std::thread acting([&] {
        HWND dialog = waitForDialog(gaveUp);
        if (dialog) player(dialog);
    });
    const bool shown = platform::runSystemSaveDialog(driver);
    gaveUp = true;
    acting.join();
    return shown;
}

// The system has a window for the dialog to belong to (runs without a display have none).
bool windowSystemThere() {
    platform::WindowSettings settings;
    settings.title = "Tovrank save dialog test";
    return platform::windowExists() || platform::createWindow(settings);
}

void command(HWND dialog, int id, int code) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, code), 0);
}

TEST(SaveDialogWin32, SavingCopiesTheSelectedNameAndTakesTheTypedOne) {
    if (!windowSystemThere()) GTEST_SKIP() << "the system offers no window";
    FakeDriver driver(false);
    std::wstring copied, title;
    std::atomic<bool> stayedOpen = false;
    LRESULT limit = 0;
    RECT box = {};
    ASSERT_TRUE(runWith(driver, [&](HWND dialog) {
        GetWindowRect(dialog, &box);
        title = textOf(dialog);
        HWND list = GetDlgItem(dialog, 10);
        HWND edit = GetDlgItem(dialog, 11);
        limit = SendMessageW(edit, EM_GETLIMITTEXT, 0, 0);
        SendMessageW(list, LB_SETCURSEL, 2, 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(10, LBN_SELCHANGE), 0);
        copied = textOf(edit);
        SetWindowTextW(edit, L"Molen \u0151");  // a letter Windows-1252 lacks: refused, the dialog stays
        command(dialog, IDOK, BN_CLICKED);
        Sleep(300);
        stayedOpen = IsWindow(dialog) && IsWindowVisible(dialog);
        SetWindowTextW(edit, L"Molen \u00e9");
        command(dialog, IDOK, BN_CLICKED);
    }));
    EXPECT_EQ(title, L"Save game");
    EXPECT_EQ(box.right - box.left, 360);
    EXPECT_EQ(box.bottom - box.top, 440);
    EXPECT_EQ(limit, 40);
    EXPECT_EQ(copied, L"Derde");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(driver.refusals, 1);
    EXPECT_EQ(driver.beepsTaken, 1);
    EXPECT_EQ(driver.editText(), "Molen \xE9");
    EXPECT_EQ(driver.result_, 3);
}

TEST(SaveDialogWin32, LoadingAnEmptySlotBeepsAndADoubleClickLoads) {
    if (!windowSystemThere()) GTEST_SKIP() << "the system offers no window";
    FakeDriver driver(true);
    std::atomic<bool> openAfterBeep = false;
    ASSERT_TRUE(runWith(driver, [&](HWND dialog) {
        command(dialog, IDOK, BN_CLICKED);  // the first line, empty
        Sleep(200);
        openAfterBeep = IsWindow(dialog) && IsWindowVisible(dialog);
        SendMessageW(GetDlgItem(dialog, 10), LB_SETCURSEL, 2, 0);
        command(dialog, 10, LBN_SELCHANGE);
        command(dialog, 10, LBN_DBLCLK);
    }));
    EXPECT_TRUE(openAfterBeep);
    EXPECT_EQ(driver.beepsTaken, 1);
    EXPECT_EQ(driver.result_, 3);
}

TEST(SaveDialogWin32, TheCloseBoxCancelsAndThePlayerWindowIsDisabledMeanwhile) {
    if (!windowSystemThere()) GTEST_SKIP() << "the system offers no window";
    HWND owner = reinterpret_cast<HWND>(platform::messageBoxOwner());
    ASSERT_NE(owner, nullptr);
    FakeDriver driver(false);
    std::atomic<bool> ownerEnabled = true;
    std::atomic<HWND> ownerOfDialog = nullptr;
    ASSERT_TRUE(runWith(driver, [&](HWND dialog) {
        // Answered only once the dialog's own message loop runs, that is after the owner is disabled.
        SendMessageW(dialog, WM_NULL, 0, 0);
        ownerEnabled = IsWindowEnabled(owner) != FALSE;
        ownerOfDialog = GetWindow(dialog, GW_OWNER);
        PostMessageW(dialog, WM_CLOSE, 0, 0);
    }));
    EXPECT_FALSE(ownerEnabled);
    EXPECT_EQ(ownerOfDialog.load(), owner);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(driver.result_, 0);
    EXPECT_EQ(FindWindowW(L"TovrankDlg", nullptr), nullptr) << "the dialog is destroyed";
}

}  // namespace
}  // namespace tovrank
