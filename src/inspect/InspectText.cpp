// `tovrank-inspect text FILE MEMBER [OUT.png]`: a field's or button's text with its style and box,
// or a rich-text member's plain text (and its picture as an RGBA PNG when OUT.png is given).
#include <cstdio>

#include "base/Png.h"
#include "inspect/InspectCommands.h"
#include "inspect/InspectMovie.h"

namespace tovrank::inspect {

namespace {

// The mask drops the top byte, so 0xFF102030 gives "102030". It also keeps the text at six digits,
// which the 8-byte buffer relies on.
std::string hexRgb(uint32_t color) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", color & 0xFFFFFF);
    return text;
}

// Text colours are either 0xRRGGBB (flag bit set) or a palette index.
void writeTextColor(JsonWriter& json, uint32_t color) {
    // The key inside the object tells the reader which kind of colour it is: exactly one of "rgb"
    // and "paletteIndex" is present.
    json.key("color").beginObject();
    if (color & DecodedText::rgbColorFlag)
        json.key("rgb").value(hexRgb(color));
    else
        json.key("paletteIndex").value(color);
    json.endObject();
}

// Adds its keys to the member object that runText has opened.
void writeFieldText(JsonWriter& json, const DecodedText& text) {
    json.key("text").value(text.text);
    json.key("font").value(text.fontName);
    json.key("fontSize").value(text.fontSize);
    json.key("fontStyle").beginArray();
    // The styles are independent bits, so 5 gives "bold" and "underline", and 0 leaves the array
    // empty for plain text.
    if (text.fontStyle & 1) json.value("bold");
    if (text.fontStyle & 2) json.value("italic");
    if (text.fontStyle & 4) json.value("underline");
    json.endArray();
    writeTextColor(json, text.textColor);
    // Only 0 and 1 are tested; every other value is reported as "right".
    json.key("alignment").value(text.alignment == 0 ? "left" : text.alignment == 1 ? "center" : "right");
    json.key("box").beginObject();
    json.key("left").value(text.boxLeft);
    json.key("top").value(text.boxTop);
    json.key("width").value(text.boxWidth);
    json.key("height").value(text.boxHeight);
    json.key("type").value(text.boxType);
    json.key("borderSize").value(text.borderSize);
    json.key("margin").value(text.margin);
    json.key("boxShadow").value(text.boxShadow);
    json.endObject();
    json.key("textShadow").value(text.textShadow);
    json.key("backColor").value(hexRgb(text.backColor));
}

// RGBA bytes of 0xAARRGGBB pixels.
std::vector<uint8_t> rgbaBytes(const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> rgba;
    rgba.reserve(pixels.size() * 4);
    // PNG wants the alpha byte last, while the pixel has it on top: 0x80FF4020 becomes FF 40 20
    // 80.
    for (uint32_t pixel : pixels)
        rgba.insert(rgba.end(),
                    {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel), uint8_t(pixel >> 24)});
    return rgba;
}

}  // namespace

// The report is built while the member is being decoded but printed only at the end, so each
// failure return drops it and leaves just the message.
int runText(const Arguments& arguments) {
    if (arguments.size() != 2 && arguments.size() != 3)
        return fail("usage: tovrank-inspect text FILE MEMBER [OUT.png]");
    auto movie = loadMovie(arguments[0]);
    if (!movie) return fail("not a RIFX/XFIR container: " + arguments[0]);
    auto choice = chooseMember(*movie, arguments[1]);
    if (!choice) return fail("no such member: " + arguments[1]);
    CastMember& member = *choice->member;

    JsonWriter json;
    json.beginObject();
    writeMemberIdentity(json, *choice);
    // Decoding as field text is tried first and a null result passes the member on. Only then does
    // the member's type decide between rich text and the final error.
    if (const DecodedText* text = decodeText(*choice->castLib, member)) {
        writeFieldText(json, *text);
    } else if (member.type == MemberType::richText) {
        // Called even when no OUT.png was given, and ahead of the reads of the member's rich-text
        // fields below; keep that order.
        const std::vector<uint32_t>* picture = decodeRichText(*choice->castLib, member);
        // The plain text is optional; a member without it is reported with an empty string rather
        // than a missing key.
        json.key("text").value(member.richTextPlain.value_or(""));
        json.key("backColor").value(hexRgb(member.richTextBackColor));
        // Only the size goes into the report. The pixels themselves leave the program through the
        // PNG alone.
        json.key("picture").beginObject();
        json.key("width").value(member.richTextWidth);
        json.key("height").value(member.richTextHeight);
        json.endObject();
        if (arguments.size() == 3) {
            // A missing picture matters only when an export was asked for; otherwise the text is
            // still reported.
            if (!picture) return fail("the rich text has no picture: " + arguments[1]);
            const auto png = encodePng(member.richTextWidth, member.richTextHeight, 4, rgbaBytes(*picture));
            if (!writeOutputFile(arguments[2], png)) return fail("cannot write " + arguments[2]);
            // Written after the file was stored, so "out" appears only for a PNG that really was
            // written.
            json.key("out").value(arguments[2]);
        }
    } else {
        return fail("not a field, button or rich-text member: " + arguments[1]);
    }
    json.endObject();
    printReport(json);
    return 0;
}

}  // namespace tovrank::inspect
