// Game controllers on Windows: HID devices found through SetupAPI and read and written with
// overlapped I/O (Sony controllers), XInput loaded at run time (Xbox-type controllers), the count of
// WM_DEVICECHANGE notifications, and whether the player's window is in the foreground.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// After windows.h, which they build on:
#include <winioctl.h>
// After winioctl.h, whose I/O control codes they use:
#include <hidclass.h>
#include <setupapi.h>
// MinGW declares the HID functions without C linkage.
extern "C" {
#include <hidsdi.h>
}
#include <xinput.h>

#include <algorithm>
#include <cwctype>

#include "platform/GamePads.h"
#include "platform/Platform.h"
#include "platform/win32/GamePadsWin32.h"
#include "platform/win32/WideText.h"

namespace tovrank::platform {

namespace {

// Upper bound in bytes for a report in either direction: longer reads, writes and feature requests
// are cut to it, so the fixed buffers in the device object cannot be overrun.
constexpr size_t reportBufferSize = 1024;
// An interface path of 299 characters is still listed, one of 300 is skipped.
constexpr size_t longestInterfacePath = 299;  // wide characters
constexpr DWORD featureWaitMs = 500;

// Overlapped I/O needs an event that stays signalled until it is reset, so each transfer resets
// its event before it starts. Creation can fail and leave a null handle, which the users of this
// type check for.
struct OwnedEvent {
    HANDLE handle = CreateEventW(nullptr, TRUE, TRUE, nullptr);  // manual reset, signalled
    ~OwnedEvent() {
        if (handle) CloseHandle(handle);
    }
};

// One open controller, polled without blocking. A read is kept in flight: open() starts the first,
// and readInput() collects a finished one and starts the next. At most one write runs beside it.
// The system writes into the buffers and OVERLAPPED members while a transfer is pending, so the
// object must stay at its address until both have ended.
class Win32HidDevice : public HidDevice {
  public:
    // Takes ownership of `file`; the destructor closes it, also when open() gives up on a device
    // it has already built.
    Win32HidDevice(HANDLE file, const HidDeviceFacts& facts) : file_(file), facts_(facts) {
        readOverlapped_.hEvent = readEvent_.handle;
        writeOverlapped_.hEvent = writeEvent_.handle;
    }
    ~Win32HidDevice() override {
        // CancelIo only asks for cancellation, and only for requests issued by the calling thread.
        // The waits that follow hold back destruction until the system has finished with the
        // buffers. The events are members, so they are closed after this body and still exist
        // during the waits.
        CancelIo(file_);
        DWORD transferred = 0;
        if (readPending_) GetOverlappedResult(file_, &readOverlapped_, &transferred, TRUE);
        if (writePending_) GetOverlappedResult(file_, &writeOverlapped_, &transferred, TRUE);
        CloseHandle(file_);
    }

    bool ready() const { return readEvent_.handle && writeEvent_.handle; }

    // Starts the next overlapped read; false when it failed outright.
    bool startRead() {
        // A reported length of 64 reads 64 bytes; 0 becomes 1 and 2000 becomes 1024.
        const DWORD length =
            DWORD(std::clamp<int32_t>(facts_.inputReportLength, 1, int32_t(reportBufferSize)));
        ResetEvent(readOverlapped_.hEvent);
        if (!ReadFile(file_, readBuffer_, length, nullptr, &readOverlapped_) &&
            GetLastError() != ERROR_IO_PENDING)
            return false;
        // Set also when ReadFile finished at once: the result is then still in the OVERLAPPED, and
        // readInput() fetches it the same way as a delayed one.
        readPending_ = true;
        return true;
    }

    const HidDeviceFacts& facts() const override { return facts_; }

    // Returns the number of bytes copied, 0 when no report has arrived yet, or -1 on failure. It
    // takes one report per call, so a caller that wants the newest state calls again until it gets
    // 0.
    int32_t readInput(uint8_t* buffer, size_t capacity) override {
        if (!readPending_ && !startRead()) return -1;
        DWORD transferred = 0;
        if (!GetOverlappedResult(file_, &readOverlapped_, &transferred, FALSE)) {
            const DWORD error = GetLastError();
            return error == ERROR_IO_INCOMPLETE || error == ERROR_IO_PENDING ? 0 : -1;
        }
        readPending_ = false;
        // With 78 bytes received and room for 64, 64 are copied and the other 14 are dropped.
        const size_t length = std::min<size_t>({transferred, capacity, reportBufferSize});
        std::copy(readBuffer_, readBuffer_ + length, buffer);
        startRead();  // a read that cannot start fails the next call
        return int32_t(length);
    }

    // Returns 1 when the write was started, 0 when the previous one is still running and nothing
    // was sent, or -1 with `errorCode` set. `errorCode` is left alone in the first two cases. The
    // report is copied first, so the caller may reuse its memory at once.
    int32_t startWrite(const uint8_t* report, size_t length, uint32_t& errorCode) override {
        if (writePending()) return 0;
        length = std::min(length, reportBufferSize);
        std::copy(report, report + length, writeBuffer_);
        ResetEvent(writeOverlapped_.hEvent);
        if (!WriteFile(file_, writeBuffer_, DWORD(length), nullptr, &writeOverlapped_) &&
            GetLastError() != ERROR_IO_PENDING) {
            errorCode = uint32_t(GetLastError());
            return -1;
        }
        writePending_ = true;
        return 1;
    }

    // Besides answering, this clears the flag once the write has ended, which is what lets
    // startWrite() accept the next report. A write that ended in an error counts as ended too, and
    // its error is not passed on.
    bool writePending() override {
        if (!writePending_) return false;
        DWORD transferred = 0;
        if (!GetOverlappedResult(file_, &writeOverlapped_, &transferred, FALSE) &&
            GetLastError() == ERROR_IO_INCOMPLETE)
            return true;
        writePending_ = false;
        return false;
    }

    void waitForWrite(int32_t milliseconds) override {
        if (writePending_) WaitForSingleObject(writeOverlapped_.hEvent, DWORD(std::max(milliseconds, 0)));
        // Refreshes the flag after the wait; after a timeout the write simply stays pending.
        writePending();
    }

    // Blocks for up to featureWaitMs and returns the bytes received, or 0 on failure. The same
    // buffer is input and output: the caller puts the report ID in its first byte, and the answer
    // overwrites it.
    int32_t readFeature(uint8_t* buffer, size_t length) override {
        OwnedEvent done;
        if (!done.handle) return 0;
        OVERLAPPED overlapped{};
        overlapped.hEvent = done.handle;
        ResetEvent(done.handle);
        DWORD transferred = 0;
        const DWORD size = DWORD(std::min(length, reportBufferSize));
        if (!DeviceIoControl(file_, IOCTL_HID_GET_FEATURE, buffer, size, buffer, size, &transferred,
                             &overlapped)) {
            if (GetLastError() != ERROR_IO_PENDING) return 0;
            if (WaitForSingleObject(done.handle, featureWaitMs) != WAIT_OBJECT_0) {
                CancelIo(file_);
                // The request refers to `overlapped` on this stack frame and to the caller's
                // buffer, so the function may not return before the cancelled request has really
                // ended.
                GetOverlappedResult(file_, &overlapped, &transferred, TRUE);
                return 0;
            }
            if (!GetOverlappedResult(file_, &overlapped, &transferred, FALSE)) return 0;
        }
        return int32_t(transferred);
    }

  private:
    HANDLE file_;
    HidDeviceFacts facts_;
    OwnedEvent readEvent_, writeEvent_;
    OVERLAPPED readOverlapped_{}, writeOverlapped_{};
    bool readPending_ = false, writePending_ = false;
    uint8_t readBuffer_[reportBufferSize]{};
    uint8_t writeBuffer_[reportBufferSize]{};
};

// Works on its own lower-case copy, so that "VID_054C" and "vid_054c" both match. This looks at
// the path text alone, without opening the device; the vendor ID itself is read later by
// readFacts().
bool containsSonyVendor(std::wstring path) {
    std::transform(path.begin(), path.end(), path.begin(),
                   [](wchar_t c) { return wchar_t(std::towlower(c)); });
    return path.find(L"054c") != std::wstring::npos;
}

// Vendor, product, usage and report lengths of an opened HID device; false when unreadable.
bool readFacts(HANDLE file, HidDeviceFacts& facts) {
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    if (!HidD_GetAttributes(file, &attributes)) return false;
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    if (!HidD_GetPreparsedData(file, &preparsed)) return false;
    HIDP_CAPS caps{};
    const bool capsRead = HidP_GetCaps(preparsed, &caps) == HIDP_STATUS_SUCCESS;
    // Freed before the result is checked, so that a failed HidP_GetCaps does not leak it. `facts`
    // is filled only after every query has succeeded.
    HidD_FreePreparsedData(preparsed);
    if (!capsRead) return false;
    facts.vendorId = attributes.VendorID;
    facts.productId = attributes.ProductID;
    facts.usagePage = caps.UsagePage;
    facts.usage = caps.Usage;
    facts.inputReportLength = caps.InputReportByteLength;
    facts.outputReportLength = caps.OutputReportByteLength;
    return true;
}

class Win32HidSystem : public HidSystem {
  public:
    std::vector<std::string> sonyInterfacePaths() override {
        std::vector<std::string> paths;
        GUID hidClass;
        HidD_GetHidGuid(&hidClass);
        HDEVINFO set =
            SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        if (set == INVALID_HANDLE_VALUE) return paths;
        SP_DEVICE_INTERFACE_DATA interfaceData{};
        interfaceData.cbSize = sizeof interfaceData;
        for (DWORD index = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &hidClass, index, &interfaceData);
             ++index) {
            DWORD size = 0;
            // This first call has no buffer and is expected to fail; it is made for the size it
            // reports, so its result is not checked.
            SetupDiGetDeviceInterfaceDetailW(set, &interfaceData, nullptr, 0, &size, nullptr);
            if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
            std::vector<uint8_t> storage(size);
            auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
            // The size of the fixed structure, not of the allocated buffer: SetupAPI rejects the
            // call otherwise.
            detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
            if (!SetupDiGetDeviceInterfaceDetailW(set, &interfaceData, detail, size, nullptr, nullptr))
                continue;
            const std::wstring path(detail->DevicePath);
            if (path.size() > longestInterfacePath || !containsSonyVendor(path)) continue;
            paths.push_back(narrow(path));
        }
        SetupDiDestroyDeviceInfoList(set);
        return paths;
    }

    std::unique_ptr<HidDevice> open(const std::string& path, HidOpenFailure& failure) override {
        // Set first so that each early return reports a failure; it becomes None only when the
        // first read is under way.
        failure = HidOpenFailure::Other;
        // The sharing flags allow other programs to have the device open as well. The overlapped
        // flag is what lets reads and writes return while still pending.
        HANDLE file =
            CreateFileW(widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (file == INVALID_HANDLE_VALUE) return nullptr;
        HidDeviceFacts facts;
        if (!readFacts(file, facts)) {
            // No device object owns the handle yet, so it is closed by hand here; after the next
            // step the destructor does it.
            CloseHandle(file);
            return nullptr;
        }
        auto device = std::make_unique<Win32HidDevice>(file, facts);
        if (!device->ready() || !device->startRead()) return nullptr;
        failure = HidOpenFailure::None;
        return device;
    }
};

// ---- XInput --------------------------------------------------------------------------------------

// The state as the extended export (ordinal 100) fills it: XINPUT_STATE with room to spare.
struct ExtendedState {
    XINPUT_STATE state;
    DWORD reserved[4];
};
using GetStateFunction = DWORD(WINAPI*)(DWORD, ExtendedState*);
using SetStateFunction = DWORD(WINAPI*)(DWORD, XINPUT_VIBRATION*);
constexpr const wchar_t* xinputLibraries[] = {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll"};
constexpr WORD extendedGetStateOrdinal = 100;

class XInputPads : public XboxPadSystem {
  public:
    // Tries the libraries in the listed order and keeps the first that offers both functions. The
    // state function is looked up by ordinal, then by name. The chosen library is never freed,
    // because the stored pointers lead into it.
    bool load() {
        for (const wchar_t* name : xinputLibraries) {
            HMODULE library = LoadLibraryW(name);
            if (!library) continue;
            FARPROC getState = GetProcAddress(library, MAKEINTRESOURCEA(extendedGetStateOrdinal));
            if (!getState) getState = GetProcAddress(library, "XInputGetState");
            FARPROC setState = GetProcAddress(library, "XInputSetState");
            if (getState && setState) {
                getState_ = reinterpret_cast<GetStateFunction>(reinterpret_cast<void*>(getState));
                setState_ = reinterpret_cast<SetStateFunction>(reinterpret_cast<void*>(setState));
                return true;
            }
            FreeLibrary(library);
        }
        return false;
    }

    // Needs a successful load(), since the pointer is not checked here; systemXboxPads() hands the
    // object out only after one. `raw` is unchanged when the call fails, as it does for an empty
    // slot.
    bool read(int32_t slot, XboxPadRaw& raw) override {
        ExtendedState extended{};
        if (getState_(DWORD(slot), &extended) != ERROR_SUCCESS) return false;
        const XINPUT_GAMEPAD& pad = extended.state.Gamepad;
        raw.buttons = pad.wButtons;
        raw.leftTrigger = pad.bLeftTrigger;
        raw.rightTrigger = pad.bRightTrigger;
        raw.leftX = pad.sThumbLX;
        raw.leftY = pad.sThumbLY;
        raw.rightX = pad.sThumbRX;
        raw.rightY = pad.sThumbRY;
        return true;
    }

    bool setVibration(int32_t slot, uint16_t left, uint16_t right) override {
        XINPUT_VIBRATION vibration{left, right};
        return setState_(DWORD(slot), &vibration) == ERROR_SUCCESS;
    }

  private:
    GetStateFunction getState_ = nullptr;
    SetStateFunction setState_ = nullptr;
};

uint32_t& deviceChanges() {
    static uint32_t count = 0;
    return count;
}

}  // namespace

// The count wraps from 4294967295 to 0, so a reader should test whether it differs from the last
// value seen, not whether it is larger.
void countDeviceChange() {
    ++deviceChanges();
}

HidSystem* systemHidDevices() {
    static Win32HidSystem system;
    return &system;
}

// The libraries are tried once, on the first call, and the outcome is kept: after a failure every
// later call returns null too. The object is static and must not be deleted by the caller.
XboxPadSystem* systemXboxPads() {
    static XInputPads pads;
    static const bool loaded = pads.load();
    return loaded ? &pads : nullptr;
}

uint32_t deviceChangeCount() {
    return deviceChanges();
}

bool mainWindowInForeground() {
    HWND foreground = GetForegroundWindow();
    // Windows can report no foreground window, for instance while activation is changing. The null
    // test keeps that from matching an owner value of 0.
    return foreground && reinterpret_cast<uintptr_t>(foreground) == messageBoxOwner();
}

}  // namespace tovrank::platform
