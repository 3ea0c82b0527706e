// The Sony controllers' HID reports as pure functions: the common button set, decoding of input
// reports (USB and Bluetooth, simple and full), the Bluetooth CRC, and the output reports that turn
// the motors off and set a DualSense's light bar and player light.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tovrank {

// Bits of the button set every controller is reduced to.
enum PadButton : uint32_t {
    PadSouth = 1u << 0,
    PadEast = 1u << 1,
    PadWest = 1u << 2,
    PadNorth = 1u << 3,
    PadLeftShoulder = 1u << 4,
    PadRightShoulder = 1u << 5,
    PadLeftTrigger = 1u << 6,
    PadRightTrigger = 1u << 7,
    PadBack = 1u << 8,
    PadStart = 1u << 9,
    PadLeftStick = 1u << 10,
    PadRightStick = 1u << 11,
    PadUp = 1u << 12,
    PadDown = 1u << 13,
    PadLeft = 1u << 14,
    PadRight = 1u << 15,
    PadGuide = 1u << 16,
    PadTouchpad = 1u << 17,
};

// Names of the buttons for reports, in the order a report lists them.
struct PadButtonName {
    uint32_t bit;
    std::string_view name;
};
std::span<const PadButtonName> padButtonNames();

enum class SonyPadKind { DualShock4 = 2, DualSense = 3 };

constexpr uint16_t sonyVendorId = 0x054C;
constexpr uint16_t dualSenseEdgeProductId = 0x0DF2;
// The controller kind of a Sony product id; false for products that are not game pads we read.
bool sonyPadKindOf(uint16_t productId, SonyPadKind& kind);
// "DualSense Edge", "DualSense" or "DualShock 4".
std::string_view sonyPadName(SonyPadKind kind, uint16_t productId);

// The DualSense firmware version from feature report 0x20 (the 16-bit little-endian value at byte
// 44); 0 when the report is shorter than 46 bytes.
uint16_t dualSenseFirmwareVersion(std::span<const uint8_t> featureReport);
// Newer DualSense firmware (and every Edge) takes the motor strength in full and its own flags.
// An unknown version (0) counts as new.
bool dualSenseImprovedRumble(uint16_t productId, uint16_t firmwareVersion);

// One controller's decoded input. Sticks −1 … 1 with y downward; triggers 0 … 1.
struct PadInput {
    uint32_t buttons = 0;
    float leftX = 0, leftY = 0, rightX = 0, rightY = 0;
    float leftTrigger = 0, rightTrigger = 0;
};

enum class PadLayout { DualShock4, DualSense };

// Decodes the controller fields that start at data[0] (the byte after the report id and any
// Bluetooth header). Missing bytes read as 0. The DualSense layout also yields the sensor timestamp.
PadInput decodePadLayout(std::span<const uint8_t> data, PadLayout layout,
                         uint32_t* sensorTimestamp = nullptr);

enum class PadLink { Usb, Bluetooth };

// What one input report (report id first) means for a controller.
struct PadReportResult {
    enum class Kind {
        Ignored,  // unknown id or too short
        Decoded,  // `input` holds the controller's state
        BadCrc,   // a Bluetooth full report whose CRC does not match
    };
    Kind kind = Kind::Ignored;
    PadInput input;
    bool fullReport = false;    // a Bluetooth full or extended report (output may be written)
    bool hasTimestamp = false;  // the DualSense layout was decoded
    uint32_t sensorTimestamp = 0;
};
PadReportResult decodeInputReport(SonyPadKind kind, PadLink link, std::span<const uint8_t> report);

// CRC-32 (reflected 0xEDB88320, initial all ones, final inversion) of one header byte followed by data.
uint32_t padBluetoothCrc(uint8_t header, std::span<const uint8_t> data);
// Whether a DualSense Bluetooth full report (0x31, at least 78 bytes) carries a correct CRC.
bool dualSenseReportCrcValid(std::span<const uint8_t> report);

// Which light setting an output report carries (DualSense only).
enum class PadLights { None = 0, Set = 1, Release = 2 };

struct PadOutputTarget {
    SonyPadKind kind = SonyPadKind::DualShock4;
    PadLink link = PadLink::Usb;
    bool improvedRumble = true;
};
// The output report for a motor strength (0 … 255) and a light setting, CRC included over Bluetooth.
std::vector<uint8_t> buildOutputReport(const PadOutputTarget& target, uint8_t strength, PadLights lights);

}  // namespace tovrank
