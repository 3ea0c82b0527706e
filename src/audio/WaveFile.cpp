/*
 * Turns the bytes of a WAV file into a 16-bit SoundSample. decodeWaveFile first checks size and
 * form type, then findChunks collects the format and the data in one pass, and conversion starts
 * only when both are there and the format is supported. Until convertSamples copies them, the
 * chunk data are views into the caller's bytes, so those bytes must outlive the decoding but not
 * the returned sample.
 */
#include "audio/WaveFile.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "base/Files.h"
#include "base/Riff.h"

namespace tovrank {

namespace {

constexpr size_t shortestWaveFile = 45;  // more than a bare 44-byte header
constexpr size_t formatChunkMinimum = 16;
constexpr uint16_t pcmFormatTag = 1;

struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channelCount = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
};

struct WaveChunks {
    std::optional<WaveFormat> format;
    std::optional<Bytes> data;
};

WaveFormat readFormat(Bytes data) {
    const ByteReader chunk(data, Endian::Little);
    return {chunk.u16At(0), chunk.u16At(2), chunk.u32At(4), chunk.u16At(14)};
}

// The chunks after the RIFF header. A chunk running past the end keeps the bytes there and is the
// last; a later chunk of the same kind replaces an earlier one.
WaveChunks findChunks(Bytes bytes) {
    WaveChunks chunks;
    for (RiffWalker walk(bytes, riffFormHeaderSize); const std::optional<RiffChunk> chunk = walk.chunk();
         walk.next()) {
        // A format chunk under 16 bytes is ignored, because readFormat's last field occupies bytes
        // 14 and 15.
        if (chunk->id == fourCC("fmt ") && chunk->data.size() >= formatChunkMinimum)
            chunks.format = readFormat(chunk->data);
        if (chunk->id == fourCC("data")) chunks.data = chunk->data;
    }
    return chunks;
}

// The rate's upper bound keeps the later cast to int32_t from turning negative.
bool isSupported(const WaveFormat& format) {
    return format.formatTag == pcmFormatTag && (format.channelCount == 1 || format.channelCount == 2) &&
           (format.bitsPerSample == 8 || format.bitsPerSample == 16) && format.sampleRate > 0 &&
           format.sampleRate <= uint32_t(std::numeric_limits<int32_t>::max());
}

std::vector<int16_t> convertSamples(Bytes data, uint16_t bitsPerSample) {
    const ByteReader reader(data, Endian::Little);
    std::vector<int16_t> samples;
    if (bitsPerSample == 8) {
        samples.resize(data.size());
        // Unsigned 8-bit sound has its silence at 0x80; moving the byte up and flipping the top
        // bit centres it on zero: 0x80 becomes 0, 0x00 becomes -32768 and 0xFF becomes 32512.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int16_t(uint16_t(reader.u8At(i) << 8) ^ 0x8000);
    } else {
        samples.resize(data.size() / 2);  // a trailing odd byte is dropped
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = reader.i16At(2 * i);
    }
    return samples;
}

}  // namespace

std::unique_ptr<SoundSample> decodeWaveFile(Bytes file) {
    if (file.size() < shortestWaveFile || !isRiffForm(file, fourCC("WAVE"))) return nullptr;

    const WaveChunks chunks = findChunks(file);
    if (!chunks.format || !chunks.data || !isSupported(*chunks.format)) return nullptr;

    auto sound = std::make_unique<SoundSample>();
    sound->sampleRate = int32_t(chunks.format->sampleRate);
    sound->bitsPerSample = 16;
    sound->channelCount = chunks.format->channelCount;
    sound->samples = convertSamples(*chunks.data, chunks.format->bitsPerSample);
    // isSupported leaves only 1 or 2 as divisor. An incomplete last frame is not counted: 5 stereo
    // values give 2 frames.
    sound->frameCount = int32_t(sound->samples.size() / size_t(sound->channelCount));
    sound->loops = false;
    return sound;
}

std::unique_ptr<SoundSample> loadWaveFile(std::string_view path) {
    const std::optional<std::vector<uint8_t>> file = readDataFile(path);
    if (!file) return nullptr;
    return decodeWaveFile(*file);
}

}  // namespace tovrank
