// Game controller input reports: decoded directly, and read by an open controller that then writes
// its output report. First byte: bit 0 DualSense (else DualShock 4), bit 1 Bluetooth (else USB);
// the rest is one report, report id first.
#include <cstdlib>

#include "FuzzSupport.h"
#include "pad/PadDevices.h"

using namespace tovrank;

namespace {

// Both comparisons are false for NaN, so a NaN axis or trigger counts as out of range too.
bool inRange(float value, float low, float high) {
    return value >= low && value <= high;
}

// Bits 0 to 17 are the buttons a decoder may set. An abort is what the fuzzer records as a failing
// input.
void checkInput(const PadInput& input) {
    if (input.buttons >= (1u << 18) || !inRange(input.leftX, -1, 1) || !inRange(input.leftY, -1, 1) ||
        !inRange(input.rightX, -1, 1) || !inRange(input.rightY, -1, 1) || !inRange(input.leftTrigger, 0, 1) ||
        !inRange(input.rightTrigger, 0, 1))
        std::abort();
}

// A controller that delivers the one report, then nothing; writes go nowhere.
class OneReportDevice : public platform::HidDevice {
  public:
    // The report is kept as a view, so its bytes must outlive the device.
    OneReportDevice(platform::HidDeviceFacts facts, Bytes report) : facts_(facts), report_(report) {}
    const platform::HidDeviceFacts& facts() const override { return facts_; }
    int32_t readInput(uint8_t* buffer, size_t capacity) override {
        // A second read returns 0, so a caller that reads until nothing is left comes to an end.
        if (delivered_ || report_.empty()) return 0;
        delivered_ = true;
        const size_t length = std::min(capacity, report_.size());
        std::copy(report_.begin(), report_.begin() + long(length), buffer);
        return int32_t(length);
    }
    int32_t startWrite(const uint8_t* report, size_t length, uint32_t&) override {
        // 32 is the smallest report length in the facts given below; a shorter output report stops
        // the run.
        if (length < 32 || !report) std::abort();
        return 1;
    }
    bool writePending() override { return false; }
    void waitForWrite(int32_t) override {}
    int32_t readFeature(uint8_t*, size_t) override { return 0; }

  private:
    platform::HidDeviceFacts facts_;
    Bytes report_;
    bool delivered_ = false;
};

// Opening makes a fresh device, so a pad that is closed and reopened gets the same report again.
class OneDeviceSystem : public platform::HidSystem {
  public:
    OneDeviceSystem(platform::HidDeviceFacts facts, Bytes report) : facts_(facts), report_(report) {}
    std::vector<std::string> sonyInterfacePaths() override { return {"pad"}; }
    std::unique_ptr<platform::HidDevice> open(const std::string&, platform::HidOpenFailure&) override {
        return std::make_unique<OneReportDevice>(facts_, report_);
    }

  private:
    platform::HidDeviceFacts facts_;
    Bytes report_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceLog();
    // The static initialiser runs on the first input and sets the sink once for the whole process.
    static const bool quiet = [] {
        setPadLogSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    const bool dualSense = data[0] & 1, bluetooth = data[0] & 2;
    const Bytes report = fuzz::inputBytes(data + 1, size - 1);
    // An input of one byte gives an empty report, which must still decode to values in range.
    const PadReportResult result =
        decodeInputReport(dualSense ? SonyPadKind::DualSense : SonyPadKind::DualShock4,
                          bluetooth ? PadLink::Bluetooth : PadLink::Usb, report);
    checkInput(result.input);

    // The same two bits choose the identity and the report lengths, so the polled device matches
    // the direct decode.
    const platform::HidDeviceFacts facts{
        sonyVendorId,        uint16_t(dualSense ? 0x0CE6 : 0x05C4), 1, 5, bluetooth ? 547 : 64,
        bluetooth ? 547 : 32};
    // Declared before the devices that point to it, so it is destroyed after them.
    OneDeviceSystem system(facts, report);
    PadDevices devices;
    devices.hid = &system;
    checkInput(pollPads(devices, true, 0, 1000));
    // The device's one report may be used up by now; the input must stay in range without a new
    // one.
    checkInput(pollPads(devices, true, 0, 1010));
    releasePads(devices);
    return 0;
}
