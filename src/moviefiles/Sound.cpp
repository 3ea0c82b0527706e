/*
 * Turns a sound resource into signed 16-bit samples. The command list at its front leads to a
 * sound header, whose encoding byte picks one of two layouts for channels, frame count and sample
 * size. The length is clipped to the bytes present before the samples are converted. decodeSound
 * adds a cache in the member, so a successful decode runs once, while a failed one is tried again
 * on the next call.
 */
#include "moviefiles/Sound.h"

#include <algorithm>
#include <cstdlib>

#include "moviefiles/Movie.h"

namespace tovrank {

namespace {

constexpr size_t minimumResourceLength = 20;
constexpr size_t standardHeaderLength = 22;
constexpr size_t extendedSamplesOffset = 64;
constexpr uint16_t soundCommandMask = 0x7FFE;  // without the data-offset flag and bit 0
constexpr uint16_t soundCommand = 0x50;        // sound and buffer commands
constexpr uint8_t standardEncoding = 0x00;
constexpr uint8_t extendedEncoding = 0xFF;
// Consecutive samples compared to tell the byte order of 16-bit data.
constexpr size_t byteOrderProbeSamples = 4000;

// Offset of the sound header named by the last sound or buffer command, or 0.
size_t findSoundHeader(const ByteReader& payload) {
    const uint16_t format = payload.u16At(0);
    // Format 1 puts a counted table of 6-byte entries before the commands: one entry gives 4 + 6 *
    // 1 = 10. For other values the command list starts at 4.
    const size_t commandList = format == 1 ? 4 + 6 * size_t(payload.u16At(2)) : 4;
    const size_t commandCount = payload.u16At(commandList);
    size_t header = 0;
    for (size_t k = 0; k < commandCount && payload.hasAt(commandList + 2 + 8 * k, 8); ++k) {
        const size_t at = commandList + 2 + 8 * k;
        // The mask lets 0x0050, 0x0051, 0x8050 and 0x8051 all match. A later match replaces an
        // earlier one.
        if ((payload.u16At(at) & soundCommandMask) == soundCommand) header = payload.u32At(at + 4);
    }
    return header;
}

// A sample of `sampleBytes` bytes at `at`; the most significant two bytes of a wider one.
uint16_t readSample(const ByteReader& data, size_t at, bool bigEndian, size_t sampleBytes) {
    if (bigEndian) return uint16_t(data.u8At(at) << 8 | data.u8At(at + 1));
    // Little-endian data has its top bytes last: the three bytes 10 20 30 (hex) give 0x3020, and
    // the lowest byte is dropped.
    return uint16_t(data.u8At(at + sampleBytes - 1) << 8 | data.u8At(at + sampleBytes - 2));
}

// Sums the steps between neighbouring samples, the first one measured from 0. The wrong byte order
// turns small steps into large jumps, so the lower sum marks the likelier order.
uint64_t roughness(const ByteReader& data, size_t count, size_t sampleBytes, bool bigEndian) {
    uint64_t sum = 0;
    int32_t previous = 0;
    for (size_t i = 0; i < count; ++i) {
        const int32_t sample = int16_t(readSample(data, i * sampleBytes, bigEndian, sampleBytes));
        sum += uint64_t(std::abs(sample - previous));
        previous = sample;
    }
    return sum;
}

void convertSamples(SoundSample& sound, const ByteReader& data, size_t total, size_t sampleBytes) {
    sound.samples.resize(total);
    // Eight-bit samples are unsigned around 0x80, and flipping the top bit recentres them: 0x80
    // becomes 0, 0xFF becomes 0x7F00, 0x00 becomes -32768.
    if (sampleBytes == 1) {
        for (size_t i = 0; i < total; ++i)
            sound.samples[i] = int16_t(uint16_t(data.u8At(i) << 8) ^ 0x8000);
        return;
    }
    // Sixteen-bit data comes in either byte order: take the one that gives the smoother signal.
    const size_t probe = std::min(total, byteOrderProbeSamples);
    // A tie, such as pure silence, goes to big-endian.
    const bool bigEndian =
        roughness(data, probe, sampleBytes, true) <= roughness(data, probe, sampleBytes, false);
    for (size_t i = 0; i < total; ++i)
        sound.samples[i] = int16_t(readSample(data, i * sampleBytes, bigEndian, sampleBytes));
}

}  // namespace

std::optional<SoundSample> decodeSoundResource(Bytes data, uint32_t infoFlags) {
    if (data.size() < minimumResourceLength) return std::nullopt;
    const ByteReader payload(data);
    const size_t header = findSoundHeader(payload);
    if (header == 0 || !payload.hasAt(header, standardHeaderLength)) return std::nullopt;

    SoundSample sound;
    sound.sampleRate = payload.u16At(header + 8);
    size_t frames = 0;
    size_t samplesAt = 0;
    const uint8_t encoding = payload.u8At(header + 20);
    if (encoding == standardEncoding) {
        sound.bitsPerSample = 8;
        sound.channelCount = 1;
        frames = payload.u32At(header + 4);
        samplesAt = header + standardHeaderLength;
    } else if (encoding == extendedEncoding) {
        // The extended layout keeps the channel count where the standard one keeps the length, so
        // its frame count is read from offset 22.
        const uint32_t channels = payload.u32At(header + 4);
        sound.channelCount = channels == 1 || channels == 2 ? int32_t(channels) : 1;
        frames = payload.u32At(header + 22);
        sound.bitsPerSample = payload.u16At(header + 48);
        samplesAt = header + extendedSamplesOffset;
    } else {
        return std::nullopt;
    }
    // A size under 8 bits gives 0 and must be rejected here, because the clipping below divides by
    // it.
    const size_t sampleBytes = size_t(sound.bitsPerSample) / 8;
    if (sampleBytes == 0) return std::nullopt;

    // Clip to the bytes present after the samples' start.
    const size_t channels = size_t(sound.channelCount);
    const size_t available = samplesAt < data.size() ? data.size() - samplesAt : 0;
    size_t total = 0;
    if (uint64_t(frames) * channels * sampleBytes > available) {
        // Whole samples only: 1001 bytes of 16-bit mono give 500 samples.
        total = available / sampleBytes;
        frames = total / channels;
    } else {
        total = frames * channels;
    }
    sound.frameCount = int32_t(frames);
    convertSamples(sound, payload.sub(samplesAt, total * sampleBytes), total, sampleBytes);
    sound.loops = (infoFlags & soundPlaysOnceFlag) == 0;
    return sound;
}

const SoundSample* decodeSound(CastLib& castLib, CastMember& member) {
    if (member.soundCache) return member.soundCache.get();
    if (!castLib.file) return nullptr;
    const int index = findMemberChunk(*castLib.file, member, fourCC("snd "));
    auto sound = decodeSoundResource(chunkPayload(*castLib.file, index), member.infoFlags);
    if (!sound) return nullptr;
    member.soundCache = std::make_unique<SoundSample>(std::move(*sound));
    return member.soundCache.get();
}

}  // namespace tovrank
