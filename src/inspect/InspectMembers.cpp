// `tovrank-inspect members FILE`: the movie's settings and every cast library with its members.
#include "base/JsonWriter.h"
#include "inspect/InspectCommands.h"
#include "inspect/InspectMovie.h"

namespace tovrank::inspect {

namespace {

// Writes edges, not a size, into the object that is open at the time; the caller must have begun
// one.
void writeRect(JsonWriter& json, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    json.key("rect").beginObject();
    json.key("left").value(left);
    json.key("top").value(top);
    json.key("right").value(right);
    json.key("bottom").value(bottom);
    json.endObject();
}

// The header is read from the member's raw data, and its layout depends on the file's version, so
// the library must have a file.
void writeBitmapHeader(JsonWriter& json, const CastLib& castLib, const CastMember& member) {
    const auto header = readBitmapHeader(member.specificData, castLib.file->usesOlderLayout());
    // A header that cannot be read leaves out these fields only; the member itself stays in the
    // report.
    if (!header) return;
    // The header gives a position and a size, so the far edges are computed: left 10 and width 20
    // give right 30.
    writeRect(json, header->left, header->top, header->left + header->width, header->top + header->height);
    json.key("bitDepth").value(header->bitDepth);
    json.key("regPoint").beginArray().value(header->regX).value(header->regY).endArray();
    json.key("palette").beginObject();
    json.key("castLib").value(header->paletteCastLib);
    json.key("id").value(header->paletteId);
    json.endObject();
}

void writeTypeDetails(JsonWriter& json, const CastLib& castLib, const CastMember& member) {
    // Adds the fields that belong to one type after the common ones. Types without a case here add
    // nothing, so a reader must not expect "rect" on every member.
    switch (member.type) {
        case MemberType::bitmap:
            writeBitmapHeader(json, castLib, member);
            break;
        case MemberType::shape:
            writeRect(json, member.rectLeft, member.rectTop, member.rectRight, member.rectBottom);
            json.key("shapeType").value(member.shapeType);
            json.key("foreColor").value(member.shapeForeColor);
            json.key("backColor").value(member.shapeBackColor);
            json.key("fillType").value(member.shapeFillType);
            json.key("lineSize").value(member.shapeLineSize);
            break;
        case MemberType::filmLoop:
        case MemberType::digitalVideo:
            // Film loops and digital video share the rectangle fields that the member record
            // already holds as edges, so nothing is computed as it is for bitmaps.
            writeRect(json, member.rectLeft, member.rectTop, member.rectRight, member.rectBottom);
            break;
        case MemberType::script:
            json.key("scriptType").value(member.scriptType);
            break;
        default:
            break;
    }
}

// The number is passed in because it follows from the member's slot, which only the caller knows.
void writeMember(JsonWriter& json, const CastLib& castLib, const CastMember& member, int32_t number) {
    json.beginObject();
    json.key("number").value(number);
    json.key("type").value(memberTypeName(member.type));
    // The raw number stands beside the name, so the stored type can be read even where the name
    // says little.
    json.key("typeNumber").value(member.type);
    json.key("name").value(member.name);
    // The key is written in both cases, with null for a member without a file name, so readers can
    // count on finding it.
    if (member.fileName)
        json.key("fileName").value(*member.fileName);
    else
        json.key("fileName").null();
    json.key("chunkIndex").value(member.chunkIndex);
    json.key("infoFlags").value(member.infoFlags);
    json.key("scriptId").value(member.infoScriptId);
    writeTypeDetails(json, castLib, member);
    json.endObject();
}

void writeCastLib(JsonWriter& json, const CastLib& castLib) {
    json.beginObject();
    json.key("number").value(castLib.libNumber);
    json.key("name").value(castLib.name);
    // A library without a file is still listed, with null in place of the path.
    if (castLib.file)
        json.key("file").value(castLib.file->path);
    else
        json.key("file").null();
    json.key("castTableId").value(castLib.castTableId);
    json.key("firstMember").value(castLib.firstMember);
    json.key("slotCount").value(castLib.memberCount());
    json.key("members").beginArray();
    for (size_t slot = 0; slot < castLib.members.size(); ++slot) {
        const CastMember& member = castLib.members[slot];
        // Empty slots are skipped but still use up their number: with first member 5, slot 2 is
        // member 7 whether or not slot 1 is filled.
        if (member.type != MemberType::empty)
            writeMember(json, castLib, member, castLib.firstMember + int32_t(slot));
    }
    json.endArray();
    json.endObject();
}

// Writes its keys straight into the report's outermost object, so they stand beside "castLibs".
// The movie's file is read without a test and must be present.
void writeMovieSettings(JsonWriter& json, const Movie& movie) {
    json.key("file").value(movie.path);
    json.key("movie").value(movie.name);
    json.key("byteOrder").value(movie.file->littleEndian ? "little" : "big");
    json.key("fileVersion").value(movie.file->fileVersion);
    json.key("olderLayout").value(movie.file->usesOlderLayout());
    json.key("stage").beginObject();
    json.key("width").value(movie.stageWidth);
    json.key("height").value(movie.stageHeight);
    json.key("color").value(movie.stageColor);
    json.endObject();
    json.key("tempo").value(movie.tempo);
    json.key("defaultPalette").beginObject();
    json.key("castLib").value(movie.defaultPaletteCastLib);
    // The stored value is given unchanged, and "id" is the number derived from it for looking the
    // palette up; both are shown because they can differ.
    json.key("stored").value(movie.defaultPalette);
    json.key("id").value(defaultPaletteLookupId(movie.defaultPalette));
    json.endObject();
    json.key("frameCount").value(movie.score.frameCount());
    json.key("labelCount").value(int(movie.labels.size()));
}

}  // namespace

int runMembers(const Arguments& arguments) {
    if (arguments.size() != 1) return fail("usage: tovrank-inspect members FILE");
    // Loads the complete movie, not just the container, since the report needs its settings,
    // score, labels and cast libraries.
    auto movie = loadMovie(arguments[0]);
    if (!movie) return fail("not a RIFX/XFIR container: " + arguments[0]);

    JsonWriter json;
    json.beginObject();
    writeMovieSettings(json, *movie);
    json.key("castLibs").beginArray();
    // Libraries appear in the movie's own order, each with the number it carries.
    for (const auto& castLib : movie->castLibs)
        writeCastLib(json, *castLib);
    json.endArray();
    json.endObject();
    printReport(json);
    return 0;
}

}  // namespace tovrank::inspect
