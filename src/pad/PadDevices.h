// The open game controllers: finding the Sony controllers among the HID devices (up to four),
// reading and decoding their reports, writing their output reports, reading the Xbox-type
// controllers, and merging everything into one PadState per poll.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pad/PadMapping.h"
#include "pad/PadReport.h"
#include "platform/GamePads.h"

namespace tovrank {

struct HidPadSlot {
    std::unique_ptr<platform::HidDevice> device;  // null: the slot is empty
    std::string path;
    SonyPadKind kind = SonyPadKind::DualShock4;
    uint16_t productId = 0;
    PadLink link = PadLink::Usb;
    int32_t inputReportLength = 0, outputReportLength = 0;
    bool improvedRumble = true;
    uint16_t firmwareVersion = 0;
    bool outputEnabled = false;
    PadInput input;
    int32_t lastStrength = -1;  // −1: nothing written yet
    bool lightsSet = false;
    uint32_t sensorTimestamp = 0;
    uint32_t badCrcReports = 0;
    bool present = false;
};

struct XboxPadSlot {
    bool connected = false;
    uint32_t retryAtMs = 0;
    int32_t lastVibration = -1;
    PadInput input;
};

struct PadDevices {
    static constexpr size_t slotCount = 4;
    platform::HidSystem* hid = nullptr;       // null: no Sony controllers
    platform::XboxPadSystem* xbox = nullptr;  // null: no Xbox-type controllers
    bool noLights = false;                    // leave the DualSense lights alone
    std::array<HidPadSlot, slotCount> hidPads;
    std::array<XboxPadSlot, slotCount> xboxPads;
    bool polledBefore = false;
    uint32_t seenDeviceChanges = 0;
    std::array<std::optional<uint32_t>, 2> scanAtMs;
    bool outputFailureLogged = false;
    bool noPermissionLogged = false;
};

// The vibration strength the engine asks for: it never asks for any.
constexpr uint8_t engineVibrationStrength = 0;

// One poll at `nowMs`: rescans when due, reads every controller, writes output reports, merges.
// Not `enabled` (the window is not in the foreground): the merged state is all zero.
PadState pollPads(PadDevices& devices, bool enabled, uint32_t deviceChangeCount, uint32_t nowMs);
// Motors off and DualSense lights released where they were touched, then every controller closed.
void releasePads(PadDevices& devices);

// 1 written (started), 0 not now (the previous write is pending), −1 failed.
int32_t sendPadOutput(PadDevices& devices, HidPadSlot& pad, uint8_t strength, PadLights lights);
void closePad(HidPadSlot& pad);

// The controllers' log lines go to standard output; tests collect them instead.
using PadLogSink = std::function<void(std::string_view)>;
PadLogSink setPadLogSink(PadLogSink sink);
void padLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tovrank
