// Input report decoding and output reports over byte fixtures laid out field by field.
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "pad/PadReport.h"

namespace tovrank {
namespace {

using Bytes = std::vector<uint8_t>;

// A DualShock 4 USB report (id 1, 64 bytes) with the given fields.
Bytes dualShock4Report(uint8_t leftX, uint8_t leftY, uint8_t rightX, uint8_t rightY, uint8_t buttons0,
                       uint8_t buttons1, uint8_t buttons2, uint8_t leftTrigger, uint8_t rightTrigger) {
    Bytes report(64, 0);
    report[0] = 0x01;
    // In the order of the report, bytes 1 to 9, so the list can be copied in one go.
    const uint8_t fields[] = {leftX,    leftY,    rightX,      rightY,      buttons0,
                              buttons1, buttons2, leftTrigger, rightTrigger};
    std::copy(std::begin(fields), std::end(fields), report.begin() + 1);
    return report;
}

// A DualSense USB report (id 1, 64 bytes): sticks, triggers, buttons and the sensor timestamp.
Bytes dualSenseUsbReport(uint8_t buttons0, uint8_t buttons1, uint8_t buttons2, uint8_t leftTrigger,
                         uint8_t rightTrigger, uint32_t timestamp) {
    Bytes report(64, 0);
    report[0] = 0x01;
    // Centres the four stick axes; zero would mean fully left or up.
    report[1] = report[2] = report[3] = report[4] = 128;
    // The triggers come before the buttons here, unlike in the DualShock 4 layout, where they
    // follow them.
    report[5] = leftTrigger;
    report[6] = rightTrigger;
    report[8] = buttons0;
    report[9] = buttons1;
    report[10] = buttons2;
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01 in bytes 28 to 31.
    for (int index = 0; index < 4; ++index)
        report[28 + size_t(index)] = uint8_t(timestamp >> (8 * index));
    return report;
}

// The reference value from zlib. Feeding the first result into the second call gives the CRC of
// the header byte and the data as if they were one buffer, though the header is not stored in the
// report.
uint32_t zlibCrc(uint8_t header, const Bytes& data, size_t length) {
    uLong crc = crc32(0, &header, 1);
    return uint32_t(crc32(crc, data.data(), uInt(length)));
}

// Needs a 78-byte report with its fields already filled in, because the last four bytes are
// computed from the 74 before them. The header is 0xA1 for input reports; output reports are
// checked with 0xA2.
void putCrc(Bytes& report) {
    const uint32_t crc = zlibCrc(0xA1, report, 74);
    for (int index = 0; index < 4; ++index)
        report[74 + size_t(index)] = uint8_t(crc >> (8 * index));
}

// A DualSense Bluetooth full report (0x31, 78 bytes, fields from byte 2) with a correct CRC.
Bytes dualSenseBluetoothReport(uint8_t buttons0, uint32_t timestamp) {
    Bytes report(78, 0);
    report[0] = 0x31;
    report[2] = report[3] = report[4] = report[5] = 128;
    // One byte further on than over USB, where the buttons start at byte 8; the timestamp moves
    // from 28 to 29 in the same way.
    report[9] = buttons0;
    for (int index = 0; index < 4; ++index)
        report[29 + size_t(index)] = uint8_t(timestamp >> (8 * index));
    putCrc(report);
    return report;
}

TEST(PadReport, CrcMatchesZlibCrc32) {
    Bytes data(200);
    // Varied bytes make a wrong order or a skipped byte show up; the cast wraps them, so index 7
    // gives 270 and is stored as 14.
    for (size_t index = 0; index < data.size(); ++index)
        data[index] = uint8_t(index * 37 + 11);
    // Length 0 leaves the header byte alone in the CRC, and 74 is the length that the Bluetooth
    // reports use.
    for (size_t length : {size_t(0), size_t(1), size_t(73), size_t(74), size_t(200)})
        EXPECT_EQ(padBluetoothCrc(0xA2, std::span<const uint8_t>(data).first(length)),
                  zlibCrc(0xA2, data, length))
            << length;
}

TEST(PadReport, HatValuesGiveDpadBits) {
    struct Case {
        uint8_t hat;
        uint32_t bits;
    };
    // The hat goes clockwise from up in eighths of a turn, so odd values set two bits. From 8 on
    // nothing is pressed. The upper four bits are 0 here, so no face button joins in.
    const Case cases[] = {
        {0, PadUp},    {1, PadUp | PadRight},
        {2, PadRight}, {3, PadDown | PadRight},
        {4, PadDown},  {5, PadDown | PadLeft},
        {6, PadLeft},  {7, PadUp | PadLeft},
        {8, 0},        {9, 0},
        {15, 0},
    };
    for (const Case& c : cases) {
        const Bytes report = dualShock4Report(128, 128, 128, 128, c.hat, 0, 0, 0, 0);
        // The layout starts at the left stick, so the report id has to be cut off first.
        const PadInput input =
            decodePadLayout(std::span<const uint8_t>(report).subspan(1), PadLayout::DualShock4);
        EXPECT_EQ(input.buttons, c.bits) << int(c.hat);
    }
}

TEST(PadReport, DualShock4ButtonsAndTriggers) {
    struct Case {
        uint8_t buttons0, buttons1, buttons2, leftTrigger, rightTrigger;
        uint32_t bits;
    };
    // The 8 in the low half of the first byte is a released hat; with 0 there each row would also
    // report d-pad up.
    const Case cases[] = {
        {0x18, 0, 0, 0, 0, PadWest},
        {0x28, 0, 0, 0, 0, PadSouth},
        {0x48, 0, 0, 0, 0, PadEast},
        {0x88, 0, 0, 0, 0, PadNorth},
        {0x08, 0x01, 0, 0, 0, PadLeftShoulder},
        {0x08, 0x02, 0, 0, 0, PadRightShoulder},
        {0x08, 0x10, 0, 0, 0, PadBack},
        {0x08, 0x20, 0, 0, 0, PadStart},
        {0x08, 0x40, 0, 0, 0, PadLeftStick},
        {0x08, 0x80, 0, 0, 0, PadRightStick},
        {0x08, 0, 0x01, 0, 0, PadGuide},
        {0x08, 0, 0x02, 0, 0, PadTouchpad},
        // The trigger bit from a quarter of the travel (64 / 255 = 0.251), not below.
        {0x08, 0, 0, 64, 0, PadLeftTrigger},
        {0x08, 0, 0, 63, 0, 0},
        {0x08, 0, 0, 0, 64, PadRightTrigger},
        // The digital bits count only when the analogue value is 0.
        {0x08, 0x04, 0, 0, 0, PadLeftTrigger},
        {0x08, 0x08, 0, 0, 0, PadRightTrigger},
        {0x08, 0x04, 0, 10, 0, 0},
    };
    for (const Case& c : cases) {
        const Bytes report = dualShock4Report(128, 128, 128, 128, c.buttons0, c.buttons1, c.buttons2,
                                              c.leftTrigger, c.rightTrigger);
        // Goes through the whole decoder and not just the layout, so the id and length checks for
        // USB are covered as well.
        const PadReportResult result = decodeInputReport(SonyPadKind::DualShock4, PadLink::Usb, report);
        ASSERT_EQ(result.kind, PadReportResult::Kind::Decoded);
        EXPECT_EQ(result.input.buttons, c.bits)
            << int(c.buttons0) << " " << int(c.buttons1) << " " << int(c.leftTrigger);
        // An ordinary USB report is not marked as full, even though it carries all these fields.
        EXPECT_FALSE(result.fullReport);
    }
}

TEST(PadReport, SticksAndTriggerValues) {
    // The right stick's y of 1 is the lowest value that needs no clamping: (1 - 128) / 127 = -1. A
    // trigger of 51 gives 51 / 255 = 0.2.
    const Bytes report = dualShock4Report(0, 255, 128, 1, 0x08, 0, 0, 255, 51);
    const PadInput input = decodeInputReport(SonyPadKind::DualShock4, PadLink::Usb, report).input;
    EXPECT_FLOAT_EQ(input.leftX, -1.0f);  // (0 − 128) / 127 clamped
    EXPECT_FLOAT_EQ(input.leftY, 1.0f);
    EXPECT_FLOAT_EQ(input.rightX, 0.0f);
    EXPECT_FLOAT_EQ(input.rightY, -1.0f);
    EXPECT_FLOAT_EQ(input.leftTrigger, 1.0f);
    EXPECT_FLOAT_EQ(input.rightTrigger, 0.2f);
}

TEST(PadReport, DualSenseLayoutOverUsbAndSimpleModeOverBluetooth) {
    // Cross, the left shoulder, the touchpad and a full right trigger: one item from each button
    // byte and one analogue value, so a shifted layout cannot pass.
    const Bytes usb = dualSenseUsbReport(0x28, 0x01, 0x02, 0, 255, 0x01020304);
    const PadReportResult overUsb = decodeInputReport(SonyPadKind::DualSense, PadLink::Usb, usb);
    ASSERT_EQ(overUsb.kind, PadReportResult::Kind::Decoded);
    EXPECT_EQ(overUsb.input.buttons, PadSouth | PadLeftShoulder | PadTouchpad | PadRightTrigger);
    EXPECT_TRUE(overUsb.hasTimestamp);
    // The four bytes all differ, so a wrong byte order would show.
    EXPECT_EQ(overUsb.sensorTimestamp, 0x01020304u);

    // Bluetooth simple mode: a short id-1 report in the DualShock 4 layout.
    const Bytes simple = {0x01, 128, 128, 128, 128, 0x48, 0x00, 0x00, 0, 0};
    // The same id 1 means another layout on this link: byte 5 is read as buttons, where the USB
    // layout has the left trigger.
    const PadReportResult overBluetooth =
        decodeInputReport(SonyPadKind::DualSense, PadLink::Bluetooth, simple);
    ASSERT_EQ(overBluetooth.kind, PadReportResult::Kind::Decoded);
    EXPECT_EQ(overBluetooth.input.buttons, PadEast);
    EXPECT_FALSE(overBluetooth.fullReport);
    // The short report ends before the place of the timestamp, so the caller must look at this
    // flag before using the value.
    EXPECT_FALSE(overBluetooth.hasTimestamp);
}

TEST(PadReport, DualSenseBluetoothFullReportChecksItsCrc) {
    Bytes report = dualSenseBluetoothReport(0x88, 10200000);
    const PadReportResult good = decodeInputReport(SonyPadKind::DualSense, PadLink::Bluetooth, report);
    ASSERT_EQ(good.kind, PadReportResult::Kind::Decoded);
    EXPECT_TRUE(good.fullReport);
    EXPECT_EQ(good.input.buttons, PadNorth);
    EXPECT_EQ(good.sensorTimestamp, 10200000u);

    // Changes one bit inside the 74 covered bytes without renewing the CRC. No button or stick
    // lies there, so the CRC is all that can give it away.
    report[20] ^= 0x40;
    EXPECT_EQ(decodeInputReport(SonyPadKind::DualSense, PadLink::Bluetooth, report).kind,
              PadReportResult::Kind::BadCrc);
}

TEST(PadReport, DualShock4BluetoothExtendedReport) {
    Bytes report(78, 0);
    report[0] = 0x11;
    // The fields start at byte 3, two further on than over USB: sticks at 3 to 6, buttons from 7.
    report[3] = report[4] = report[5] = report[6] = 128;
    report[7] = 0x18;  // square, hat released
    const PadReportResult result = decodeInputReport(SonyPadKind::DualShock4, PadLink::Bluetooth, report);
    ASSERT_EQ(result.kind, PadReportResult::Kind::Decoded);
    EXPECT_TRUE(result.fullReport);
    EXPECT_EQ(result.input.buttons, PadWest);
}

TEST(PadReport, ShortAndUnknownReportsAreIgnored) {
    struct Case {
        SonyPadKind kind;
        Bytes report;
    };
    // Filling a report with one value sets its id too. The lengths lie just under the limits: 9
    // bytes where 10 are decoded, 77 where a full report has 78. 0x11 and 0x31 each belong to one
    // kind of pad and are ignored for the other. The empty report has no id to look at, so its
    // length has to be tested first.
    const Case cases[] = {
        {SonyPadKind::DualShock4, {}},
        {SonyPadKind::DualShock4, {0x01, 128, 128, 128, 128, 0x08, 0, 0, 0}},  // 9 bytes
        {SonyPadKind::DualShock4, Bytes(11, 0x11)},                            // extended, too short
        {SonyPadKind::DualShock4, Bytes(78, 0x31)},                            // not a DualShock 4 id
        {SonyPadKind::DualShock4, Bytes(78, 0x1A)},
        {SonyPadKind::DualSense, Bytes(77, 0x31)},  // full, too short
        {SonyPadKind::DualSense, Bytes(78, 0x11)},
        {SonyPadKind::DualSense, Bytes(64, 0x02)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeInputReport(c.kind, PadLink::Bluetooth, c.report).kind,
                  PadReportResult::Kind::Ignored)
            << c.report.size();
}

TEST(PadReport, FirmwareVersionAndRumbleKind) {
    Bytes feature(64, 0);
    // Low byte first, so 24 02 reads as 0x0224.
    feature[44] = 0x24;
    feature[45] = 0x02;
    EXPECT_EQ(dualSenseFirmwareVersion(feature), 0x0224);
    // The version ends at byte 45, which a 45-byte answer does not have. The result is 0, and the
    // 0xFF filling shows that the byte which is present is not used.
    EXPECT_EQ(dualSenseFirmwareVersion(Bytes(45, 0xFF)), 0);
    struct Case {
        uint16_t product, firmware;
        bool improved;
    };
    // Version 0 means that none could be read and counts as improved. For 0x0CE6 the change comes
    // exactly at 0x0224, while 0x0DF2 is improved at a lower version too.
    const Case cases[] = {
        {0x0CE6, 0, true},
        {0x0CE6, 0x0223, false},
        {0x0CE6, 0x0224, true},
        {0x0DF2, 0x0100, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dualSenseImprovedRumble(c.product, c.firmware), c.improved) << c.firmware;
}

TEST(PadReport, OutputReports) {
    // A byte that must be set; listing just these keeps the layouts readable.
    struct Field {
        size_t offset;
        uint8_t value;
    };
    struct Case {
        const char* name;
        // Kind of pad, link, and whether improved rumble applies.
        PadOutputTarget target;
        uint8_t strength;
        PadLights lights;
        size_t length;
        std::vector<Field> fields;  // every other byte (before any CRC) is zero
    };
    // Over Bluetooth the common fields sit two bytes further on than over USB, while DualSense
    // input moves by one. For example, the DualSense light flags go from byte 2 to 4 and the last
    // byte from 47 to 49. Classic rumble halves the strength, 100 to 50, where improved rumble
    // passes it on unchanged.
    const Case cases[] = {
        {"DS4 USB",
         {SonyPadKind::DualShock4, PadLink::Usb, true},
         200,
         PadLights::None,
         32,
         {{0, 0x05}, {1, 0x01}, {4, 200}, {5, 200}}},
        {"DS4 Bluetooth",
         {SonyPadKind::DualShock4, PadLink::Bluetooth, true},
         7,
         PadLights::None,
         78,
         {{0, 0x11}, {1, 0xC4}, {3, 0x01}, {6, 7}, {7, 7}}},
        {"DualSense USB improved, lights on",
         {SonyPadKind::DualSense, PadLink::Usb, true},
         100,
         PadLights::Set,
         48,
         {{0, 0x02},
          {1, 0x02},
          {2, 0x14},
          {3, 100},
          {4, 100},
          {39, 0x04},
          {44, 0x24},
          {45, 0xE0},
          {46, 0x18},
          {47, 0x10}}},
        {"DualSense USB classic, lights released",
         {SonyPadKind::DualSense, PadLink::Usb, false},
         100,
         PadLights::Release,
         48,
         {{0, 0x02}, {1, 0x03}, {2, 0x08}, {3, 50}, {4, 50}}},
        {"DualSense Bluetooth improved",
         {SonyPadKind::DualSense, PadLink::Bluetooth, true},
         0,
         PadLights::Set,
         78,
         {{0, 0x31},
          {2, 0x10},
          {3, 0x02},
          {4, 0x14},
          {41, 0x04},
          {46, 0x24},
          {47, 0xE0},
          {48, 0x18},
          {49, 0x10}}},
    };
    for (const Case& c : cases) {
        const Bytes report = buildOutputReport(c.target, c.strength, c.lights);
        ASSERT_EQ(report.size(), c.length) << c.name;
        // Starting from zeros makes the comparison fail on any stray byte, not just on the listed
        // ones.
        Bytes expected(c.length, 0);
        for (const Field& field : c.fields)
            expected[field.offset] = field.value;
        // The last four bytes over Bluetooth are the CRC; they depend on all the rest and are
        // compared separately below.
        const size_t checked = c.target.link == PadLink::Bluetooth ? c.length - 4 : c.length;
        EXPECT_EQ(Bytes(report.begin(), report.begin() + long(checked)),
                  Bytes(expected.begin(), expected.begin() + long(checked)))
            << c.name;
        if (c.target.link == PadLink::Bluetooth) {
            // Computed over the report as built, with the output header 0xA2. Using the input
            // header 0xA1 would give a different value.
            const uint32_t crc = zlibCrc(0xA2, report, 74);
            EXPECT_EQ(Bytes(report.begin() + 74, report.end()),
                      (Bytes{uint8_t(crc), uint8_t(crc >> 8), uint8_t(crc >> 16), uint8_t(crc >> 24)}))
                << c.name;
        }
    }
}

TEST(PadReport, DeviceTable) {
    struct Case {
        uint16_t product;
        bool known;
        SonyPadKind kind;
        const char* name;
    };
    const Case cases[] = {
        {0x05C4, true, SonyPadKind::DualShock4, "DualShock 4"},
        {0x09CC, true, SonyPadKind::DualShock4, "DualShock 4"},
        {0x0BA0, true, SonyPadKind::DualShock4, "DualShock 4"},
        {0x0CE6, true, SonyPadKind::DualSense, "DualSense"},
        {0x0DF2, true, SonyPadKind::DualSense, "DualSense Edge"},
        {0x0268, false, SonyPadKind::DualShock4, ""},
    };
    for (const Case& c : cases) {
        // Starts as DualShock 4, so the DualSense rows show that the call really sets it.
        SonyPadKind kind = SonyPadKind::DualShock4;
        ASSERT_EQ(sonyPadKindOf(c.product, kind), c.known) << c.product;
        // For an unknown product neither the kind nor the name means anything, so both checks are
        // passed over.
        if (!c.known) continue;
        EXPECT_EQ(kind, c.kind);
        // The name needs the product as well as the kind: 0x0CE6 and 0x0DF2 are both DualSense
        // pads but carry different names.
        EXPECT_EQ(sonyPadName(kind, c.product), c.name);
    }
}

}  // namespace
}  // namespace tovrank
