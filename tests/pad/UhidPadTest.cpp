// A virtual DualShock 4 made through the kernel's uhid device drives the real hidraw path: the scan
// finds and opens it, its input report is decoded, the motors-off report reaches it, and its removal
// closes the pad. Skipped where the kernel offers no uhid (or the test may not use it).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <linux/uhid.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "pad/PadDevices.h"
#include "platform/Platform.h"

namespace tovrank {
namespace {

// Generic desktop / game pad: input report 1 (63 bytes), output report 5 (31 bytes).
constexpr uint8_t reportDescriptor[] = {
    0x05, 0x01, 0x09, 0x05, 0xA1, 0x01, 0x85, 0x01, 0x06, 0x00, 0xFF, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75,
    0x08, 0x95, 0x3F, 0x09, 0x20, 0x81, 0x02, 0x85, 0x05, 0x95, 0x1F, 0x09, 0x21, 0x91, 0x02, 0xC0,
};

class VirtualPad {
  public:
    VirtualPad() : fd_(open("/dev/uhid", O_RDWR | O_CLOEXEC)) {}
    ~VirtualPad() {
        if (fd_ < 0) return;
        destroy();
        close(fd_);
    }
    bool opened() const { return fd_ >= 0; }

    bool create() {
        uhid_event event{};
        event.type = UHID_CREATE2;
        std::strcpy(reinterpret_cast<char*>(event.u.create2.name), "tovrank virtual DualShock 4");
        event.u.create2.rd_size = sizeof reportDescriptor;
        // Not on the USB bus, so that the kernel's own Sony driver leaves it to hid-generic.
        event.u.create2.bus = BUS_I2C;
        event.u.create2.vendor = 0x054C;
        event.u.create2.product = 0x05C4;
        std::memcpy(event.u.create2.rd_data, reportDescriptor, sizeof reportDescriptor);
        return write(fd_, &event, sizeof event) == ssize_t(sizeof event);
    }
    void destroy() {
        uhid_event event{};
        event.type = UHID_DESTROY;
        (void)!write(fd_, &event, sizeof event);
    }
    bool sendInput(const std::vector<uint8_t>& report) {
        uhid_event event{};
        event.type = UHID_INPUT2;
        event.u.input2.size = uint16_t(report.size());
        std::memcpy(event.u.input2.data, report.data(), report.size());
        return write(fd_, &event, sizeof event) == ssize_t(sizeof event);
    }
    // The next output report the host wrote, waiting up to a second; empty when none came.
    std::vector<uint8_t> nextOutput() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            pollfd ready{fd_, POLLIN, 0};
            if (poll(&ready, 1, 10) <= 0) continue;
            uhid_event event{};
            if (read(fd_, &event, sizeof event) <= 0) continue;
            if (event.type == UHID_OUTPUT)
                return std::vector<uint8_t>(event.u.output.data, event.u.output.data + event.u.output.size);
        }
        return {};
    }

  private:
    int fd_;
};

TEST(UhidPad, VirtualDualShock4ThroughTheHidrawPath) {
    VirtualPad pad;
    if (!pad.opened())
        GTEST_SKIP()
            << "no usable /dev/uhid (" << std::strerror(errno)
            << "): the virtual DualShock 4 needs the uhid kernel module and write access to /dev/uhid";
    platform::HidSystem* hid = platform::systemHidDevices();
    if (!hid) GTEST_SKIP() << "this build reads no HID devices (hidapi not found)";
    const std::vector<std::string> before = hid->sonyInterfacePaths();
    ASSERT_TRUE(pad.create());

    // Only the virtual pad is used: the HID system seen through a filter of the new paths.
    class NewDevicesOnly : public platform::HidSystem {
      public:
        NewDevicesOnly(platform::HidSystem& system, std::vector<std::string> old)
            : system_(system), old_(old) {}
        std::vector<std::string> sonyInterfacePaths() override {
            std::vector<std::string> paths;
            for (const std::string& path : system_.sonyInterfacePaths())
                if (std::find(old_.begin(), old_.end(), path) == old_.end()) paths.push_back(path);
            return paths;
        }
        std::unique_ptr<platform::HidDevice> open(const std::string& path,
                                                  platform::HidOpenFailure& failure) override {
            return system_.open(path, failure);
        }

      private:
        platform::HidSystem& system_;
        std::vector<std::string> old_;
    } newOnly(*hid, before);

    std::vector<std::string> log;
    setPadLogSink([&log](std::string_view line) { log.emplace_back(line); });
    PadDevices devices;
    devices.hid = &newOnly;
    uint32_t now = 1000, changes = 0;
    // The hidraw node appears shortly after the device is made.
    for (int attempt = 0; attempt < 100 && !devices.hidPads[0].device; ++attempt) {
        platform::sleepMilliseconds(20);
        pollPads(devices, true, ++changes, now += 600);
        pollPads(devices, true, changes, now += 600);
    }
    ASSERT_TRUE(devices.hidPads[0].device) << "the virtual pad was not opened";
    EXPECT_EQ(log.front(), "pad: DualShock 4 connected (USB)\n");

    std::vector<uint8_t> motorsOff = pad.nextOutput();
    ASSERT_GE(motorsOff.size(), 6u);
    EXPECT_EQ(motorsOff[0], 0x05);
    EXPECT_EQ(motorsOff[1], 0x01);

    std::vector<uint8_t> report(64, 0);
    report[0] = 0x01;
    report[1] = report[2] = report[3] = report[4] = 128;
    report[5] = 0x28;  // cross, hat released
    ASSERT_TRUE(pad.sendInput(report));
    PadState state;
    for (int attempt = 0; attempt < 100 && state.buttons != PadSouth; ++attempt) {
        platform::sleepMilliseconds(10);
        state = pollPads(devices, true, changes, now += 10);
    }
    EXPECT_EQ(state.buttons, PadSouth);

    pad.destroy();
    for (int attempt = 0; attempt < 100 && devices.hidPads[0].device; ++attempt) {
        platform::sleepMilliseconds(10);
        pollPads(devices, true, changes, now += 10);
    }
    EXPECT_FALSE(devices.hidPads[0].device);
    EXPECT_EQ(log.back(), "pad: DualShock 4 disconnected\n");
    setPadLogSink({});
}

}  // namespace
}  // namespace tovrank
