// The open controllers against fake HID devices and a fake Xbox-type controller source: scans and
// hot-plugging, reports, output reports, log lines and exit.
#include <gtest/gtest.h>
#include <zlib.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pad/PadDevices.h"

namespace tovrank {
namespace {

using Bytes = std::vector<uint8_t>;

// What a fake device has been asked and what it answers.
struct FakeDeviceScript {
    // Handed out by reference through facts(), so a test fills it in before the poll that opens
    // the device.
    platform::HidDeviceFacts facts;
    std::deque<Bytes> inputs;  // reports waiting to be read
    bool fail = false;         // the next read fails (the device was unplugged)
    // The write is refused with an error code and nothing is added to `writes`.
    bool writesFail = false;
    // The write is accepted and recorded, but the device then counts as busy until waitForWrite.
    bool writeStaysPending = false;
    std::map<uint8_t, Bytes> features;  // answers to feature reads by report id
    std::vector<Bytes> writes;
    // Ids are recorded even when `features` holds no answer for them, so a test can check requests
    // whose reply does not matter.
    std::vector<uint8_t> featureReads;
    // Counted by the FakeDevice destructor: 1 means opened and let go again, 0 means never opened
    // or still held.
    int closed = 0;
};

// Works on a script it does not own, so a test can queue reports or switch failures on while the
// device is open. The script must outlive the device, because the destructor still writes to it.
class FakeDevice : public platform::HidDevice {
  public:
    explicit FakeDevice(FakeDeviceScript& script) : script_(script) {}
    ~FakeDevice() override { ++script_.closed; }
    const platform::HidDeviceFacts& facts() const override { return script_.facts; }
    // Gives -1 for a failed read, 0 when nothing is waiting, otherwise the number of bytes copied.
    // Failure is tested first, so reports still queued are not delivered once `fail` is set.
    int32_t readInput(uint8_t* buffer, size_t capacity) override {
        if (script_.fail) return -1;
        if (script_.inputs.empty()) return 0;
        // Copied before pop_front, which destroys the element; a reference would dangle.
        const Bytes report = script_.inputs.front();
        script_.inputs.pop_front();
        const size_t length = std::min(capacity, report.size());
        std::copy(report.begin(), report.begin() + long(length), buffer);
        return int32_t(length);
    }
    // Gives 0 while an earlier write is pending, -1 on failure and 1 when accepted. `errorCode` is
    // set on failure alone.
    int32_t startWrite(const uint8_t* report, size_t length, uint32_t& errorCode) override {
        if (pending_) return 0;
        if (script_.writesFail) {
            // FailedAndPendingWrites expects this same number in its log line.
            errorCode = 1167;
            return -1;
        }
        script_.writes.emplace_back(report, report + length);
        pending_ = script_.writeStaysPending;
        return 1;
    }
    bool writePending() override { return pending_; }
    // Completes the write at once, whatever waiting time is passed.
    void waitForWrite(int32_t) override { pending_ = false; }
    // On entry buffer[0] holds the id of the wanted report; the answer then overwrites it. The id
    // must therefore be recorded and looked up before the copy.
    int32_t readFeature(uint8_t* buffer, size_t length) override {
        script_.featureReads.push_back(buffer[0]);
        auto answer = script_.features.find(buffer[0]);
        if (answer == script_.features.end()) return 0;
        // A scripted answer shorter than the buffer gives its own length back, which is how a
        // 45-byte firmware answer looks short to the caller.
        const size_t count = std::min(length, answer->second.size());
        std::copy(answer->second.begin(), answer->second.begin() + long(count), buffer);
        return int32_t(count);
    }

  private:
    FakeDeviceScript& script_;
    // Kept in the device and not in the script, so a reopened path starts with no write pending.
    bool pending_ = false;
};

class FakeHid : public platform::HidSystem {
  public:
    // A std::map keeps references to its elements valid while others are inserted, which the open
    // devices and the tests' `script` references rely on. It also lists paths in sorted order.
    // Merely naming a path with [] creates a device there.
    std::map<std::string, FakeDeviceScript> devices;  // devices by path
    // Affects the listing alone: open() would still succeed for such a path.
    std::set<std::string> unplugged;                  // devices no longer listed
    // These paths are listed in each scan, but opening one gives null and the stored reason.
    std::map<std::string, platform::HidOpenFailure> refusals;
    int scans = 0;

    std::vector<std::string> sonyInterfacePaths() override {
        ++scans;
        std::vector<std::string> paths;
        for (const auto& [path, script] : devices)
            if (!unplugged.count(path)) paths.push_back(path);
        for (const auto& [path, failure] : refusals)
            paths.push_back(path);
        return paths;
    }
    std::unique_ptr<platform::HidDevice> open(const std::string& path,
                                              platform::HidOpenFailure& failure) override {
        if (auto refusal = refusals.find(path); refusal != refusals.end()) {
            failure = refusal->second;
            return nullptr;
        }
        auto found = devices.find(path);
        if (found == devices.end()) {
            failure = platform::HidOpenFailure::Other;
            return nullptr;
        }
        // Each opening makes a new device on the same script, so `closed` and `writes` add up over
        // reconnections.
        return std::make_unique<FakeDevice>(found->second);
    }
};

class FakeXbox : public platform::XboxPadSystem {
  public:
    // Keyed by slot counted from 0, while the log lines count from 1: slot 1 is "Xbox controller
    // 2".
    std::map<int32_t, platform::XboxPadRaw> connected;
    // Reads of empty slots are recorded too, which lets a test show that a slot was not even
    // asked.
    std::vector<int32_t> reads;
    std::vector<std::pair<int32_t, uint16_t>> vibrations;

    bool read(int32_t slot, platform::XboxPadRaw& state) override {
        reads.push_back(slot);
        auto found = connected.find(slot);
        if (found == connected.end()) return false;
        state = found->second;
        return true;
    }
    // Succeeds for any slot and keeps just the left strength; the right one is dropped.
    bool setVibration(int32_t slot, uint16_t left, uint16_t) override {
        vibrations.emplace_back(slot, left);
        return true;
    }
};

// The fields are vendor, product, usage page, usage, input length and output length. Page 1 with
// usage 5 is a game pad in the HID usage tables. The output lengths exceed those of the built
// reports, so the tests can see the padding.
platform::HidDeviceFacts sonyFacts(uint16_t product, bool bluetooth) {
    return platform::HidDeviceFacts{0x054C, product, 1, 5, bluetooth ? 547 : 64, bluetooth ? 547 : 48};
}

Bytes dualShock4Usb(uint8_t buttons0) {
    Bytes report(64, 0);
    report[0] = 0x01;
    // 128 is a centred stick axis; a 0 left here would read as fully left or up.
    report[1] = report[2] = report[3] = report[4] = 128;
    // The low four bits are the hat, where 8 means released, and the high four are the face
    // buttons: 0x28 is cross alone.
    report[5] = buttons0;
    return report;
}

// A 78-byte Bluetooth report whose fields start at byte 2, with the timestamp at bytes 29 to 32
// and the CRC in the last four bytes. The CRC must be computed last, since it covers the 74 bytes
// before it.
Bytes dualSenseFull(uint32_t timestamp, bool goodCrc = true) {
    Bytes report(78, 0);
    report[0] = 0x31;
    report[2] = report[3] = report[4] = report[5] = 128;
    report[9] = 0x28;  // cross
    // Lowest byte first: 5000000 is 0x004C4B40 and is stored as 40 4B 4C 00.
    for (int index = 0; index < 4; ++index)
        report[29 + size_t(index)] = uint8_t(timestamp >> (8 * index));
    // This byte goes into the CRC ahead of the report but is not part of the report itself.
    uint8_t header = 0xA1;
    uint32_t crc = uint32_t(crc32(crc32(0, &header, 1), report.data(), 74));
    // Flipping one bit is enough for a mismatch and leaves the other fields intact.
    if (!goodCrc) crc ^= 1;
    for (int index = 0; index < 4; ++index)
        report[74 + size_t(index)] = uint8_t(crc >> (8 * index));
    return report;
}

Bytes firmwareFeature(uint16_t version, size_t length = 64) {
    Bytes feature(length, 0);
    feature[0] = 0x20;
    // The version takes bytes 44 and 45, low byte first, so it needs 46 bytes. A shorter length
    // gives an answer without a version and keeps the writes inside the buffer.
    if (length >= 46) {
        feature[44] = uint8_t(version);
        feature[45] = uint8_t(version >> 8);
    }
    return feature;
}

class PadDevicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The sink is not part of the fixture but captures `this`, so TearDown has to clear it
        // before `log` goes away.
        setPadLogSink([this](std::string_view line) { log.emplace_back(line); });
        devices.hid = &hid;
        devices.xbox = &xbox;
    }
    void TearDown() override { setPadLogSink({}); }

    // Moves the clock first and then polls, so `afterMs` is the time since the previous poll; the
    // first default poll happens at 5010. Passing false for `enabled` stands for the window being
    // out of the foreground.
    PadState poll(uint32_t afterMs = 10, bool enabled = true) {
        nowMs += afterMs;
        return pollPads(devices, enabled, deviceChanges, nowMs);
    }

    // Declared before `devices`, so it is destroyed after it: pads still open at the end of a test
    // count their closing in scripts that live here.
    FakeHid hid;
    FakeXbox xbox;
    PadDevices devices;
    std::vector<std::string> log;
    // Raising this by one stands for a device-change notification.
    uint32_t deviceChanges = 0;
    uint32_t nowMs = 5000;
};

// One poll is enough to scan, open the pad, read the queued report and write the first output
// report.
TEST_F(PadDevicesTest, DualShock4OverUsbIsFoundReadAndSentMotorsOff) {
    FakeDeviceScript& script = hid.devices["/dev/hidraw3"];
    script.facts = sonyFacts(0x05C4, false);
    script.inputs = {dualShock4Usb(0x28)};
    const PadState state = poll();
    EXPECT_EQ(state.buttons, PadSouth);
    EXPECT_EQ(log, (std::vector<std::string>{"pad: DualShock 4 connected (USB)\n"}));
    ASSERT_EQ(script.writes.size(), 1u);
    // The 32-byte USB report is filled up with 16 zero bytes to the 48 given by sonyFacts.
    Bytes expected(48, 0);  // the device's output length is the longer
    expected[0] = 0x05;
    expected[1] = 0x01;
    EXPECT_EQ(script.writes[0], expected);
    // Strength 0 has been written: nothing more to send.
    poll();
    EXPECT_EQ(script.writes.size(), 1u);
    EXPECT_TRUE(script.featureReads.empty());
    // The last report stays in force when no new one arrives.
    EXPECT_EQ(poll().buttons, PadSouth);
}

TEST_F(PadDevicesTest, OnlyAcceptableDevicesOpen) {
    struct Case {
        const char* name;
        platform::HidDeviceFacts facts;
    };
    // Fields in the order of sonyFacts: vendor, product, usage page, usage, input length, output
    // length. The lengths of 1025 lie beyond what is accepted.
    const Case cases[] = {
        {"other vendor", {0x045E, 0x05C4, 1, 5, 64, 32}},
        {"other product", {0x054C, 0x0268, 1, 5, 64, 32}},
        {"not a game pad page", {0x054C, 0x05C4, 12, 1, 64, 32}},
        {"keyboard usage", {0x054C, 0x05C4, 1, 6, 64, 32}},
        {"input reports too long", {0x054C, 0x05C4, 1, 5, 1025, 32}},
        {"output reports too long", {0x054C, 0x05C4, 1, 4, 64, 1025}},
    };
    for (const Case& c : cases)
        hid.devices[c.name].facts = c.facts;
    poll();
    EXPECT_TRUE(log.empty());
    // The facts come from an opened device, so a rejected one has been opened and must be let go
    // again, exactly once here.
    for (const Case& c : cases)
        EXPECT_EQ(hid.devices[c.name].closed, 1) << c.name;
    for (const HidPadSlot& pad : devices.hidPads)
        EXPECT_FALSE(pad.device);
}

TEST_F(PadDevicesTest, AtMostFourPadsAndEachOnce) {
    for (const char* path : {"a", "b", "c", "d", "e"})
        hid.devices[path].facts = sonyFacts(0x09CC, false);
    // Paths come sorted, so "a" to "d" take the four slots and "e" finds none free.
    poll();
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(hid.devices["e"].closed, 0);
    EXPECT_TRUE(hid.devices["e"].writes.empty());
    // A rescan finds the same paths (in any case) open and opens nothing twice.
    hid.unplugged.insert("e");
    ++deviceChanges;
    poll(10);
    // 600 ms after the change was noticed the first of its two rescans has run and the second, at
    // two seconds, has not: two scans with the initial one.
    poll(600);
    EXPECT_EQ(hid.scans, 2);
    EXPECT_EQ(log.size(), 4u);
}

// Times count from the poll that notices the change. Noticed at 10020, it brings no scan at 10510
// (490 ms), one at 10520 (500 ms) and one at 12020 (2000 ms), and then no more.
TEST_F(PadDevicesTest, RescansHalfASecondAndTwoSecondsAfterADeviceChange) {
    poll();
    EXPECT_EQ(hid.scans, 1);
    poll(5000);
    EXPECT_EQ(hid.scans, 1);  // no change, no scan
    ++deviceChanges;
    poll(10);
    EXPECT_EQ(hid.scans, 1);
    // Appears after the notification but before the scan, as a device does that takes a moment to
    // become ready.
    hid.devices["pad"].facts = sonyFacts(0x05C4, false);
    poll(490);
    EXPECT_EQ(hid.scans, 1);
    poll(10);
    EXPECT_EQ(hid.scans, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"pad: DualShock 4 connected (USB)\n"}));
    poll(1500);
    EXPECT_EQ(hid.scans, 3);
    poll(5000);
    EXPECT_EQ(hid.scans, 3);
}

TEST_F(PadDevicesTest, UnpluggingLogsOnceAndFreesTheSlot) {
    FakeDeviceScript& script = hid.devices["pad"];
    script.facts = sonyFacts(0x05C4, false);
    poll();
    // A failed read is enough to drop the pad, with no scan needed.
    script.fail = true;
    poll();
    EXPECT_EQ(script.closed, 1);
    poll();
    EXPECT_EQ(log, (std::vector<std::string>{"pad: DualShock 4 connected (USB)\n",
                                             "pad: DualShock 4 disconnected\n"}));
    EXPECT_FALSE(devices.hidPads[0].device);
    // Gone from a scan: the same line.
    script.fail = false;
    // The freed slot is used again: after the rescan the same path is back in slot 0.
    ++deviceChanges;
    poll(10);
    poll(500);
    EXPECT_TRUE(devices.hidPads[0].device);
    hid.unplugged.insert("pad");
    ++deviceChanges;
    poll(10);
    poll(500);
    EXPECT_EQ(log.back(), "pad: DualShock 4 disconnected\n");
    EXPECT_FALSE(devices.hidPads[0].device);
}

TEST_F(PadDevicesTest, DualSenseOverBluetoothWaitsForFullReportsAndItsTimestamp) {
    FakeDeviceScript& script = hid.devices["ds"];
    script.facts = sonyFacts(0x0CE6, true);
    script.features[0x20] = firmwareFeature(0x0224);
    // In this short report the buttons are at byte 5, where the full layout has a trigger: 0x48 is
    // circle with the hat released.
    script.inputs = {Bytes{0x01, 128, 128, 128, 128, 0x48, 0, 0, 0, 0}};
    EXPECT_EQ(poll().buttons, PadEast);  // simple mode, DualShock 4 layout
    // The script has no answer for 0x09, yet the pad opens and goes on to ask for 0x20, the
    // firmware.
    EXPECT_EQ(script.featureReads, (std::vector<uint8_t>{0x09, 0x20}));
    // Output is held back until a full report has arrived.
    EXPECT_TRUE(script.writes.empty());
    EXPECT_EQ(log, (std::vector<std::string>{"pad: DualSense connected (Bluetooth)\n",
                                             "pad: firmware 2.24, improved rumble\n"}));
    script.inputs = {dualSenseFull(5000000)};
    EXPECT_EQ(poll().buttons, PadSouth);
    EXPECT_EQ(log.back(), "pad: DualSense full reports on\n");
    ASSERT_EQ(script.writes.size(), 1u);  // motors off, lights not yet
    EXPECT_EQ(script.writes[0][0], 0x31);
    // 0x14 are the bits that claim the lights. The decision follows the controller's own timestamp
    // and not the poll clock: 5000000 is too early, 10200000 is late enough, though the polls are
    // 10 ms apart.
    EXPECT_EQ(script.writes[0][4] & 0x14, 0);
    script.inputs = {dualSenseFull(10200000)};
    poll();
    ASSERT_EQ(script.writes.size(), 2u);
    EXPECT_EQ(script.writes[1][4] & 0x14, 0x14);
    // The 78-byte report is padded to the device's output length.
    EXPECT_EQ(script.writes[1].size(), 547u);
    poll();
    EXPECT_EQ(script.writes.size(), 2u);
    // At exit the lights are released and the pad closed.
    releasePads(devices);
    ASSERT_EQ(script.writes.size(), 3u);
    // The light release bit stands alone in this byte, as in the "lights released" case of the
    // output report tests.
    EXPECT_EQ(script.writes[2][4], 0x08);
    EXPECT_EQ(script.closed, 1);
}

TEST_F(PadDevicesTest, BadCrcReportsAreDroppedAndLoggedOnce) {
    FakeDeviceScript& script = hid.devices["ds"];
    script.facts = sonyFacts(0x0CE6, true);
    // Both reports are taken in a single poll, so the counter reaches 2 while the line is logged
    // once.
    script.inputs = {dualSenseFull(1, false), dualSenseFull(2, false)};
    EXPECT_EQ(poll().buttons, 0u);
    EXPECT_EQ(
        std::count(log.begin(), log.end(), "pad: DualSense Bluetooth report with a bad CRC (ignored)\n"), 1);
    // A report with a bad CRC does not count as the full report that allows output.
    EXPECT_FALSE(devices.hidPads[0].outputEnabled);
    EXPECT_EQ(devices.hidPads[0].badCrcReports, 2u);
}

TEST_F(PadDevicesTest, NoLightsLeavesTheDualSenseLightsAlone) {
    devices.noLights = true;
    FakeDeviceScript& script = hid.devices["ds"];
    script.facts = sonyFacts(0x0CE6, false);
    script.features[0x20] = firmwareFeature(0x0100, 45);  // short: no firmware line, improved rumble
    poll();
    poll();
    ASSERT_EQ(script.writes.size(), 1u);
    // 0x02 is the flag value for improved rumble, where classic rumble gives 0x03. The zero in the
    // next byte shows that no light bit is claimed.
    EXPECT_EQ(script.writes[0][1], 0x02);
    EXPECT_EQ(script.writes[0][2], 0x00);
    EXPECT_EQ(log, (std::vector<std::string>{"pad: DualSense connected (USB)\n"}));
    releasePads(devices);
    // The lights were never taken over, so there is nothing to release and no further report.
    EXPECT_EQ(script.writes.size(), 1u);
}

TEST_F(PadDevicesTest, DualSenseUsbSetsLightsAtOnceWithClassicRumble) {
    FakeDeviceScript& script = hid.devices["ds"];
    script.facts = sonyFacts(0x0CE6, false);
    // 1.10 is below 2.24, the first version with improved rumble on this product. The log prints
    // the version's hex digits, so 0x0110 reads 1.10.
    script.features[0x20] = firmwareFeature(0x0110);
    poll();
    ASSERT_EQ(script.writes.size(), 1u);
    EXPECT_EQ(script.writes[0][1], 0x03);
    // Over USB the lights go out with the very first report, with no wait for a timestamp.
    EXPECT_EQ(script.writes[0][2], 0x14);
    EXPECT_EQ(log.back(), "pad: firmware 1.10, classic rumble\n");
}

TEST_F(PadDevicesTest, DualShock4OverBluetoothAsksForExtendedReports) {
    FakeDeviceScript& script = hid.devices["ds4"];
    script.facts = sonyFacts(0x05C4, true);
    poll();
    // Asking for this feature report is the whole request; the script gives no answer and the pad
    // carries on.
    EXPECT_EQ(script.featureReads, (std::vector<uint8_t>{0x05}));
    EXPECT_TRUE(script.writes.empty());
    Bytes extended(78, 0);
    extended[0] = 0x11;
    // Here the fields start at byte 3, two further on than over USB, which puts the buttons at
    // byte 7.
    extended[3] = extended[4] = extended[5] = extended[6] = 128;
    extended[7] = 0x88;
    script.inputs = {extended};
    EXPECT_EQ(poll().buttons, PadNorth);
    ASSERT_EQ(script.writes.size(), 1u);
    EXPECT_EQ(script.writes[0][0], 0x11);
}

TEST_F(PadDevicesTest, FailedAndPendingWrites) {
    FakeDeviceScript& script = hid.devices["pad"];
    script.facts = sonyFacts(0x05C4, false);
    script.writesFail = true;
    poll();
    poll();
    // Two failing polls give one line, so a broken link does not flood the log.
    EXPECT_EQ(std::count(log.begin(), log.end(), "pad: DualShock 4: output report failed (error 1167)\n"), 1);
    EXPECT_TRUE(devices.hidPads[0].device);  // the pad stays open
    script.writesFail = false;
    script.writeStaysPending = true;
    poll();
    // The report that failed is still owed, so it goes out on the first poll where writing works.
    EXPECT_EQ(script.writes.size(), 1u);
    // The accepted write is still pending, so nothing can be started and the result is 0.
    EXPECT_EQ(sendPadOutput(devices, devices.hidPads[0], 0, PadLights::None), 0);
}

TEST_F(PadDevicesTest, UnopenablePadNamesTheFixOnce) {
    hid.refusals["/dev/hidraw5"] = platform::HidOpenFailure::NoPermission;
    hid.refusals["/dev/hidraw6"] = platform::HidOpenFailure::Other;
    poll();
    ++deviceChanges;
    poll(10);
    poll(600);
    // The refusal for lack of permission is logged once over two scans; the other kind of refusal
    // logs nothing.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("/dev/hidraw5"), std::string::npos);
    EXPECT_NE(log[0].find("70-tovrank-pads.rules"), std::string::npos);
}

TEST_F(PadDevicesTest, XboxControllersComeAndGo) {
    // Fields are buttons, left and right trigger, then left x, left y, right x, right y. This is
    // A, a full right trigger and the left stick up, which comes out as -1 because y points down
    // in PadState.
    xbox.connected[1] = platform::XboxPadRaw{0x1000, 0, 255, 0, 32767, 0, 0};
    PadState state = poll();
    EXPECT_EQ(state.buttons, PadSouth | PadRightTrigger);
    EXPECT_FLOAT_EQ(state.leftY, -1);
    EXPECT_EQ(log, (std::vector<std::string>{"pad: Xbox controller 2 connected (XInput)\n"}));
    // A newly found controller gets its motors set to 0 once.
    EXPECT_EQ(xbox.vibrations, (std::vector<std::pair<int32_t, uint16_t>>{{1, 0}}));
    xbox.connected.clear();
    poll();
    poll();
    EXPECT_EQ(log.back(), "pad: Xbox controller 2 disconnected\n");
    EXPECT_EQ(std::count(log.begin(), log.end(), "pad: Xbox controller 2 disconnected\n"), 1);
    // Plugged in again: found within two seconds without any device-change notification.
    xbox.connected[1] = platform::XboxPadRaw{};
    xbox.reads.clear();
    poll(1000);
    // An empty slot is not asked again on each poll: at 1010 ms after the loss no slot is read, at
    // 2010 ms the controller is found.
    EXPECT_TRUE(xbox.reads.empty());
    poll(1000);
    EXPECT_EQ(log.back(), "pad: Xbox controller 2 connected (XInput)\n");
}

TEST_F(PadDevicesTest, OutOfTheForegroundEverythingIsZero) {
    xbox.connected[0] = platform::XboxPadRaw{0x1000, 255, 255, 32767, 0, 0, 0};
    // The pad is still found and read while disabled; only the state handed back is blank, so no
    // reconnection is needed when the window returns.
    const PadState state = poll(10, false);
    EXPECT_EQ(state.buttons, 0u);
    EXPECT_EQ(state.leftX, 0);
    EXPECT_EQ(state.leftTrigger, 0);
    EXPECT_TRUE(devices.xboxPads[0].connected);
}

TEST_F(PadDevicesTest, WithoutAnyDeviceSystemNothingHappens) {
    devices.hid = nullptr;
    devices.xbox = nullptr;
    EXPECT_EQ(poll().buttons, 0u);
    releasePads(devices);
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace tovrank
