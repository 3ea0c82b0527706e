// Game controllers as the system offers them: raw HID devices for the Sony controllers, and
// Xbox-type controllers read in one fixed form (XInput on Windows, SDL's game-controller API
// elsewhere). The report formats and what the input means are decided above this layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tovrank::platform {

// What the system says about an opened HID device.
struct HidDeviceFacts {
    uint16_t vendorId = 0, productId = 0;
    uint16_t usagePage = 0, usage = 0;
    int32_t inputReportLength = 0, outputReportLength = 0;  // report id included; 0 when unknown
};

// One opened HID device. Reads and writes never block the caller for long.
class HidDevice {
  public:
    virtual ~HidDevice() = default;
    virtual const HidDeviceFacts& facts() const = 0;
    // The next input report that has arrived (report id first): its length, 0 when none is waiting,
    // −1 when the device failed (it was unplugged).
    virtual int32_t readInput(uint8_t* buffer, size_t capacity) = 0;
    // Starts writing an output report: 1 started, 0 not now (the previous write is still pending),
    // −1 failed with the system's error code in `errorCode`.
    virtual int32_t startWrite(const uint8_t* report, size_t length, uint32_t& errorCode) = 0;
    virtual bool writePending() = 0;
    // Waits up to `milliseconds` for a pending write to finish.
    virtual void waitForWrite(int32_t milliseconds) = 0;
    // Reads feature report `buffer[0]` into `buffer` (length bytes at most); bytes read, 0 on failure.
    virtual int32_t readFeature(uint8_t* buffer, size_t length) = 0;
};

// Why an open failed.
enum class HidOpenFailure { None, NoPermission, Other };

class HidSystem {
  public:
    virtual ~HidSystem() = default;
    // Paths of the present HID interfaces that may belong to a Sony controller.
    virtual std::vector<std::string> sonyInterfacePaths() = 0;
    // Opens an interface for reading and writing; null with the reason on failure.
    virtual std::unique_ptr<HidDevice> open(const std::string& path, HidOpenFailure& failure) = 0;
};

// An Xbox-type controller's state: XInput's button mask, triggers 0 … 255, sticks with y up.
struct XboxPadRaw {
    uint16_t buttons = 0;
    uint8_t leftTrigger = 0, rightTrigger = 0;
    int16_t leftX = 0, leftY = 0, rightX = 0, rightY = 0;
};

class XboxPadSystem {
  public:
    virtual ~XboxPadSystem() = default;
    // The controller in slot 0 … 3; false when none is connected there.
    virtual bool read(int32_t slot, XboxPadRaw& state) = 0;
    // Both motors (0 … 65535); false when it could not be written.
    virtual bool setVibration(int32_t slot, uint16_t left, uint16_t right) = 0;
};

// The system's HID devices; null where this build reads none.
HidSystem* systemHidDevices();
// The system's Xbox-type controllers, made ready on the first call; null when none can be read.
XboxPadSystem* systemXboxPads();
// Counts notifications that devices came or went (and, where the system sends none for raw HID
// devices, changes seen by looking).
uint32_t deviceChangeCount();
// Whether the player's window is the one receiving input.
bool mainWindowInForeground();

// SDL's stick y grows downward and its triggers run 0 … 32767; the XInput form has y up and 0 … 255.
constexpr int16_t upwardAxis(int16_t downward) {
    return downward == -32768 ? 32767 : int16_t(-downward);
}
constexpr uint8_t triggerByte(int16_t value) {
    return value <= 0 ? uint8_t(0) : uint8_t(int32_t(value) * 255 / 32767);
}

}  // namespace tovrank::platform
