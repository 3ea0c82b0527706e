/*
 * Looks a property name up in a table of readers or a table of writers and calls the function
 * found there on the member a reference names. The numbered groups and the field shortcuts first
 * build a reference and a name, then take the same path. Readers decode a bitmap, text or sound
 * when asked. Apart from the member's name, writers change the decoded object in place, so a later
 * read sees the change only if decoding hands out that same object again. A write to an existing
 * slot ends by marking the context as changed.
 */
#include "engine/MemberProperties.h"

#include <array>
#include <string>
#include <unordered_map>

#include "base/Text.h"
#include "engine/EngineProperties.h"
#include "engine/EngineServices.h"
#include "engine/EngineState.h"
#include "engine/MemberRefs.h"
#include "engine/Navigation.h"
#include "moviefiles/Movie.h"
#include "moviefiles/Sound.h"

namespace tovrank {

namespace {

// Limit for names written by Lingo; reading a name does not apply it.
constexpr size_t maxMemberName = 63;

LingoValue integer(int32_t value) {
    return LingoValue::integer(value);
}

// Size and registration point of a member as its properties give them.
struct MemberExtent {
    int32_t width = 0, height = 0;
    int32_t regX = 0, regY = 0;
};

// Bitmaps and texts take their size from the decoded data, and all four numbers are 0 when
// decoding gives nothing. Other types use their stored rectangle: left 10 and right 110 make a
// width of 100. Only bitmaps can have a registration point other than (0, 0).
MemberExtent memberExtent(CastLib& castLib, CastMember& member) {
    switch (member.type) {
        case MemberType::bitmap: {
            const DecodedBitmap* bitmap = decodeBitmap(castLib, member);
            if (!bitmap) return {};
            return {bitmap->width, bitmap->height, bitmap->regX, bitmap->regY};
        }
        case MemberType::field:
        case MemberType::button: {
            const DecodedText* text = decodeText(castLib, member);
            if (!text) return {};
            return {text->boxWidth, text->boxHeight, 0, 0};
        }
        default:
            return {member.rectRight - member.rectLeft, member.rectBottom - member.rectTop, 0, 0};
    }
}

// The member a reference names: its slot and library (nothing when the slot does not exist).
struct MemberAccess {
    // All three are references, so an access is valid only during the reader or writer call it was
    // built for and must not be kept.
    const LingoValue& reference;
    CastLib& castLib;
    CastMember& member;
};

using MemberReader = LingoValue (*)(const MemberAccess& access);
using MemberWriter = void (*)(const MemberAccess& access, const LingoValue& value);

// Packs the library into the high 16 bits, counted from 0, so that members of library 1 keep their
// plain number: member 5 reads 5 in library 1 and 65541 in library 2. memberRefOf undoes this, so
// both must change together.
LingoValue readNumber(const MemberAccess& access) {
    return integer((castLibOfRef(access.reference) - 1) << 16 | memberNumberOfRef(access.reference));
}

LingoValue readText(const MemberAccess& access) {
    if (access.member.type == MemberType::richText) {
        // Must come before the plain text is read; a rich text that still has none afterwards
        // reads as "".
        decodeRichText(access.castLib, access.member);
        return LingoValue::string(access.member.richTextPlain.value_or(""));
    }
    const DecodedText* text = decodeText(access.castLib, access.member);
    return LingoValue::string(text ? std::string_view(text->text) : std::string_view());
}

LingoValue readType(const MemberAccess& access) {
    return LingoValue::symbol(intern(memberTypeName(access.member.type)));
}

// The rectangle starts at (0, 0) whatever position the member has stored, so only its size can be
// learned from it.
LingoValue readRect(const MemberAccess& access) {
    const MemberExtent extent = memberExtent(access.castLib, access.member);
    return LingoValue::rect(0, 0, extent.width, extent.height);
}

// Length in ticks of 1/60 second, rounded down: 44100 frames at 22050 per second give 120. Members
// other than sounds are asked for a video and read 0 without one.
LingoValue readDuration(const MemberAccess& access) {
    constexpr int64_t ticksPerSecond = 60;
    if (access.member.type == MemberType::sound) {
        const SoundSample* sample = decodeSound(access.castLib, access.member);
        // Also keeps the division below from dividing by zero.
        if (!sample || sample->sampleRate <= 0) return integer(0);
        // The product needs 64 bits: above 35,791,394 frames, frames times 60 no longer fits in
        // 32.
        return integer(int32_t(int64_t(sample->frameCount) * ticksPerSecond / sample->sampleRate));
    }
    const VideoFile* video = videoOfMember(access.member);
    return integer(video ? engineServices().video.durationTicks(*video) : 0);
}

// Lingo sees a text colour as a palette index: a colour stored as RGB is the nearest colour of the
// current palette.
int32_t paletteIndexOfTextColor(const DecodedText& text) {
    // Without the flag the stored value already is an index; with it, the low 24 bits hold the
    // colour.
    if (!(text.textColor & DecodedText::rgbColorFlag)) return int32_t(text.textColor);
    return nearestPaletteIndex(stage().currentPalette, text.textColor & 0xFFFFFF);
}

// Text settings read with their defaults when the member has no decoded text.
template <typename Read>
LingoValue readTextSetting(const MemberAccess& access, Read read, LingoValue fallback) {
    // Works for a member of any type: one that yields no decoded text gets the fallback, so the
    // caller needs no type check.
    const DecodedText* text = decodeText(access.castLib, access.member);
    return text ? read(*text) : fallback;
}

// Names in lower case. Names without an entry read 0.
const std::unordered_map<std::string, MemberReader>& memberReaders() {
    // Built on the first call and shared afterwards. The lambdas capture nothing, which lets them
    // convert to the plain function pointers of the table. A key with a capital letter would never
    // be found, because getMemberProperty lowers the name before searching.
    static const std::unordered_map<std::string, MemberReader> table = {
        {"number", readNumber},
        {"name", [](const MemberAccess& a) { return LingoValue::string(a.member.name); }},
        {"text", readText},
        {"loaded", [](const MemberAccess&) { return integer(1); }},
        {"type", readType},
        {"casttype", readType},
        {"scripttext", [](const MemberAccess& a) { return LingoValue::string(a.member.script ? " " : ""); }},
        {"rect", readRect},
        {"width", [](const MemberAccess& a) { return integer(memberExtent(a.castLib, a.member).width); }},
        {"height", [](const MemberAccess& a) { return integer(memberExtent(a.castLib, a.member).height); }},
        {"regpoint",
         [](const MemberAccess& a) {
             const MemberExtent extent = memberExtent(a.castLib, a.member);
             return LingoValue::point(extent.regX, extent.regY);
         }},
        {"duration", readDuration},
        {"filename", [](const MemberAccess&) { return LingoValue::string(""); }},
        {"forecolor",
         [](const MemberAccess& a) {
             return readTextSetting(
                 a, [](const DecodedText& t) { return integer(paletteIndexOfTextColor(t)); }, integer(255));
         }},
        {"backcolor", [](const MemberAccess&) { return integer(0); }},
        {"textsize",
         [](const MemberAccess& a) {
             return readTextSetting(
                 a, [](const DecodedText& t) { return integer(t.fontSize); }, integer(12));
         }},
        {"textfont",
         [](const MemberAccess& a) {
             return readTextSetting(
                 a, [](const DecodedText& t) { return LingoValue::string(t.fontName); },
                 LingoValue::string(""));
         }},
    };
    return table;
}

// ---- writing -------------------------------------------------------------------------------------

// Text settings change only members with a decoded text; the renderer draws a changed text again.
template <typename Change>
void changeText(const MemberAccess& access, Change change) {
    // Decodes first, so a write also works on a text that has not been read yet. A member without
    // text ignores the write silently.
    DecodedText* text = decodeText(access.castLib, access.member);
    if (!text) return;
    change(*text);
    text->decoded = true;
}

// 1 is centred, -1 is right, and any other word, "left" included, gives 0. Letter case does not
// matter.
int32_t alignmentOf(std::string_view name) {
    if (equalsIgnoreCase(name, "center")) return 1;
    if (equalsIgnoreCase(name, "right")) return -1;
    return 0;
}

// Takes only a point with both coordinates, and only for a bitmap; other writes are dropped. The
// new point goes into the decoded bitmap, where memberExtent reads it for the next regPoint.
void writeRegPoint(const MemberAccess& access, const LingoValue& value) {
    if (access.member.type != MemberType::bitmap || value.kind() != ValueKind::Point || value.listSize() < 2)
        return;
    DecodedBitmap* bitmap = decodeBitmap(access.castLib, access.member);
    if (!bitmap) return;
    bitmap->regX = toInteger(value.item(0));
    bitmap->regY = toInteger(value.item(1));
}

// Keeps only the size of the rectangle: writing rect(10, 20, 110, 70) stores a box of 100 by 50,
// which reads back as rect(0, 0, 100, 50). The corners come from Lingo and can be any integers,
// hence the wrapping subtraction.
void writeBox(const MemberAccess& access, const LingoValue& value) {
    if (value.kind() != ValueKind::Rect || value.listSize() < 4) return;
    changeText(access, [&](DecodedText& t) {
        t.boxWidth = wrappingSub(toInteger(value.item(2)), toInteger(value.item(0)));
        t.boxHeight = wrappingSub(toInteger(value.item(3)), toInteger(value.item(1)));
    });
}

// Names in lower case. Other names change nothing.
const std::unordered_map<std::string, MemberWriter>& memberWriters() {
    static const std::unordered_map<std::string, MemberWriter> table = {
        {"text", [](const MemberAccess& a,
                    const LingoValue& v) { changeText(a, [&](DecodedText& t) { t.text = plainText(v); }); }},
        {"name", [](const MemberAccess& a,
                    const LingoValue& v) { a.member.name = boundedCopy(plainText(v), maxMemberName); }},
        {"regpoint", writeRegPoint},
        {"forecolor",
         [](const MemberAccess& a, const LingoValue& v) {
             // The number is stored as given. Without the RGB flag it counts as a palette index
             // and reads back unchanged.
             changeText(a, [&](DecodedText& t) { t.textColor = uint32_t(toInteger(v)); });
         }},
        {"textsize",
         [](const MemberAccess& a, const LingoValue& v) {
             changeText(a, [&](DecodedText& t) { t.fontSize = toInteger(v); });
         }},
        {"textstyle",
         [](const MemberAccess& a, const LingoValue& v) {
             // Only bold is kept: the game's texts use no other style.
             changeText(a, [&](DecodedText& t) {
                 t.fontStyle = plainText(v).find("bold") != std::string::npos ? 1 : 0;
             });
         }},
        {"textfont",
         [](const MemberAccess& a, const LingoValue& v) {
             changeText(a, [&](DecodedText& t) {
                 t.fontName = boundedCopy(plainText(v), DecodedText::maxFontNameLength);
             });
         }},
        {"textalign",
         [](const MemberAccess& a, const LingoValue& v) {
             changeText(a, [&](DecodedText& t) { t.alignment = alignmentOf(plainText(v)); });
         }},
        {"rect", writeBox},
    };
    return table;
}

// Groups 9 ... 13 name the member by (member, castLib) or by the member alone.
LingoValue memberOperand(const LingoValue* operands, int count) {
    // Missing operands become void. With a void library, memberRefOf takes the library from the
    // high bits of the member number, or searches by name without a given library.
    return memberRefOf(count >= 1 ? operands[0] : voidValue(), count >= 2 ? operands[1] : voidValue());
}

}  // namespace

// The position in the list is the property number, for example 13 for "duration", so entries must
// not be moved or removed. "?" is in neither table: an unknown number reads 0 from an existing
// member and writes no property.
std::string_view memberPropertyName(int32_t property) {
    static constexpr std::array<std::string_view, 20> names = {
        "?",          "name",          "text",   "textStyle", "textFont",  "textHeight", "textAlign",
        "textSize",   "picture",       "hilite", "number",    "size",      "loop",       "duration",
        "controller", "directToStage", "sound",  "foreColor", "backColor", "type"};
    if (property < 1 || property >= int32_t(names.size())) return names[0];
    return names[size_t(property)];
}

LingoValue getMemberProperty(const LingoValue& reference, std::string_view name) {
    const std::string key = asciiLowerCopy(name);
    CastLib* castLib = nullptr;
    // Asks for the slot rather than the member, so an empty slot still has a number and can be
    // given a name.
    CastMember* member = memberSlotOfRef(reference, &castLib);
    if (!member || !castLib) {
        if (key == "number") return integer(-1);
        if (key == "name" || key == "text") return LingoValue::string("");
        return integer(0);
    }
    const auto& readers = memberReaders();
    const auto found = readers.find(key);
    return found == readers.end() ? integer(0) : found->second({reference, *castLib, *member});
}

void setMemberProperty(const LingoValue& reference, std::string_view name, const LingoValue& value) {
    CastLib* castLib = nullptr;
    CastMember* member = memberSlotOfRef(reference, &castLib);
    if (!member || !castLib) return;
    const auto& writers = memberWriters();
    if (const auto found = writers.find(asciiLowerCopy(name)); found != writers.end())
        found->second({reference, *castLib, *member}, value);
    // Reached for any existing slot, even when the name has no writer.
    markContextChanged();
}

LingoValue getMemberGroupProperty(int32_t property, const LingoValue* operands, int count) {
    return getMemberProperty(memberOperand(operands, count), memberPropertyName(property));
}

// Shares memberOperand and the name list with the getter, so a property number means the same in
// both directions.
void setMemberGroupProperty(int32_t property, const LingoValue* operands, int count, LingoValue value) {
    setMemberProperty(memberOperand(operands, count), memberPropertyName(property), value);
}

LingoValue getFieldText(const LingoValue& member, const LingoValue& castLib) {
    return getMemberProperty(memberRefOf(member, castLib), "text");
}

void setFieldText(const LingoValue& member, const LingoValue& castLib, const LingoValue& text) {
    setMemberProperty(memberRefOf(member, castLib), "text", text);
}

}  // namespace tovrank
