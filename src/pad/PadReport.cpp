/*
 * Translates between the Sony controllers' raw report bytes and the program's own types, keeping
 * no state between calls. For input, decodeInputReport picks the field offset and layout from the
 * report id, controller kind and link, and decodePadLayout reads the sticks, triggers and buttons
 * from there. For output, buildOutputReport fills a zeroed buffer for the target and closes
 * Bluetooth reports with a CRC. Both directions share the CRC code but start it with different
 * header bytes.
 */
#include "pad/PadReport.h"

#include <algorithm>
#include <array>

#include "base/ByteReader.h"

namespace tovrank {

namespace {

constexpr PadButtonName buttonNames[] = {
    {PadUp, "up"},
    {PadDown, "down"},
    {PadLeft, "left"},
    {PadRight, "right"},
    {PadNorth, "north"},
    {PadSouth, "south"},
    {PadEast, "east"},
    {PadWest, "west"},
    {PadLeftShoulder, "leftShoulder"},
    {PadRightShoulder, "rightShoulder"},
    {PadBack, "back"},
    {PadStart, "start"},
    {PadLeftStick, "leftStick"},
    {PadRightStick, "rightStick"},
    {PadGuide, "guide"},
    {PadTouchpad, "touchpad"},
    {PadLeftTrigger, "leftTrigger"},
    {PadRightTrigger, "rightTrigger"},
};

// D-pad bits of the hat values 0 (up) … 7 (up-left), clockwise.
constexpr uint32_t hatDirections[8] = {
    PadUp,   PadUp | PadRight,  PadRight, PadDown | PadRight,
    PadDown, PadDown | PadLeft, PadLeft,  PadUp | PadLeft,
};

// In raw values the threshold lies between 63 (0.247) and 64 (0.251).
constexpr float triggerPressedAt = 0.25f;

// 128 is the centre and 255 gives exactly 1. A raw 0 would give −128 / 127, just below −1, which
// is why the result is clamped.
float stickValue(uint8_t value) {
    return std::clamp((float(value) - 128.0f) / 127.0f, -1.0f, 1.0f);
}

float triggerValue(uint8_t value) {
    return float(value) / 255.0f;
}

uint32_t buttonSet(uint8_t buttons0, uint8_t buttons1, uint8_t buttons2, uint8_t leftTrigger,
                   uint8_t rightTrigger) {
    uint32_t set = 0;
    // The low four bits hold a direction number and the high four are separate button bits. For
    // example 0x21 is hat 1 (up and right) with PadSouth. Hat values from 8 on mean no direction,
    // and the check also keeps the table index in range.
    const uint8_t hat = buttons0 & 0x0F;
    if (hat < 8) set |= hatDirections[hat];
    if (buttons0 & 0x10) set |= PadWest;
    if (buttons0 & 0x20) set |= PadSouth;
    if (buttons0 & 0x40) set |= PadEast;
    if (buttons0 & 0x80) set |= PadNorth;
    if (buttons1 & 0x01) set |= PadLeftShoulder;
    if (buttons1 & 0x02) set |= PadRightShoulder;
    if (buttons1 & 0x10) set |= PadBack;
    if (buttons1 & 0x20) set |= PadStart;
    if (buttons1 & 0x40) set |= PadLeftStick;
    if (buttons1 & 0x80) set |= PadRightStick;
    if (buttons2 & 0x01) set |= PadGuide;
    if (buttons2 & 0x02) set |= PadTouchpad;
    // A trigger counts as pressed from a quarter of its travel, or by its digital bit when the
    // controller reports no analogue value.
    if (triggerValue(leftTrigger) >= triggerPressedAt || (leftTrigger == 0 && (buttons1 & 0x04)))
        set |= PadLeftTrigger;
    // The digital bit counts only at an analogue value of exactly 0: a light pull of 30 (0.12) is
    // not pressed even with the bit set.
    if (triggerValue(rightTrigger) >= triggerPressedAt || (rightTrigger == 0 && (buttons1 & 0x08)))
        set |= PadRightTrigger;
    return set;
}

// Each entry is its index run through eight single-bit steps of the reflected polynomial, so
// crcUpdate can handle a whole byte with one lookup. The table is built at compile time.
constexpr std::array<uint32_t, 256> crcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t index = 0; index < 256; ++index) {
        uint32_t value = index;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[index] = value;
    }
    return table;
}

constexpr std::array<uint32_t, 256> crcLookup = crcTable();

uint32_t crcUpdate(uint32_t crc, uint8_t byte) {
    return crcLookup[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

constexpr size_t bluetoothReportLength = 78;
// The CRC fills the last four bytes, 74 to 77, and covers everything before them.
constexpr size_t crcOffset = bluetoothReportLength - 4;

// Call this last, because a field changed afterwards would no longer match the CRC. The header
// byte 0xA2 is counted in but is not part of the report. The value is stored low byte first, and
// the report must hold at least four bytes.
void storeCrc(std::vector<uint8_t>& report) {
    const uint32_t crc = padBluetoothCrc(0xA2, std::span<const uint8_t>(report).first(report.size() - 4));
    for (int index = 0; index < 4; ++index)
        report[report.size() - 4 + size_t(index)] = uint8_t(crc >> (8 * index));
}

// The DualSense's output fields shared by USB and Bluetooth, from `block` on.
void fillDualSenseBlock(uint8_t* block, bool improvedRumble, uint8_t strength, PadLights lights) {
    // The block must start zeroed, since flags are or-ed in, and must have at least 47 bytes, as
    // the lights reach block[46].
    block[0] = improvedRumble ? 0x02 : 0x03;
    // Both motors get the same value. Without improved rumble it is halved, so 200 is sent as 100.
    block[2] = block[3] = improvedRumble ? strength : uint8_t(strength / 2);
    if (improvedRumble) block[38] |= 0x04;
    // With PadLights::None neither branch runs, and block[1] keeps its zero flags.
    if (lights == PadLights::Set) {
        block[1] |= 0x14;
        block[43] = 0x24;  // player light
        block[44] = 0xE0;  // light bar red, green, blue
        block[45] = 0x18;
        block[46] = 0x10;
    } else if (lights == PadLights::Release) {
        block[1] |= 0x08;
    }
}

}  // namespace

std::span<const PadButtonName> padButtonNames() {
    return buttonNames;
}

// On false, `kind` is left untouched, so callers must check the result before using it.
bool sonyPadKindOf(uint16_t productId, SonyPadKind& kind) {
    switch (productId) {
        case 0x05C4:
        case 0x09CC:
        case 0x0BA0:
            kind = SonyPadKind::DualShock4;
            return true;
        case 0x0CE6:
        case dualSenseEdgeProductId:
            kind = SonyPadKind::DualSense;
            return true;
        default:
            return false;
    }
}

std::string_view sonyPadName(SonyPadKind kind, uint16_t productId) {
    if (kind == SonyPadKind::DualShock4) return "DualShock 4";
    return productId == dualSenseEdgeProductId ? "DualSense Edge" : "DualSense";
}

uint16_t dualSenseFirmwareVersion(std::span<const uint8_t> featureReport) {
    if (featureReport.size() < 46) return 0;
    return ByteReader(featureReport, Endian::Little).u16At(44);
}

bool dualSenseImprovedRumble(uint16_t productId, uint16_t firmwareVersion) {
    // Only a known version below 0x0224 on a controller other than the Edge gives false.
    return productId == dualSenseEdgeProductId || firmwareVersion == 0 || firmwareVersion >= 0x0224;
}

PadInput decodePadLayout(std::span<const uint8_t> data, PadLayout layout, uint32_t* sensorTimestamp) {
    const ByteReader bytes(data, Endian::Little);
    PadInput input;
    input.leftX = stickValue(bytes.u8At(0));
    input.leftY = stickValue(bytes.u8At(1));
    input.rightX = stickValue(bytes.u8At(2));
    input.rightY = stickValue(bytes.u8At(3));
    const bool dualSense = layout == PadLayout::DualSense;
    // The sticks sit at bytes 0 to 3 in both layouts, but then the order differs. The DualSense
    // has its triggers at 4 and 5 and its buttons at 7 to 9; the DualShock 4 has its buttons at 4
    // to 6 and its triggers at 7 and 8.
    const uint8_t leftTrigger = bytes.u8At(dualSense ? 4 : 7);
    const uint8_t rightTrigger = bytes.u8At(dualSense ? 5 : 8);
    const size_t buttonsAt = dualSense ? 7 : 4;
    input.leftTrigger = triggerValue(leftTrigger);
    input.rightTrigger = triggerValue(rightTrigger);
    input.buttons = buttonSet(bytes.u8At(buttonsAt), bytes.u8At(buttonsAt + 1), bytes.u8At(buttonsAt + 2),
                              leftTrigger, rightTrigger);
    // For the DualShock 4 layout the caller's variable is not written.
    if (dualSense && sensorTimestamp) *sensorTimestamp = bytes.u32At(27);
    return input;
}

uint32_t padBluetoothCrc(uint8_t header, std::span<const uint8_t> data) {
    // The header is fed in first, as if it stood before the data.
    uint32_t crc = crcUpdate(0xFFFFFFFFu, header);
    for (uint8_t byte : data)
        crc = crcUpdate(crc, byte);
    return ~crc;
}

bool dualSenseReportCrcValid(std::span<const uint8_t> report) {
    if (report.size() < bluetoothReportLength) return false;
    const uint32_t stored = ByteReader(report, Endian::Little).u32At(crcOffset);
    // Input reports are checked with header 0xA1, where storeCrc uses 0xA2 for output. The CRC is
    // taken from the fixed offset 74, so bytes after the 78th play no part.
    return padBluetoothCrc(0xA1, report.first(crcOffset)) == stored;
}

PadReportResult decodeInputReport(SonyPadKind kind, PadLink link, std::span<const uint8_t> report) {
    PadReportResult result;
    if (report.empty()) return result;
    const uint8_t id = report[0];
    const size_t length = report.size();
    const bool dualSense = kind == SonyPadKind::DualSense;
    // The branches below check the length before calling this, so `offset` lies within the report.
    auto decodeFrom = [&](size_t offset, PadLayout layout) {
        result.kind = PadReportResult::Kind::Decoded;
        result.hasTimestamp = layout == PadLayout::DualSense;
        result.input = decodePadLayout(report.subspan(offset), layout, &result.sensorTimestamp);
    };
    // Ten bytes are the id plus the nine that the DualShock 4 layout reads. `fullReport` stays
    // false for this id, over USB as well.
    if (id == 0x01 && length >= 10) {
        // A DualSense over Bluetooth starts in a simple mode that uses the DualShock 4 layout.
        decodeFrom(1, dualSense && link == PadLink::Usb ? PadLayout::DualSense : PadLayout::DualShock4);
    } else if (dualSense && id == 0x31 && length >= bluetoothReportLength) {
        // Checked before decoding, so a damaged report returns with `input` still at its defaults.
        if (!dualSenseReportCrcValid(report)) {
            result.kind = PadReportResult::Kind::BadCrc;
            return result;
        }
        result.fullReport = true;
        decodeFrom(2, PadLayout::DualSense);
    } else if (!dualSense && id >= 0x11 && id <= 0x19 && length >= 12) {
        // The fields start at byte 3 here, and nine of them end at byte 11, which is why the
        // branch asks for 12 bytes.
        result.fullReport = true;
        decodeFrom(3, PadLayout::DualShock4);
    }
    return result;
}

std::vector<uint8_t> buildOutputReport(const PadOutputTarget& target, uint8_t strength, PadLights lights) {
    std::vector<uint8_t> report;
    const bool bluetooth = target.link == PadLink::Bluetooth;
    // The light setting has no effect for this kind; only the motor strength is written.
    if (target.kind == SonyPadKind::DualShock4) {
        if (bluetooth) {
            report.assign(bluetoothReportLength, 0);
            report[0] = 0x11;
            report[1] = 0xC4;
            report[3] = 0x01;  // motors valid
            report[6] = report[7] = strength;
        } else {
            report.assign(32, 0);
            report[0] = 0x05;
            report[1] = 0x01;  // motors valid
            report[4] = report[5] = strength;
        }
    } else if (bluetooth) {
        report.assign(bluetoothReportLength, 0);
        report[0] = 0x31;
        report[2] = 0x10;
        // The same block sits at byte 3 over Bluetooth and at byte 1 over USB, where block[46] is
        // the last of the 48 bytes.
        fillDualSenseBlock(report.data() + 3, target.improvedRumble, strength, lights);
    } else {
        report.assign(48, 0);
        report[0] = 0x02;
        fillDualSenseBlock(report.data() + 1, target.improvedRumble, strength, lights);
    }
    // Done once all fields are in place, because the CRC covers them.
    if (bluetooth) storeCrc(report);
    return report;
}

}  // namespace tovrank
