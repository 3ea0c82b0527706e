// `tovrank-inspect score FILE [MEMBER]`: every frame's main channels and occupied sprite channels,
// and the labels; with MEMBER, the film loop's own score.
#include "inspect/InspectCommands.h"
#include "inspect/InspectMovie.h"

namespace tovrank::inspect {

namespace {

// Writes the pair as stored, zeros included, so an unused reference still appears and every frame
// has the same keys.
void writeReference(JsonWriter& json, const char* name, uint16_t castLib, uint16_t member) {
    json.key(name).beginObject();
    json.key("castLib").value(castLib);
    json.key("member").value(member);
    json.endObject();
}

// Adds its keys to the frame object that writeScore has already opened, and neither opens nor
// closes that object itself. Values are copied from the frame without looking up the members they
// refer to.
void writeMainChannels(JsonWriter& json, const ScoreFrame& frame) {
    writeReference(json, "script", frame.scriptCastLib, frame.scriptMember);
    json.key("tempo").value(frame.tempo);
    writeReference(json, "sound1", frame.sound1CastLib, frame.sound1Member);
    writeReference(json, "sound2", frame.sound2CastLib, frame.sound2Member);
    json.key("transition").beginObject();
    json.key("castLib").value(frame.transitionCastLib);
    json.key("member").value(frame.transitionMember);
    json.key("type").value(frame.transitionType);
    json.key("chunkSize").value(frame.transitionChunkSize);
    json.key("changeArea").value(frame.transitionChangeArea);
    json.key("duration").value(frame.transitionDuration);
    json.endObject();
    json.key("palette").beginObject();
    json.key("castLib").value(frame.paletteCastLib);
    json.key("id").value(frame.paletteId);
    json.key("rate").value(frame.paletteRate);
    json.key("flags").value(frame.paletteFlags);
    json.endObject();
}

// The number is the channel's position counted from 1, passed in by the caller because the channel
// record is not asked for it.
void writeSprite(JsonWriter& json, const ScoreChannel& channel, int number) {
    json.beginObject();
    json.key("channel").value(number);
    json.key("castLib").value(channel.castLib);
    json.key("member").value(channel.member);
    json.key("spriteType").value(channel.spriteType);
    json.key("ink").value(channel.ink);
    json.key("trails").value(channel.trails);
    json.key("stretch").value(channel.stretch);
    json.key("blend").value(channel.blend);
    json.key("foreColor").value(channel.foreColor);
    json.key("backColor").value(channel.backColor);
    json.key("loc").beginArray().value(channel.locH).value(channel.locV).endArray();
    json.key("width").value(channel.width);
    json.key("height").value(channel.height);
    writeReference(json, "script", channel.scriptCastLib, channel.scriptMember);
    json.endObject();
}

// Adds keys to an object the caller has opened, which lets the movie's score and a film loop's
// score share it. A score without frames gives an empty "frames" array.
void writeScore(JsonWriter& json, const Score& score) {
    // This is the count held by the score. It does not steer the sprite loop below, which walks
    // the fixed spriteChannelCount.
    json.key("channelCount").value(score.channelCount);
    json.key("frameCount").value(score.frameCount());
    json.key("frames").beginArray();
    for (int n = 1; n <= score.frameCount(); ++n) {
        // Frames are numbered from 1 in the report but stored from 0, so frame 1 is frames[0]. The
        // sprite channels below follow the same rule.
        const ScoreFrame& frame = score.frames[size_t(n - 1)];
        json.beginObject();
        json.key("frame").value(n);
        writeMainChannels(json, frame);
        json.key("sprites").beginArray();
        for (int c = 1; c <= ScoreFrame::spriteChannelCount; ++c) {
            const ScoreChannel& channel = frame.channels[size_t(c - 1)];
            // A member number of 0 marks an empty channel, which is left out. The array index is
            // therefore not the channel number: with only channels 1 and 4 occupied, the array has
            // two objects whose "channel" values are 1 and 4.
            if (channel.member != 0) writeSprite(json, channel, c);
        }
        json.endArray();
        json.endObject();
    }
    json.endArray();
}

}  // namespace

// With one argument the report covers the movie's score and labels; with two it covers one film
// loop and has no "labels" key.
int runScore(const Arguments& arguments) {
    if (arguments.size() != 1 && arguments.size() != 2)
        return fail("usage: tovrank-inspect score FILE [MEMBER]");
    auto movie = loadMovie(arguments[0]);
    if (!movie) return fail("not a RIFX/XFIR container: " + arguments[0]);

    JsonWriter json;
    json.beginObject();
    if (arguments.size() == 2) {
        auto choice = chooseMember(*movie, arguments[1]);
        if (!choice) return fail("no such member: " + arguments[1]);
        // A null result means the member has no film loop score. It is checked before anything
        // about the member is written, and the failure returns skip printReport, so no partial
        // report comes out.
        const Score* score = filmLoopScore(*choice->castLib, *choice->member);
        if (!score) return fail("not a film loop: " + arguments[1]);
        writeMemberIdentity(json, *choice);
        writeScore(json, *score);
    } else {
        json.key("movie").value(movie->name);
        writeScore(json, movie->score);
        json.key("labels").beginArray();
        // Labels are written in the order the movie holds them, with no sorting by frame.
        for (const Label& label : movie->labels) {
            json.beginObject();
            json.key("name").value(label.name);
            json.key("frame").value(label.frame);
            json.endObject();
        }
        json.endArray();
    }
    json.endObject();
    printReport(json);
    return 0;
}

}  // namespace tovrank::inspect
