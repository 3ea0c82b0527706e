// `tovrank-inspect sound FILE MEMBER OUT.wav`: a sound member as a 16-bit PCM WAV file.
#include "inspect/InspectCommands.h"
#include "inspect/InspectMovie.h"
#include "moviefiles/Sound.h"

namespace tovrank::inspect {

namespace {

// WAV numbers are little-endian, so 0x1234 is written as 34 12.
void putLE16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void putLE32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

// The array type accepts only four-character literals plus their terminator, which is not written.
// That is why "fmt " needs its trailing space.
void putTag(std::vector<uint8_t>& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(tag[i]));
}

// Builds the complete file in memory: a 44-byte header, then the samples in the order held, which
// WAV readers take as interleaved channels.
std::vector<uint8_t> encodeWave(const SoundSample& sound) {
    const uint32_t channels = uint32_t(sound.channelCount);
    const uint32_t dataBytes = uint32_t(sound.samples.size() * 2);
    std::vector<uint8_t> wave;
    wave.reserve(44 + dataBytes);
    putTag(wave, "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file. For 100 samples dataBytes is 200,
    // the value here 236 and the file 244 bytes.
    putLE32(wave, 36 + dataBytes);
    putTag(wave, "WAVE");
    putTag(wave, "fmt ");
    putLE32(wave, 16);
    putLE16(wave, 1);  // PCM
    putLE16(wave, uint16_t(channels));
    putLE32(wave, uint32_t(sound.sampleRate));
    // Bytes per second, then bytes per frame of all channels: 22050 Hz stereo gives 22050 * 2 * 2
    // = 88200 and 4.
    putLE32(wave, uint32_t(sound.sampleRate) * channels * 2);
    putLE16(wave, uint16_t(channels * 2));
    putLE16(wave, 16);
    putTag(wave, "data");
    putLE32(wave, dataBytes);
    // The cast keeps the bit pattern of negative samples: -2 becomes 0xFFFE, written as FE FF.
    for (int16_t sample : sound.samples)
        putLE16(wave, uint16_t(sample));
    return wave;
}

}  // namespace

int runSound(const Arguments& arguments) {
    if (arguments.size() != 3) return fail("usage: tovrank-inspect sound FILE MEMBER OUT.wav");
    auto movie = loadMovie(arguments[0]);
    if (!movie) return fail("not a RIFX/XFIR container: " + arguments[0]);
    auto choice = chooseMember(*movie, arguments[1]);
    if (!choice) return fail("no such member: " + arguments[1]);
    const SoundSample* sound = decodeSound(*choice->castLib, *choice->member);
    if (!sound) return fail("no decodable sound in member: " + arguments[1]);
    if (!writeOutputFile(arguments[2], encodeWave(*sound))) return fail("cannot write " + arguments[2]);

    JsonWriter json;
    json.beginObject();
    writeMemberIdentity(json, *choice);
    json.key("sampleRate").value(sound->sampleRate);
    // This is the value held by the decoded sound; the exported file is written with 16 bits
    // whatever it says.
    json.key("bitsPerSample").value(sound->bitsPerSample);
    json.key("channelCount").value(sound->channelCount);
    json.key("frameCount").value(sound->frameCount);
    json.key("loops").value(sound->loops);
    json.key("out").value(arguments[2]);
    json.endObject();
    printReport(json);
    return 0;
}

}  // namespace tovrank::inspect
