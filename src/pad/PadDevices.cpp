/*
 * Finds, reads and drives game controllers: Sony pads as HID devices and Xbox pads through a
 * separate interface. Each pollPads call runs the scans that are due, reads the waiting HID
 * reports, sends vibration or lights where needed, polls the Xbox slots and merges the inputs. The
 * slots in PadDevices carry the state between polls, and a HID slot is free exactly when it holds
 * no device. Before shutdown, releasePads stops the motors and releases the lights, which needs
 * the devices still open.
 */
#include "pad/PadDevices.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace tovrank {

namespace {

constexpr size_t reportBufferSize = 1024;
constexpr int32_t maximumReportLength = 1024;
constexpr int32_t readsPerPoll = 64;
constexpr uint32_t firstRescanMs = 500, secondRescanMs = 2000;
constexpr uint32_t xboxRetryMs = 2000;
// A DualSense over Bluetooth takes its light setting only once it has been running this long
// (sensor timestamp units).
constexpr uint32_t bluetoothLightsAfter = 10200000;
constexpr uint16_t genericDesktopPage = 1, joystickUsage = 4, gamePadUsage = 5;
constexpr uint8_t dualSenseCalibrationFeature = 0x09, dualSenseFirmwareFeature = 0x20;
constexpr uint8_t dualShock4ExtendedModeFeature = 0x05;

// A local static is built on first use, so logging works even during the start-up of other static
// objects.
PadLogSink& padLogSink() {
    static PadLogSink sink;
    return sink;
}

bool samePath(std::string_view a, std::string_view b) {
    // The four-iterator form makes paths of different length unequal. The casts are needed because
    // tolower is undefined for negative char values.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

const char* padName(const HidPadSlot& pad) {
    // Callers pass this to %s, so the names that sonyPadName returns must be zero-terminated.
    return sonyPadName(pad.kind, pad.productId).data();
}

// The Sony controllers this engine reads, and only through their game-pad interface.
bool acceptableDevice(const platform::HidDeviceFacts& facts, SonyPadKind& kind) {
    if (facts.vendorId != sonyVendorId || !sonyPadKindOf(facts.productId, kind)) return false;
    // A controller can expose several HID interfaces; the usage check keeps the others from taking
    // a slot.
    if (facts.usagePage != genericDesktopPage ||
        (facts.usage != joystickUsage && facts.usage != gamePadUsage))
        return false;
    // The limit equals the size of readPad's buffer, so an accepted device's input report fits in
    // it.
    return facts.inputReportLength <= maximumReportLength && facts.outputReportLength <= maximumReportLength;
}

// Feature report `reportId` read into a buffer as long as the device's input reports.
std::vector<uint8_t> readFeatureReport(HidPadSlot& pad, uint8_t reportId) {
    std::vector<uint8_t> buffer(size_t(std::clamp(pad.inputReportLength, 64, maximumReportLength)), 0);
    // HID expects the report number in the first byte of the buffer, which the reply then
    // overwrites.
    buffer[0] = reportId;
    const int32_t length = pad.device->readFeature(buffer.data(), buffer.size());
    // A failed read yields an empty vector.
    buffer.resize(length > 0 ? std::min(size_t(length), buffer.size()) : 0);
    return buffer;
}

void logConnected(const HidPadSlot& pad) {
    padLogPrintf("pad: %s connected (%s%s)\n", padName(pad),
                 pad.link == PadLink::Bluetooth ? "Bluetooth" : "USB", "");
    // The version is printed as hexadecimal digits: 0x0224 appears as 2.24.
    if (pad.kind == SonyPadKind::DualSense && pad.firmwareVersion != 0)
        padLogPrintf("pad: firmware %x.%02x, %s rumble\n", unsigned(pad.firmwareVersion >> 8),
                     unsigned(pad.firmwareVersion & 0xFF), pad.improvedRumble ? "improved" : "classic");
}

// Fills a free slot with an opened device; false when the device is not one of ours.
bool fillSlot(HidPadSlot& pad, std::unique_ptr<platform::HidDevice> device, const std::string& path) {
    const platform::HidDeviceFacts facts = device->facts();
    SonyPadKind kind;
    // Rejection comes before the slot is touched, so the slot stays free, and the device is
    // destroyed on return.
    if (!acceptableDevice(facts, kind)) return false;
    pad = HidPadSlot{};
    pad.device = std::move(device);
    pad.path = path;
    pad.kind = kind;
    pad.productId = facts.productId;
    pad.inputReportLength = facts.inputReportLength;
    pad.outputReportLength = facts.outputReportLength;
    // The link is told from the report length alone: 64 bytes count as USB, 78 as Bluetooth.
    pad.link = facts.inputReportLength > 64 ? PadLink::Bluetooth : PadLink::Usb;
    // Over Bluetooth nothing is written until handleReport has seen a full report.
    pad.outputEnabled = pad.link == PadLink::Usb;
    pad.present = true;
    if (kind == SonyPadKind::DualSense) {
        // This reply is dropped. The next one gives the firmware version, which together with the
        // product decides the rumble mode used in output reports.
        readFeatureReport(pad, dualSenseCalibrationFeature);
        pad.firmwareVersion = dualSenseFirmwareVersion(readFeatureReport(pad, dualSenseFirmwareFeature));
        pad.improvedRumble = dualSenseImprovedRumble(pad.productId, pad.firmwareVersion);
    } else if (pad.link == PadLink::Bluetooth) {
        readFeatureReport(pad, dualShock4ExtendedModeFeature);  // asks for the extended reports
    }
    return true;
}

HidPadSlot* freeSlot(PadDevices& devices) {
    for (HidPadSlot& pad : devices.hidPads)
        if (!pad.device) return &pad;
    return nullptr;
}

HidPadSlot* openPadWithPath(PadDevices& devices, const std::string& path) {
    for (HidPadSlot& pad : devices.hidPads)
        if (pad.device && samePath(pad.path, path)) return &pad;
    return nullptr;
}

void openInterface(PadDevices& devices, const std::string& path) {
    // A pad that is already open is only marked present; this keeps its state and saves it from
    // the sweep at the end of scanDevices.
    if (HidPadSlot* open = openPadWithPath(devices, path)) {
        open->present = true;
        return;
    }
    // The slot is found before the device is opened. With all slots taken the path is skipped, and
    // a later scan can pick it up.
    HidPadSlot* slot = freeSlot(devices);
    if (!slot) return;
    platform::HidOpenFailure failure = platform::HidOpenFailure::None;
    std::unique_ptr<platform::HidDevice> device = devices.hid->open(path, failure);
    if (!device) {
        // Scans repeat, so the hint is logged once per PadDevices. Other open failures are silent.
        if (failure == platform::HidOpenFailure::NoPermission && !devices.noPermissionLogged) {
            devices.noPermissionLogged = true;
            padLogPrintf(
                "pad: %s cannot be opened (no permission): install the udev rule "
                "dist/linux/70-tovrank-pads.rules into /etc/udev/rules.d/ and plug the controller in again\n",
                path.c_str());
        }
        return;
    }
    if (fillSlot(*slot, std::move(device), path)) logConnected(*slot);
}

void scanDevices(PadDevices& devices) {
    if (!devices.hid) return;
    // Mark and sweep: the flags are cleared, openInterface sets them for the paths found, and an
    // open pad left unmarked has gone.
    for (HidPadSlot& pad : devices.hidPads)
        pad.present = false;
    for (const std::string& path : devices.hid->sonyInterfacePaths())
        openInterface(devices, path);
    for (HidPadSlot& pad : devices.hidPads) {
        if (pad.device && !pad.present) {
            padLogPrintf("pad: %s disconnected\n", padName(pad));
            closePad(pad);
        }
    }
}

// Runs the scans that are due; true when one ran.
bool rescanWhenDue(PadDevices& devices, uint32_t deviceChangeCount, uint32_t nowMs) {
    // The first poll scans at once, with no follow-up.
    if (!devices.polledBefore) {
        devices.polledBefore = true;
        devices.seenDeviceChanges = deviceChangeCount;
        devices.scanAtMs = {nowMs, std::nullopt};
    } else if (deviceChangeCount != devices.seenDeviceChanges) {
        devices.seenDeviceChanges = deviceChangeCount;
        // One change leads to two scans, so a device that is not ready at the first can be found
        // at the second: a change at 10000 ms scans at 10500 and 12000. A further change replaces
        // both times.
        devices.scanAtMs = {nowMs + firstRescanMs, nowMs + secondRescanMs};
    }
    bool due = false;
    for (std::optional<uint32_t>& at : devices.scanAtMs) {
        // The signed difference stays right when the millisecond counter wraps: with now
        // 0xFFFFFFF0 and a due time of 0x10 it is -32, so not yet due.
        if (at && int32_t(nowMs - *at) >= 0) {
            at.reset();
            due = true;
        }
    }
    if (due) scanDevices(devices);
    return due;
}

void handleReport(HidPadSlot& pad, std::span<const uint8_t> report) {
    const PadReportResult result = decodeInputReport(pad.kind, pad.link, report);
    if (result.kind == PadReportResult::Kind::BadCrc) {
        // Logged for the first bad report only; the count starts again when the slot is reset. The
        // pad's last good input stays in force.
        if (pad.badCrcReports++ == 0)
            padLogPrintf("pad: DualSense Bluetooth report with a bad CRC (ignored)\n");
        return;
    }
    if (result.kind != PadReportResult::Kind::Decoded) return;
    // The first full report on a Bluetooth pad opens the way for writePadOutput.
    if (result.fullReport && !pad.outputEnabled) {
        pad.outputEnabled = true;
        if (pad.kind == SonyPadKind::DualSense) padLogPrintf("pad: DualSense full reports on\n");
    }
    pad.input = result.input;
    if (result.hasTimestamp) pad.sensorTimestamp = result.sensorTimestamp;
}

void readPad(HidPadSlot& pad) {
    uint8_t buffer[reportBufferSize];
    // Reads until nothing is waiting, so the newest decoded report wins. The cap keeps a pad that
    // reports quickly from holding up the poll.
    for (int32_t count = 0; count < readsPerPoll && pad.device; ++count) {
        const int32_t length = pad.device->readInput(buffer, sizeof buffer);
        if (length == 0) return;
        // A negative length means the device is lost. The slot is emptied here, so the caller must
        // check the device again afterwards.
        if (length < 0) {
            padLogPrintf("pad: %s disconnected\n", padName(pad));
            closePad(pad);
            return;
        }
        handleReport(pad, std::span<const uint8_t>(buffer, std::min(size_t(length), sizeof buffer)));
    }
}

bool lightsPending(const PadDevices& devices, const HidPadSlot& pad) {
    // Lights are set once per connection, because lightsSet lasts until the slot is reset.
    if (pad.kind != SonyPadKind::DualSense || pad.lightsSet || devices.noLights) return false;
    return pad.link == PadLink::Usb || pad.sensorTimestamp >= bluetoothLightsAfter;
}

void writePadOutput(PadDevices& devices, HidPadSlot& pad) {
    if (!pad.outputEnabled) return;
    const bool lights = lightsPending(devices, pad);
    // Writes only when something differs from what was last sent. A send that is refused or fails
    // leaves lastStrength alone, so the next poll tries again.
    if (pad.lastStrength == engineVibrationStrength && !lights) return;
    sendPadOutput(devices, pad, engineVibrationStrength, lights ? PadLights::Set : PadLights::None);
}

void pollXboxPads(PadDevices& devices, bool scanned, uint32_t nowMs) {
    if (!devices.xbox) return;
    for (size_t index = 0; index < devices.xboxPads.size(); ++index) {
        XboxPadSlot& slot = devices.xboxPads[index];
        // An empty slot is read only when a scan has just run or its retry time has come: a failed
        // read at 5000 ms is repeated at 7000.
        if (!slot.connected && !scanned && int32_t(nowMs - slot.retryAtMs) < 0) continue;
        platform::XboxPadRaw raw;
        if (!devices.xbox->read(int32_t(index), raw)) {
            if (slot.connected) padLogPrintf("pad: Xbox controller %d disconnected\n", int(index) + 1);
            slot = XboxPadSlot{};
            slot.retryAtMs = nowMs + xboxRetryMs;
            continue;
        }
        if (!slot.connected) {
            slot.connected = true;
            // No strength equals -1, so the first successful read always sends the vibration
            // setting.
            slot.lastVibration = -1;
            padLogPrintf("pad: Xbox controller %d connected (XInput)\n", int(index) + 1);
        }
        slot.input = decodeXboxReading(XboxPadReading{raw.buttons, raw.leftTrigger, raw.rightTrigger,
                                                      raw.leftX, raw.leftY, raw.rightX, raw.rightY});
        if (slot.lastVibration != engineVibrationStrength) {
            // Multiplying by 257 stretches 0 to 255 over the full 16-bit range: 255 becomes 65535
            // and 128 becomes 32896.
            const uint16_t motor = uint16_t(engineVibrationStrength * 257);
            // The value is recorded only on success, so a failed call is repeated at the next
            // poll.
            if (devices.xbox->setVibration(int32_t(index), motor, motor))
                slot.lastVibration = engineVibrationStrength;
        }
    }
}

}  // namespace

PadLogSink setPadLogSink(PadLogSink sink) {
    // The old sink is handed back so that the caller can restore it later.
    PadLogSink previous = std::move(padLogSink());
    padLogSink() = std::move(sink);
    return previous;
}

void padLogPrintf(const char* format, ...) {
    // Longer messages are cut to 511 characters.
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    // An empty sink means standard output, flushed after each message so that it appears at once.
    if (const PadLogSink& sink = padLogSink()) {
        sink(line);
        return;
    }
    std::fputs(line, stdout);
    std::fflush(stdout);
}

// Resets the whole slot, including kind and product, so a message that names the pad must be
// logged before this call.
void closePad(HidPadSlot& pad) {
    pad = HidPadSlot{};  // the device's destructor cancels its I/O and waits for it
}

// Returns 1 when a write was started, 0 when the previous one is still running and -1 when there
// is no device or the start failed.
int32_t sendPadOutput(PadDevices& devices, HidPadSlot& pad, uint8_t strength, PadLights lights) {
    if (!pad.device) return -1;
    if (pad.device->writePending()) return 0;
    std::vector<uint8_t> report =
        buildOutputReport(PadOutputTarget{pad.kind, pad.link, pad.improvedRumble}, strength, lights);
    // Shorter reports are filled with zeros up to the length the device declares; longer ones are
    // left as they are.
    if (pad.outputReportLength > int32_t(report.size())) report.resize(size_t(pad.outputReportLength), 0);
    uint32_t errorCode = 0;
    if (pad.device->startWrite(report.data(), report.size(), errorCode) < 0) {
        if (!devices.outputFailureLogged) {
            devices.outputFailureLogged = true;
            padLogPrintf("pad: %s: output report failed (error %lu)\n", padName(pad),
                         static_cast<unsigned long>(errorCode));
        }
        return -1;
    }
    // Recorded once the write has started, not when it has completed.
    pad.lastStrength = strength;
    if (lights == PadLights::Set) pad.lightsSet = true;
    return 1;
}

PadState pollPads(PadDevices& devices, bool enabled, uint32_t deviceChangeCount, uint32_t nowMs) {
    const bool scanned = rescanWhenDue(devices, deviceChangeCount, nowMs);
    std::vector<PadInput> inputs;
    for (HidPadSlot& pad : devices.hidPads) {
        if (!pad.device) continue;
        readPad(pad);
        // readPad may have closed the pad, and then it must add no input.
        if (!pad.device) continue;
        writePadOutput(devices, pad);
        inputs.push_back(pad.input);
    }
    pollXboxPads(devices, scanned, nowMs);
    for (const XboxPadSlot& slot : devices.xboxPads)
        if (slot.connected) inputs.push_back(slot.input);
    // Checked last, so a disabled game still drains reports, follows connections and drives
    // outputs; only the returned state is blank. No old reports pile up for when input is enabled
    // again.
    if (!enabled) return PadState{};
    return mergePads(inputs);
}

void releasePads(PadDevices& devices) {
    if (devices.xbox) {
        for (size_t index = 0; index < devices.xboxPads.size(); ++index) {
            const XboxPadSlot& slot = devices.xboxPads[index];
            if (slot.connected && slot.lastVibration > 0) devices.xbox->setVibration(int32_t(index), 0, 0);
        }
    }
    constexpr int32_t writeWaitMs = 200;
    for (HidPadSlot& pad : devices.hidPads) {
        if (!pad.device) continue;
        // Pads that were never sent a strength or a light setting need no final report.
        if (pad.outputEnabled && (pad.lastStrength > 0 || pad.lightsSet)) {
            // sendPadOutput refuses while a write is running, so the earlier one gets up to 200 ms
            // to finish.
            if (pad.device->writePending()) pad.device->waitForWrite(writeWaitMs);
            // The wait after a started write matters because closing the pad cancels its I/O,
            // which could lose the report that stops the motors.
            if (sendPadOutput(devices, pad, 0, pad.lightsSet ? PadLights::Release : PadLights::None) == 1)
                pad.device->waitForWrite(writeWaitMs);
        }
        closePad(pad);
    }
}

}  // namespace tovrank
