// `tovrank-inspect pad HEX --kind ds4|dualsense [--link usb|bluetooth]`: one raw controller input
// report (report id first) decoded as the player decodes it.
#include <cctype>
#include <optional>

#include "base/JsonWriter.h"
#include "inspect/InspectCommands.h"
#include "pad/PadReport.h"

namespace tovrank::inspect {

namespace {

constexpr const char* padUsage = "usage: tovrank-inspect pad HEX --kind ds4|dualsense [--link usb|bluetooth]";

// Gives 0 to 15, or -1 for any other character: 'C' is lowered to 'c' and gives 12. The cast
// matters because tolower is undefined for negative char values.
int hexDigit(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    const int lower = std::tolower(static_cast<unsigned char>(digit));
    if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
    return -1;
}

// Hexadecimal bytes; spaces, colons and a leading "0x" are allowed between them.
std::optional<std::vector<uint8_t>> parseHex(std::string_view text) {
    std::vector<uint8_t> bytes;
    // Holds the first digit of a byte until its second arrives; -1 means that no digit is waiting.
    int high = -1;
    for (size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if (c == ' ' || c == ':' || c == ',' || c == '\t') {
            // A separator may stand between bytes but not inside one: "01 02" is accepted and "1
            // 2" is refused.
            if (high >= 0) return std::nullopt;
            continue;
        }
        // The prefix is skipped wherever a byte could start, so "0x01 0x7F" gives 1 and 127. The
        // test comes before the digit test, which would take the zero as half a byte.
        if (high < 0 && c == '0' && index + 1 < text.size() &&
            (text[index + 1] == 'x' || text[index + 1] == 'X')) {
            ++index;
            continue;
        }
        const int value = hexDigit(c);
        if (value < 0) return std::nullopt;
        if (high < 0) {
            high = value;
        } else {
            // 'A' followed by '5' gives 10 * 16 + 5 = 165.
            bytes.push_back(uint8_t(high * 16 + value));
            high = -1;
        }
    }
    // A digit left waiting means an odd number of digits, so the last byte is incomplete.
    if (high >= 0) return std::nullopt;
    return bytes;
}

// Without a given link: a DualSense's id-1 report is a USB report when it is full length (64
// bytes); the Bluetooth simple report is 10 bytes. Bluetooth full reports have ids of their own.
PadLink guessLink(SonyPadKind kind, const std::vector<uint8_t>& report) {
    // Length alone cannot settle a short DualSense report, so the id is tested first. Everything
    // else goes by length: up to 64 bytes counts as USB, more as Bluetooth.
    if (kind == SonyPadKind::DualSense && !report.empty() && report[0] == 0x01 && report.size() < 64)
        return PadLink::Bluetooth;
    return report.size() > 64 ? PadLink::Bluetooth : PadLink::Usb;
}

}  // namespace

int runPad(const Arguments& arguments) {
    std::optional<std::string> hex, kindName, linkName;
    for (size_t index = 0; index < arguments.size(); ++index) {
        // Options may stand before or after the report text, and a repeated one replaces the
        // earlier value. An option is recognised only when a value follows it.
        if (arguments[index] == "--kind" && index + 1 < arguments.size()) {
            kindName = arguments[++index];
        } else if (arguments[index] == "--link" && index + 1 < arguments.size()) {
            linkName = arguments[++index];
        } else if (!hex) {
            hex = arguments[index];
        } else {
            return fail(padUsage);
        }
    }
    // The link may be left out, but both of these are needed, and they are read without a test
    // below.
    if (!hex || !kindName) return fail(padUsage);
    SonyPadKind kind;
    if (*kindName == "ds4") {
        kind = SonyPadKind::DualShock4;
    } else if (*kindName == "dualsense") {
        kind = SonyPadKind::DualSense;
    } else {
        return fail(padUsage);
    }
    const std::optional<std::vector<uint8_t>> report = parseHex(*hex);
    // Text holding only separators parses to zero bytes, which is refused here because the message
    // further down reads the first byte.
    if (!report || report->empty()) return fail("not a report in hexadecimal: " + *hex);
    PadLink link = guessLink(kind, *report);
    // A link given by the user overrides the guess, whatever the report's length.
    if (linkName) {
        if (*linkName != "usb" && *linkName != "bluetooth") return fail(padUsage);
        link = *linkName == "usb" ? PadLink::Usb : PadLink::Bluetooth;
    }

    const PadReportResult result = decodeInputReport(kind, link, *report);
    // Only an ignored report ends the command. Any other result is printed, and "valid" tells
    // whether it was fully decoded.
    if (result.kind == PadReportResult::Kind::Ignored)
        return fail("not an input report the player reads (report id " + std::to_string((*report)[0]) + ", " +
                    std::to_string(report->size()) + " bytes)");
    const PadInput& input = result.input;
    JsonWriter json;
    json.beginObject();
    json.key("buttons").beginArray();
    // Each button is one bit of the mask, so the pressed ones are listed in the order of the name
    // table.
    for (const PadButtonName& button : padButtonNames())
        if (input.buttons & button.bit) json.value(button.name);
    json.endArray();
    json.key("leftX").value(double(input.leftX));
    json.key("leftY").value(double(input.leftY));
    json.key("rightX").value(double(input.rightX));
    json.key("rightY").value(double(input.rightY));
    json.key("leftTrigger").value(double(input.leftTrigger));
    json.key("rightTrigger").value(double(input.rightTrigger));
    json.key("valid").value(result.kind == PadReportResult::Kind::Decoded);
    json.endObject();
    std::printf("%s\n", json.text().c_str());
    return 0;
}

}  // namespace tovrank::inspect
