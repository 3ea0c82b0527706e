/*
 * Unpacks a score chunk into one full record per frame, and a label chunk into frame numbers with
 * names. A score is stored as changes: decodeScore keeps one channel buffer for the whole run,
 * applyChanges patches it with a frame's records, and the reader for the older or newer layout
 * then copies it into a ScoreFrame. A frame therefore depends on those before it and cannot be
 * decoded alone or out of order. Film loops go through the same decoder, and their score is kept
 * in the member after first use.
 */
#include "moviefiles/Score.h"

#include <algorithm>

#include "base/Text.h"
#include "moviefiles/Movie.h"

namespace tovrank {

namespace {

constexpr size_t scoreHeaderSize = 20;
constexpr uint16_t olderSpriteRecordSize = 20;
constexpr size_t olderMainChannelBytes = 40;
constexpr size_t newerMainChannelBytes = 48;
// Bytes a sprite record is read from, whatever its stored size.
constexpr size_t spriteFieldBytes = 22;

// How the channel buffer of one score is laid out.
struct ChannelBufferLayout {
    bool older = false;
    size_t recordSize = 0;
    size_t mainChannelBytes = 0;
    size_t bufferSize = 0;   // the buffer as the format defines it
    size_t changeLimit = 0;  // a change record must end at or before this offset
    int spriteCount = 0;     // sprite records taken per frame
    // Only the part of the buffer that frames are read from is kept in memory; changes beyond it
    // cannot affect any frame.
    size_t keptBytes() const {
        // The extra 22 bytes let the last sprite be read in full even when the stored record size
        // is smaller than that. In the newer layout, 10 channels of 24 bytes and 8 sprites make a
        // buffer of 304 bytes, of which 48 + 192 + 22 = 262 are kept.
        return std::min(bufferSize, mainChannelBytes + recordSize * size_t(spriteCount) + spriteFieldBytes);
    }
};

ChannelBufferLayout layoutFor(uint16_t recordSize, uint16_t channelCount) {
    ChannelBufferLayout layout;
    // The record size alone selects the layout: 20 means older, and any other value, even 0,
    // newer.
    layout.older = recordSize == olderSpriteRecordSize;
    layout.recordSize = recordSize;
    if (layout.older) {
        layout.mainChannelBytes = olderMainChannelBytes;
        layout.bufferSize = size_t(channelCount) * 20 + 104;
        layout.changeLimit = size_t(channelCount) * 20 + 40;
    } else {
        layout.mainChannelBytes = newerMainChannelBytes;
        layout.bufferSize = size_t(channelCount) * recordSize + 64;
        layout.changeLimit = size_t(channelCount) * recordSize;
    }
    // Two of the counted channels are not sprites, so 10 channels give 8. The clamp turns counts
    // of 0 and 1 into no sprites and caps the index that the frame readers use on frame.channels.
    layout.spriteCount = std::clamp(int(channelCount) - 2, 0, ScoreFrame::spriteChannelCount);
    return layout;
}

void unpackInkByte(ScoreChannel& channel, uint8_t inkByte) {
    // Bits 0 to 5 hold the ink, bit 6 trails and bit 7 stretch: 0xE4 gives ink 36, trails 1 and
    // stretch 1.
    channel.ink = inkByte & 0x3F;
    channel.trails = (inkByte >> 6) & 1;
    channel.stretch = inkByte >> 7;
}

void readOlderFrame(ScoreFrame& frame, const ByteReader& buffer, const ChannelBufferLayout& layout) {
    const uint8_t transition = buffer.u8At(2);
    // One byte holds both values: 0x84 gives a duration of 4 * 250 = 1000 and, as its top bit is
    // set, a change area of 0. The largest duration, 127 * 250 = 31750, still fits 16 bits.
    frame.transitionDuration = uint16_t((transition & 0x7F) * 250);
    frame.transitionChangeArea = (transition & 0x80) ? 0 : 1;
    frame.transitionChunkSize = buffer.u8At(3);
    frame.tempo = buffer.u8At(4);
    frame.transitionType = buffer.u8At(5);
    frame.sound1Member = buffer.u16At(6);
    frame.sound2Member = buffer.u16At(8);
    frame.scriptMember = buffer.u16At(16);
    frame.paletteId = buffer.i16At(20);
    frame.paletteFlags = buffer.u8At(24);
    frame.paletteRate = buffer.u8At(25);
    for (int c = 0; c < layout.spriteCount; ++c) {
        // Sprite records follow the main channels without a gap, so c = 2 starts at 40 + 2 * 20 =
        // 80.
        const size_t at = layout.mainChannelBytes + layout.recordSize * size_t(c);
        ScoreChannel& channel = frame.channels[size_t(c)];
        channel.spriteType = buffer.u8At(at + 1);
        channel.foreColor = buffer.u8At(at + 2);
        channel.backColor = buffer.u8At(at + 3);
        unpackInkByte(channel, buffer.u8At(at + 5));
        channel.member = buffer.u16At(at + 6);
        channel.locV = buffer.i16At(at + 8);
        channel.locH = buffer.i16At(at + 10);
        channel.height = buffer.i16At(at + 12);
        channel.width = buffer.i16At(at + 14);
        channel.scriptMember = buffer.u16At(at + 16);
        channel.blend = buffer.u8At(at + 19);
    }
}

void readNewerFrame(ScoreFrame& frame, const ByteReader& buffer, const ChannelBufferLayout& layout) {
    // The order of this array is the order in the buffer: k = 3 puts bytes 6 and 7 into
    // sound1Member. Moving an element changes which field receives which value.
    uint16_t* const headerFields[] = {&frame.scriptCastLib,     &frame.scriptMember,    &frame.sound1CastLib,
                                      &frame.sound1Member,      &frame.sound2CastLib,   &frame.sound2Member,
                                      &frame.transitionCastLib, &frame.transitionMember};
    for (size_t k = 0; k < std::size(headerFields); ++k)
        *headerFields[k] = buffer.u16At(2 * k);
    frame.tempo = buffer.u8At(21);
    frame.paletteCastLib = buffer.u16At(24);
    frame.paletteId = buffer.i16At(26);
    // Rate comes before flags here, the reverse of the older layout.
    frame.paletteRate = buffer.u8At(28);
    frame.paletteFlags = buffer.u8At(29);
    for (int c = 0; c < layout.spriteCount; ++c) {
        const size_t at = layout.mainChannelBytes + layout.recordSize * size_t(c);
        ScoreChannel& channel = frame.channels[size_t(c)];
        channel.spriteType = buffer.u8At(at);
        unpackInkByte(channel, buffer.u8At(at + 1));
        channel.castLib = buffer.u16At(at + 2);
        channel.member = buffer.u16At(at + 4);
        channel.scriptCastLib = buffer.u16At(at + 6);
        channel.scriptMember = buffer.u16At(at + 8);
        channel.foreColor = buffer.u8At(at + 10);
        channel.backColor = buffer.u8At(at + 11);
        channel.locV = buffer.i16At(at + 12);
        channel.locH = buffer.i16At(at + 14);
        channel.height = buffer.i16At(at + 16);
        channel.width = buffer.i16At(at + 18);
        channel.blend = buffer.u8At(at + 21);
    }
}

// Applies the change records of one frame, [start, end) of the payload, to the channel buffer.
void applyChanges(std::vector<uint8_t>& buffer, const ChannelBufferLayout& layout, const ByteReader& payload,
                  uint64_t start, uint64_t end) {
    uint64_t q = start;
    // A record is a 2-byte count, a 2-byte offset and then count bytes; fewer than 4 bytes before
    // the end cannot hold another one.
    while (q + 4 <= end) {
        const size_t count = payload.u16At(size_t(q));
        const size_t offset = payload.u16At(size_t(q + 2));
        // A record that reaches past the limit is dropped as a whole, but q still advances over
        // its bytes so that the following records stay in step.
        if (offset + count <= layout.changeLimit) {
            Bytes bytes = payload.bytesAt(size_t(q + 4), count);
            // Also stops at the end of the kept buffer, so a record that straddles it is applied
            // in part.
            for (size_t i = 0; i < bytes.size() && offset + i < buffer.size(); ++i)
                buffer[offset + i] = bytes[i];
        }
        q += 4 + count;
    }
}

}  // namespace

Score decodeScore(Bytes data) {
    Score score;
    if (data.size() < scoreHeaderSize) return score;
    ByteReader payload(data);
    // The stored length is capped by the real one, so the frame loop cannot start reading beyond
    // the payload.
    const uint64_t dataEnd = std::min<uint64_t>(payload.u32At(0), data.size());
    const uint64_t firstFrame = payload.u32At(4);
    const uint16_t recordSize = payload.u16At(14);
    score.channelCount = payload.u16At(16);

    const ChannelBufferLayout layout = layoutFor(recordSize, uint16_t(score.channelCount));
    // Lives outside the loop because whatever a frame does not change keeps its value from the
    // frame before. The first frame starts from zeros.
    std::vector<uint8_t> buffer(layout.keptBytes(), 0);
    for (uint64_t p = firstFrame; p + 2 <= dataEnd && score.frameCount() < maxScoreFrames;) {
        const uint16_t frameLength = payload.u16At(size_t(p));
        // The length includes its own 2 bytes. Exactly 2 is a frame without changes, which repeats
        // the previous one; a smaller value could leave p standing still.
        if (frameLength < 2) break;
        applyChanges(buffer, layout, payload, p + 2, p + frameLength);
        ScoreFrame& frame = score.frames.emplace_back();
        const ByteReader channels(buffer);
        if (layout.older)
            readOlderFrame(frame, channels, layout);
        else
            readNewerFrame(frame, channels, layout);
        p += frameLength;
    }
    return score;
}

std::vector<Label> decodeLabels(Bytes data) {
    std::vector<Label> labels;
    if (data.size() < 2) return labels;
    ByteReader payload(data);
    const size_t declared = payload.u16At(0);
    // Labels whose entry lies beyond the payload cannot exist.
    const size_t count = std::min(declared, (data.size() - 2) / 4);
    // Uses the declared count rather than the capped one, since the text begins after the table as
    // stored: 3 labels take 2 + 3 * 4 + 4 = 18 bytes.
    const size_t textArea = 6 + 4 * declared;
    labels.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        const size_t entry = 2 + 4 * k;
        const size_t start = payload.u16At(entry + 2);
        // A name ends where the next one starts, so this reads the text offset of the following
        // entry, or of the closing one after the last label.
        const size_t end = payload.u16At(entry + 6);
        Label& label = labels.emplace_back();
        label.frame = payload.u16At(entry);
        // The label stays in the list with its frame number and an empty name.
        if (end <= start) continue;
        Bytes text = payload.bytesAt(textArea + start, std::min(end - start, Label::maxNameLength));
        auto zero = std::find(text.begin(), text.end(), uint8_t(0));
        label.name.assign(text.begin(), zero);
    }
    return labels;
}

int32_t labelFrame(const Movie& movie, std::string_view name) {
    // When names repeat, the first in stored order wins; without a match the result is 0.
    for (const Label& label : movie.labels) {
        if (equalsIgnoreCase(label.name, name)) return label.frame;
    }
    return 0;
}

const Score* filmLoopScore(CastLib& castLib, CastMember& member) {
    if (member.type != MemberType::filmLoop) return nullptr;
    if (!member.filmLoopScore) {
        // Created before the chunk is looked up, so a film loop without a file or score chunk
        // caches an empty score and is not searched again.
        member.filmLoopScore = std::make_unique<Score>();
        if (castLib.file) {
            const int index = findMemberChunk(*castLib.file, member, fourCC("VWSC"));
            *member.filmLoopScore = decodeScore(chunkPayload(*castLib.file, index));
        }
    }
    // The member keeps ownership, so the pointer is good only as long as the member holds this
    // score.
    return member.filmLoopScore.get();
}

}  // namespace tovrank
