// The save/load dialog as a system window of class "TovrankDlg": a list of the sixteen slots, the
// name box when saving, the default and cancel buttons, modal to the player window with a message
// loop of its own. Choices go to the driver, which decides what they mean.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <string>

#include "platform/Platform.h"
#include "platform/SaveDialog.h"

namespace tovrank::platform {

namespace {

// Runs one save or load choice from opening the window to closing it. runSystemSaveDialog builds
// the window and its controls, disables the owner and pumps messages until the driver reports that
// it is finished. The window procedure does not end the dialog: it records the outcome in the
// shared DialogRun, and the loop acts on it after the message has been handled. An accept passes
// selection and name to the driver, which may turn them down and so keep the loop going. Text
// crosses between the driver's code page and UTF-16 on the way.
constexpr wchar_t dialogClassName[] = L"TovrankDlg";
// Kept clear of IDOK (1) and IDCANCEL (2), since the buttons' ids arrive in the same WM_COMMAND
// switch.
constexpr int listId = 10, editId = 11;
constexpr int dialogWidth = 360, loadingHeight = 400, savingHeight = 440;
constexpr int nameBoxLimit = 40;
// Larger than the box limit because EM_SETLIMITTEXT restrains typing only: a name put in with
// SetWindowTextW may exceed 40 characters and is still read up to 63.
constexpr int nameReadLimit = 63;
constexpr UINT codePage = 1252;

// Lives on the stack of runSystemSaveDialog; the window holds a bare pointer to it, so it must
// outlast that link. A null `edit` marks loading, where there is no name to read.
struct DialogRun {
    SaveDialogDriver* driver = nullptr;
    HWND list = nullptr;
    HWND edit = nullptr;
    bool done = false;
    bool accepted = false;
};

std::wstring fromCodePage(const std::string& text) {
    // The conversion call treats a length of zero as an error, so empty text returns early.
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

// The text in the code page; `lossy` tells that some character had no place in it.
std::string toCodePage(const std::wstring& text, bool& lossy) {
    BOOL usedDefault = FALSE;
    lossy = false;
    if (text.empty()) return {};
    // Without WC_NO_BEST_FIT_CHARS a character such as U+0100 would quietly turn into a plain "A"
    // and `usedDefault` would not report it.
    const int length = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.data(), int(text.size()),
                                           nullptr, 0, "?", &usedDefault);
    std::string narrowText(size_t(length), '\0');
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.data(), int(text.size()), narrowText.data(),
                        length, "?", &usedDefault);
    lossy = usedDefault != FALSE;
    return narrowText;
}

DialogRun* runOf(HWND window) {
    return reinterpret_cast<DialogRun*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void finish(DialogRun& run, bool accepted) {
    run.done = true;
    run.accepted = accepted;
}

LRESULT CALLBACK dialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogRun* run = runOf(window);
    // Messages sent while the window is being created or destroyed find no run attached and get
    // the default handling.
    if (!run) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case WM_CLOSE:
            // Returning 0 keeps the window alive; the default handling would destroy it while the
            // loop still uses it.
            finish(*run, false);
            return 0;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            // Besides button clicks, Enter and Escape come in here as IDOK and IDCANCEL, sent by
            // IsDialogMessageW.
            if (id == IDOK) {
                finish(*run, true);
            } else if (id == IDCANCEL) {
                finish(*run, false);
            } else if (id == listId && code == LBN_DBLCLK) {
                finish(*run, true);
            } else if (id == listId && code == LBN_SELCHANGE) {
                run->driver->select(int(SendMessageW(run->list, LB_GETCURSEL, 0, 0)));
                if (run->edit) SetWindowTextW(run->edit, fromCodePage(run->driver->editText()).c_str());
            }
            return 0;
        }
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool registerDialogClass() {
    // Registered once per process, as a second registration of the same name would fail. A failed
    // first attempt is remembered too.
    static const bool registered = [] {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = dialogProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        // A system colour used as a class brush must be passed as its index plus one.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = dialogClassName;
        return RegisterClassW(&windowClass) != 0;
    }();
    return registered;
}

HWND makeControl(HWND dialog, const wchar_t* className, const std::wstring& text, DWORD style, int x, int y,
                 int width, int height, int id) {
    HWND control = CreateWindowExW(0, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, width,
                                   height, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleW(nullptr), nullptr);
    if (control)
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    return control;
}

HWND makeDialog(DialogRun& run, HWND owner) {
    SaveDialogDriver& driver = *run.driver;
    const bool loading = driver.loading();
    const int height = loading ? loadingHeight : savingHeight;
    RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner) GetWindowRect(owner, &area);
    // Centred on the owner, or on the screen without one: an owner from 100 to 900 gives (100 +
    // 900 - 360) / 2 = 320.
    const int x = (area.left + area.right - dialogWidth) / 2;
    const int y = (area.top + area.bottom - height) / 2;
    HWND dialog = CreateWindowExW(0, dialogClassName, fromCodePage(driver.title()).c_str(),
                                  WS_POPUP | WS_BORDER | WS_SYSMENU | WS_DLGFRAME, x, y, dialogWidth, height,
                                  owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!dialog) return nullptr;
    // From here on the window procedure handles messages itself, so `run` must stay at this
    // address until the pointer is cleared.
    SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&run));

    // LBS_NOTIFY is what makes the list report selection changes and double clicks. There is no
    // LBS_SORT, so a row's index stays equal to its slot's index. Controls are created in the
    // order in which Tab visits them.
    run.list = makeControl(dialog, L"LISTBOX", L"",
                           WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_USETABSTOPS, 10, 10, 334,
                           300, listId);
    for (int index = 0; index < 16; ++index)
        SendMessageW(run.list, LB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(fromCodePage(driver.slotLine(index)).c_str()));
    SendMessageW(run.list, LB_SETCURSEL, WPARAM(driver.selectedIndex()), 0);
    if (!loading) {
        makeControl(dialog, L"STATIC", fromCodePage(driver.nameLabel()), 0, 10, 320, 50, 20, -1);
        run.edit = makeControl(dialog, L"EDIT", L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 60, 316, 284,
                               24, editId);
        SendMessageW(run.edit, EM_SETLIMITTEXT, nameBoxLimit, 0);
    }
    const int buttonTop = loading ? 316 : 350;
    makeControl(dialog, L"BUTTON", fromCodePage(driver.acceptButton()), WS_TABSTOP | BS_DEFPUSHBUTTON, 164,
                buttonTop, 85, 28, IDOK);
    makeControl(dialog, L"BUTTON", fromCodePage(driver.cancelButton()), WS_TABSTOP | BS_PUSHBUTTON, 256,
                buttonTop, 85, 28, IDCANCEL);
    return dialog;
}

// After an accept: the driver takes the choice, or beeps and the dialog goes on.
void settleAccept(DialogRun& run) {
    SaveDialogDriver& driver = *run.driver;
    // The driver gets the selection, then the name, and only then the accept that uses both.
    driver.select(int(SendMessageW(run.list, LB_GETCURSEL, 0, 0)));
    bool refused = false;
    if (run.edit) {
        wchar_t buffer[nameReadLimit + 1] = {};
        GetWindowTextW(run.edit, buffer, nameReadLimit + 1);
        bool lossy = false;
        const std::string name = toCodePage(buffer, lossy);
        // A character the INI's code page cannot hold would be lost: the name stays for the player to mend.
        refused = lossy;
        if (refused)
            driver.refuseName();
        else
            driver.setEditText(name);
    }
    if (!refused) driver.accept();
    while (driver.takeBeep())
        MessageBeep(MB_ICONWARNING);
    // A refused choice clears the flag; otherwise the next message of any kind would repeat the
    // accept.
    if (!driver.finished()) run.done = false;
}

}  // namespace

// True means that the dialog ran, even if it was cancelled; false means that no window could be
// made and the driver was told neither accept nor cancel.
bool runSystemSaveDialog(SaveDialogDriver& driver) {
    if (!registerDialogClass()) return false;
    HWND owner = reinterpret_cast<HWND>(messageBoxOwner());
    DialogRun run;
    run.driver = &driver;
    HWND dialog = makeDialog(run, owner);
    if (!dialog) return false;
    ShowWindow(dialog, SW_SHOW);
    if (owner) EnableWindow(owner, FALSE);
    SetFocus(run.edit ? run.edit : run.list);
    MSG message;
    while (!driver.finished()) {
        // No window filter: the owner's paint messages and others of this thread must still be
        // served while the dialog is open.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            // GetMessageW has taken the quit message off the queue, so it is posted again with its
            // exit code. A result of -1 is an error and posts nothing.
            if (got == 0) PostQuitMessage(int(message.wParam));  // for the main loop to see
            driver.cancel();
            break;
        }
        if (!IsDialogMessageW(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (!run.done) continue;
        if (run.accepted)
            settleAccept(run);
        else
            driver.cancel();
    }
    // The owner is enabled before the dialog goes away; with it still disabled, Windows would
    // activate some other window.
    if (owner) EnableWindow(owner, TRUE);
    // Detaches `run` first, so that messages sent during destruction do not reach it.
    SetWindowLongPtrW(dialog, GWLP_USERDATA, 0);
    DestroyWindow(dialog);
    if (owner) SetForegroundWindow(owner);
    return true;
}

}  // namespace tovrank::platform
