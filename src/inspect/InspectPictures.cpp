// `tovrank-inspect bitmap FILE MEMBER OUT.png [--palette ID]` and `palette FILE MEMBER`: a bitmap
// exported through its palette, and a palette's 256 colours.
#include <cstdio>

#include "base/Png.h"
#include "inspect/InspectCommands.h"
#include "inspect/InspectMovie.h"
#include "lingo/ValueOps.h"

namespace tovrank::inspect {

namespace {

// Library number stored by later authoring releases for "the bitmap's own cast".
constexpr int32_t ownCastLib = 0xFFFF;

// The table pointer is not owned: it points at a built-in table or into the palette a loaded
// member holds. The movie must therefore stay alive for as long as the choice is used.
struct PaletteChoice {
    const PaletteTable* table = nullptr;
    std::string source;  // "systemPalette", "windowsPalette", "windowsPaletteAlt" or "member L:N"
};

// Any id other than the two Windows constants is labelled "systemPalette"; builtInPalette alone
// decides which table such an id gets.
PaletteChoice builtInChoice(int32_t id) {
    const char* name = id == windowsPaletteId      ? "windowsPalette"
                       : id == windowsPaletteAltId ? "windowsPaletteAlt"
                                                   : "systemPalette";
    return {&builtInPalette(id), name};
}

// The palette named by (castLib, id) by the palette-id rule; library 0 is library 1, the
// own-cast marker the library of the picture. Nothing when a member palette cannot be loaded.
std::optional<PaletteChoice> choosePalette(Movie& movie, int32_t castLib, int32_t id,
                                           int32_t pictureCastLib) {
    // Zero and negative ids are built-in palettes, so the library number is ignored for them. Only
    // positive ids are looked up as cast members.
    if (id <= 0) return builtInChoice(id);
    int32_t lib = castLib == 0 ? 1 : castLib;
    // This runs second so that it overrides the line above. With a picture in library 2, castLib 0
    // gives 1, 3 gives 3, and both 65535 and any negative number give 2.
    if (castLib == ownCastLib || castLib < 0) lib = pictureCastLib;
    CastLib* paletteLib = nullptr;
    CastMember* member = findMember(movie, lib, id, &paletteLib);
    // The null test comes first because paletteLib is only dereferenced for a found member. The
    // load has to succeed before the next line takes the member's palette pointer.
    if (!member || !loadMemberPalette(*paletteLib, *member)) return std::nullopt;
    return PaletteChoice{member->palette.get(), "member " + std::to_string(lib) + ":" + std::to_string(id)};
}

// "ID" or "LIB:ID" of the --palette option.
std::optional<PaletteChoice> paletteOption(Movie& movie, const std::string& text, int32_t pictureCastLib) {
    // A bare number goes in as library 0, so "5" means member 5 of library 1, even when the
    // picture lives in another library.
    if (auto id = parseNumber(text)) return choosePalette(movie, 0, *id, pictureCastLib);
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    auto lib = parseNumber(std::string_view(text).substr(0, colon));
    auto id = parseNumber(std::string_view(text).substr(colon + 1));
    // Both halves must parse: "2:5" gives library 2, id 5, while "2:" or "x:5" gives nothing and
    // the command reports that there is no such palette.
    if (!lib || !id) return std::nullopt;
    return choosePalette(movie, *lib, *id, pictureCastLib);
}

// The table is flat, three bytes per colour, so colour 2 sits at entries 6, 7 and 8. Bytes 255,
// 128, 0 become "FF8000"; the buffer has room for the six digits and the terminator.
std::string hexColor(const PaletteTable& table, size_t index) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", table[3 * index], table[3 * index + 1],
                  table[3 * index + 2]);
    return text;
}

// Turns palette indices into the packed RGB bytes that encodePng takes with 3 channels. Pixels are
// read as width * height consecutive entries with no gap between rows, so the bitmap must hold at
// least that many.
std::vector<uint8_t> colorPixels(const DecodedBitmap& bitmap, const PaletteTable& table) {
    std::vector<uint8_t> rgb;
    rgb.reserve(bitmap.pixels.size() * 3);
    for (size_t i = 0; i < size_t(bitmap.width) * size_t(bitmap.height); ++i) {
        const size_t index = bitmap.pixels[i];
        rgb.insert(rgb.end(), {table[3 * index], table[3 * index + 1], table[3 * index + 2]});
    }
    return rgb;
}

// "paletteReference" is what the bitmap itself stores, "palette" is what the export used. They
// differ when --palette was given or when the stored reference could not be loaded.
void writeBitmapReport(JsonWriter& json, const MemberChoice& choice, const DecodedBitmap& bitmap,
                       const PaletteChoice& palette, const std::string& out) {
    json.beginObject();
    writeMemberIdentity(json, choice);
    json.key("width").value(bitmap.width);
    json.key("height").value(bitmap.height);
    json.key("bitDepth").value(bitmap.bitDepth);
    json.key("rowBytes").value(bitmap.rowBytes);
    json.key("left").value(bitmap.left);
    json.key("top").value(bitmap.top);
    json.key("regPoint").beginArray().value(bitmap.regX).value(bitmap.regY).endArray();
    json.key("paletteReference").beginObject();
    json.key("castLib").value(bitmap.paletteCastLib);
    json.key("id").value(bitmap.paletteId);
    json.endObject();
    json.key("palette").value(palette.source);
    json.key("out").value(out);
    json.endObject();
}

}  // namespace

// Every lookup is finished before the PNG is written, and the report is printed only after the
// write succeeded. A failure therefore ends the command with a message and no JSON.
int runBitmap(const Arguments& arguments) {
    Arguments positional;
    std::optional<std::string> paletteText;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // The option needs a value after it. A trailing "--palette" is counted as a positional
        // argument, so "FILE MEMBER OUT.png --palette" has four of them and ends in the usage
        // message. If the option is repeated, the last value wins.
        if (arguments[i] == "--palette" && i + 1 < arguments.size())
            paletteText = arguments[++i];
        else
            positional.push_back(arguments[i]);
    }
    if (positional.size() != 3)
        return fail("usage: tovrank-inspect bitmap FILE MEMBER OUT.png [--palette ID]");
    auto movie = loadMovie(positional[0]);
    if (!movie) return fail("not a RIFX/XFIR container: " + positional[0]);
    auto choice = chooseMember(*movie, positional[1]);
    if (!choice) return fail("no such member: " + positional[1]);
    const DecodedBitmap* bitmap = decodeBitmap(*choice->castLib, *choice->member);
    if (!bitmap) return fail("not a bitmap member: " + positional[1]);
    // Stops sizes below 1 here, since colorPixels and encodePng cast width and height to size_t,
    // where a negative number would become huge.
    if (bitmap->width < 1 || bitmap->height < 1) return fail("the bitmap is empty: " + positional[1]);

    std::optional<PaletteChoice> palette;
    if (paletteText) {
        palette = paletteOption(*movie, *paletteText, choice->castLibNumber);
        // A palette asked for by the user must exist, so a miss is an error here, unlike in the
        // branch below.
        if (!palette) return fail("no such palette: " + *paletteText);
    } else {
        palette = choosePalette(*movie, bitmap->paletteCastLib, bitmap->paletteId, choice->castLibNumber);
        // A bitmap whose own palette member cannot be loaded is still exported, with built-in
        // palette 0.
        if (!palette) palette = builtInChoice(0);
    }
    const auto png = encodePng(bitmap->width, bitmap->height, 3, colorPixels(*bitmap, *palette->table));
    if (!writeOutputFile(positional[2], png)) return fail("cannot write " + positional[2]);

    JsonWriter json;
    writeBitmapReport(json, *choice, *bitmap, *palette, positional[2]);
    printReport(json);
    return 0;
}

int runPalette(const Arguments& arguments) {
    if (arguments.size() != 2) return fail("usage: tovrank-inspect palette FILE MEMBER");
    auto movie = loadMovie(arguments[0]);
    if (!movie) return fail("not a RIFX/XFIR container: " + arguments[0]);

    JsonWriter json;
    json.beginObject();
    std::optional<PaletteChoice> palette;
    const auto builtInId = parseNumber(arguments[1]);
    // Only numbers up to 0 are built-in ids. A positive number falls through to the other branch
    // and is taken as a member, just like other member text.
    if (builtInId && *builtInId <= 0) {
        // The last argument has no effect here, because choosePalette returns before using
        // libraries when the id is not positive.
        palette = choosePalette(*movie, 0, *builtInId, 1);
        json.key("id").value(*builtInId);
    } else {
        auto choice = chooseMember(*movie, arguments[1]);
        if (!choice) return fail("no such member: " + arguments[1]);
        // Loading comes before the palette pointer is read below. The failure returns in this
        // branch leave the JSON object half written, which does no harm as they skip printReport.
        if (!loadMemberPalette(*choice->castLib, *choice->member))
            return fail("not a palette member: " + arguments[1]);
        palette =
            PaletteChoice{choice->member->palette.get(), "member " + std::to_string(choice->castLibNumber) +
                                                             ":" + std::to_string(choice->memberNumber)};
        writeMemberIdentity(json, *choice);
    }
    json.key("palette").value(palette->source);
    json.key("colors").beginArray();
    for (size_t index = 0; index < 256; ++index)
        json.value(hexColor(*palette->table, index));
    json.endArray();
    json.endObject();
    printReport(json);
    return 0;
}

}  // namespace tovrank::inspect
