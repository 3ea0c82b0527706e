/*
 * Opens a Cinepak AVI held in memory and serves its pictures, sound and timing. Opening walks the
 * RIFF chunks once: header chunks fill AviHeaders, while the "movi" list yields an offset and size
 * per video chunk and one joined run of sound bytes. Pictures are decoded later, on request, and
 * each frame changes the one before it. For that reason rgbImage, stripCodebooks and currentFrame
 * together describe one decoding position and must be kept in step.
 */
#include "video/VideoFile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "base/Files.h"
#include "base/Log.h"
#include "base/Riff.h"

namespace tovrank {

namespace {

constexpr size_t shortestVideoFile = 64;
constexpr double defaultMicrosecondsPerFrame = 1000000.0 / 15;
constexpr size_t largestSkippedFrame = 9;  // chunks this small carry no picture: the previous one stays

enum class StreamKind { None, Video, Sound };

// What the header chunks say, in the order they come.
struct AviHeaders {
    // Set by each "strh" and used by the "strf" after it, whose fields depend on the kind of
    // stream.
    StreamKind currentStream = StreamKind::None;
    double microsecondsPerFrame = 0;
    // 64 bits hold both the unsigned size from "avih" and the signed one from "strf": a height of
    // -240 stays negative and is refused by isPlayableCinepak.
    int64_t width = 0;
    int64_t height = 0;
    bool cinepak = false;
    uint32_t soundChannels = 0;
    uint32_t soundRate = 0;
    uint32_t soundBits = 0;
};

// What the "movi" list holds: the video chunks of every stream and the sound bytes of every stream.
struct MoviContents {
    // Grows in step with frameSizes: the frame number is the index into both.
    std::vector<size_t> frameOffsets;
    std::vector<size_t> frameSizes;
    std::vector<uint8_t> soundBytes;
};

bool isCinepakCode(uint32_t code) {
    return code == fourCC("cvid") || code == fourCC("CVID");
}

// Header fields are read at fixed offsets inside the chunk's data; what lies past the chunk or the
// file reads as 0.
void readAviHeader(const ByteReader& data, AviHeaders& headers) {
    headers.microsecondsPerFrame = data.u32At(0);
    headers.width = data.u32At(32);
    headers.height = data.u32At(36);
}

void readStreamHeader(const ByteReader& data, const ByteReader& codes, AviHeaders& headers) {
    const uint32_t type = codes.u32At(0);
    if (type == fourCC("vids")) {
        headers.currentStream = StreamKind::Video;
        // Only ever set, never cleared, so a match here or in the stream format is enough.
        if (isCinepakCode(codes.u32At(4))) headers.cinepak = true;
        const uint32_t scale = data.u32At(20);
        const uint32_t rate = data.u32At(24);
        // Scale 1001 with rate 30000 gives about 33366.7 microseconds. A zero in either field
        // keeps the earlier value and avoids a division by 0.
        if (scale != 0 && rate != 0) headers.microsecondsPerFrame = double(scale) * 1000000.0 / double(rate);
    } else if (type == fourCC("auds")) {
        headers.currentStream = StreamKind::Sound;
    } else {
        // Keeps the format chunk of any other stream from being read as a picture or sound format.
        headers.currentStream = StreamKind::None;
    }
}

void readStreamFormat(const ByteReader& data, const ByteReader& codes, AviHeaders& headers) {
    if (headers.currentStream == StreamKind::Video) {
        headers.width = data.i32At(4);
        headers.height = data.i32At(8);
        if (codes.u32At(16) == fourCC("cvid")) headers.cinepak = true;
    } else if (headers.currentStream == StreamKind::Sound) {
        headers.soundChannels = data.u16At(2);
        headers.soundRate = data.u32At(4);
        headers.soundBits = data.u16At(14);
    }
}

// Compares the low 16 bits, the last two characters: "01wb" ends in 0x7762. The characters before
// them are ignored, so chunks match whichever stream they belong to.
bool endsWith(uint32_t code, const char (&suffix)[3]) {
    return (code & 0xFFFF) == (uint32_t(uint8_t(suffix[0])) << 8 | uint8_t(suffix[1]));
}

// Walks the chunks of the "movi" list (which holds the chunks from `list`'s type to its end), stepping
// into the lists inside it (the "rec " lists of interleaved files). Stops at the first chunk whose
// data would run past the end of the file.
void scanMovi(Bytes file, const RiffChunk& list, MoviContents& contents) {
    RiffWalker walk(file, list.dataOffset + riffListTypeSize, list.dataOffset + list.data.size());
    while (const std::optional<RiffChunk> chunk = walk.chunk()) {
        if (!chunk->complete()) return;
        if (chunk->id == fourCC("LIST")) {
            // The walk goes on with the first chunk inside the list; calling next() as well would
            // step past a chunk.
            walk.enterList();
            continue;
        }
        if (endsWith(chunk->id, "wb")) {
            contents.soundBytes.insert(contents.soundBytes.end(), chunk->data.begin(), chunk->data.end());
        } else if (endsWith(chunk->id, "db") || endsWith(chunk->id, "dc")) {
            contents.frameOffsets.push_back(chunk->dataOffset);
            contents.frameSizes.push_back(chunk->size);
        }
        walk.next();
    }
}

// Walks the top-level chunks, stepping into the header lists and scanning the "movi" list.
void walkChunks(Bytes file, AviHeaders& headers, MoviContents& contents) {
    RiffWalker walk(file, riffFormHeaderSize);
    while (const std::optional<RiffChunk> chunk = walk.chunk()) {
        // Numbers are little-endian; codes inside the data compare as big-endian four-character codes.
        const ByteReader data(chunk->data, Endian::Little);
        const ByteReader codes(chunk->data, Endian::Big);
        if (chunk->id == fourCC("LIST")) {
            const uint32_t listType = chunk->listType();
            if (listType == fourCC("hdrl") || listType == fourCC("strl")) {
                walk.enterList();
                continue;
            }
            // scanMovi has its own walker, so next() below still steps over the list as a whole.
            if (listType == fourCC("movi")) scanMovi(file, *chunk, contents);
        } else if (chunk->id == fourCC("avih")) {
            readAviHeader(data, headers);
        } else if (chunk->id == fourCC("strh")) {
            readStreamHeader(data, codes, headers);
        } else if (chunk->id == fourCC("strf")) {
            readStreamFormat(data, codes, headers);
        }
        walk.next();
    }
}

// The side limit keeps the RGB picture at 1024 * 1024 * 3 = 3145728 bytes at most and lets both
// sides be narrowed to 32 bits without loss.
bool isPlayableCinepak(const AviHeaders& headers, const MoviContents& contents) {
    return headers.cinepak && headers.width > 0 && headers.width <= largestVideoSide && headers.height > 0 &&
           headers.height <= largestVideoSide && !contents.frameOffsets.empty();
}

// Signed 16-bit samples of 8- or 16-bit PCM; other sample sizes and unusable rates give no sound.
void collectSound(const AviHeaders& headers, const std::vector<uint8_t>& soundBytes, SoundSample& sound) {
    const bool usableRate =
        headers.soundRate > 0 && headers.soundRate <= uint32_t(std::numeric_limits<int32_t>::max());
    if (soundBytes.empty() || !usableRate || (headers.soundBits != 8 && headers.soundBits != 16)) return;
    const ByteReader reader(soundBytes, Endian::Little);
    std::vector<int16_t> samples;
    if (headers.soundBits == 8) {
        samples.resize(soundBytes.size());
        // 8-bit PCM is unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int16_t((int(reader.u8At(i)) - 128) * 256);
    } else {
        // An odd last byte is dropped.
        samples.resize(soundBytes.size() / 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = reader.i16At(2 * i);
    }
    // Any channel count other than 2 is treated as mono.
    const int32_t channels = headers.soundChannels == 2 ? 2 : 1;
    const size_t frames =
        std::min<size_t>(samples.size() / size_t(channels), std::numeric_limits<int32_t>::max());
    // Cuts off an incomplete last frame: five stereo samples leave two frames, that is four
    // samples.
    samples.resize(frames * size_t(channels));
    sound.sampleRate = int32_t(headers.soundRate);
    sound.bitsPerSample = 16;
    sound.channelCount = channels;
    sound.frameCount = int32_t(frames);
    sound.samples = std::move(samples);
    sound.loops = false;
}

void convertToArgb(VideoFile& video) {
    for (size_t pixel = 0; pixel < video.argbImage.size(); ++pixel) {
        const uint8_t* rgb = video.rgbImage.data() + 3 * pixel;
        // The bytes 0x12, 0x34, 0x56 become 0xFF123456.
        video.argbImage[pixel] = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
}

// Back to the state before frame 0: a black picture and empty codebooks.
void restartDecoding(VideoFile& video) {
    // Frames are drawn over what is there, so old pixels would show wherever frame 0 skips a
    // block.
    std::fill(video.rgbImage.begin(), video.rgbImage.end(), uint8_t(0));
    video.stripCodebooks = {};
    video.currentFrame = -1;
}

}  // namespace

std::shared_ptr<VideoFile> openVideoBytes(std::vector<uint8_t> file, std::string_view path) {
    if (file.size() < shortestVideoFile || !isRiffForm(file, fourCC("AVI "))) return nullptr;

    AviHeaders headers;
    MoviContents contents;
    walkChunks(file, headers, contents);
    if (!isPlayableCinepak(headers, contents)) {
        // The precision bounds the output, since a string_view need not end in a zero.
        logPrintf("video %.*s: geen Cinepak-AVI\n", int(path.size()), path.data());
        return nullptr;
    }

    auto video = std::make_shared<VideoFile>();
    video->width = int32_t(headers.width);
    video->height = int32_t(headers.height);
    video->frameCount =
        int32_t(std::min<size_t>(contents.frameOffsets.size(), std::numeric_limits<int32_t>::max()));
    video->microsecondsPerFrame =
        headers.microsecondsPerFrame > 0 ? headers.microsecondsPerFrame : defaultMicrosecondsPerFrame;
    video->frameOffsets = std::move(contents.frameOffsets);
    video->frameSizes = std::move(contents.frameSizes);
    collectSound(headers, contents.soundBytes, video->sound);
    const size_t pixelCount = size_t(video->width) * size_t(video->height);
    video->rgbImage.assign(pixelCount * 3, 0);
    video->argbImage.assign(pixelCount, 0);
    video->currentFrame = -1;
    // Moved only once walkChunks has read it; the offsets still fit, as the bytes keep their
    // order.
    video->fileBytes = std::move(file);
    return video;
}

std::shared_ptr<VideoFile> openVideoFile(std::string_view path) {
    std::optional<std::vector<uint8_t>> file = readDataFile(path);
    if (!file) return nullptr;
    return openVideoBytes(std::move(*file), path);
}

// The pointer leads into the video and is valid only as long as the video lives.
const SoundSample* videoSound(const VideoFile& video) {
    return video.sound.frameCount > 0 ? &video.sound : nullptr;
}

int32_t videoDurationTicks(const VideoFile& video) {
    // Adding 0.5 rounds to the nearest tick: 150 frames of 1/15 second are 10 seconds, or 600
    // ticks.
    const double ticks = double(video.frameCount) * video.microsecondsPerFrame * 60.0 / 1000000.0 + 0.5;
    // Limited so that absurd frame durations of a hostile file cannot overflow the conversion.
    return int32_t(std::clamp(ticks, 0.0, double(std::numeric_limits<int32_t>::max())));
}

int32_t videoFrameAtTicks(const VideoFile& video, int64_t ticks) {
    return videoFrameAtSeconds(video, double(ticks) / 60.0);
}

int32_t videoFrameAtSeconds(const VideoFile& video, double seconds) {
    const double frame = seconds * 1000000.0 / video.microsecondsPerFrame;
    const int32_t lastFrame = std::max(video.frameCount - 1, 0);
    // Written as a negation so that NaN gives frame 0 too, like zero and negative moments.
    if (!(frame > 0)) return 0;
    // Compared as double, because converting a value too large for int32_t would be undefined. At
    // 15 frames a second, 0.5 seconds gives 7.5 and so frame 7.
    if (frame >= double(lastFrame)) return lastFrame;
    return int32_t(frame);
}

// The result refers to the video's own argbImage, which the next call for a different frame
// overwrites; a caller that needs the picture longer must copy it.
const std::vector<uint32_t>& decodeVideoFrame(VideoFile& video, int32_t frame) {
    if (video.frameCount <= 0) return video.argbImage;
    frame = std::clamp(frame, 0, video.frameCount - 1);
    if (frame == video.currentFrame) return video.argbImage;
    // A frame can only be built from its predecessors. With frame 10 current, asking for 12
    // decodes 11 and 12, but asking for 9 starts over and decodes 0 to 9, so stepping backwards
    // costs more the later the frame.
    if (video.currentFrame < 0 || frame < video.currentFrame) restartDecoding(video);

    const RgbPicture picture{video.rgbImage, video.width, video.height};
    const ByteReader file(video.fileBytes);
    for (int32_t next = video.currentFrame + 1; next <= frame; ++next) {
        const size_t size = video.frameSizes[size_t(next)];
        // The codebooks stay unchanged as well. A Cinepak frame header alone takes 10 bytes.
        if (size <= largestSkippedFrame) continue;
        decodeCinepakFrame(file.bytesAt(video.frameOffsets[size_t(next)], size), picture,
                           video.stripCodebooks);
    }
    video.currentFrame = frame;
    // Done once after the loop, since the frames passed on the way are not handed out.
    convertToArgb(video);
    return video.argbImage;
}

}  // namespace tovrank
