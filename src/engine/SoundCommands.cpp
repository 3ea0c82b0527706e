#include "engine/SoundCommands.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/Files.h"
#include "base/Session.h"
#include "base/Text.h"
#include "engine/EngineServices.h"
#include "engine/FrameLoop.h"
#include "engine/MemberRefs.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/Diagnostics.h"
#include "lingo/KnownSymbol.h"
#include "lingo/Runtime.h"
#include "lingo/ValueOps.h"
#include "moviefiles/Movie.h"

namespace tovrank {

namespace {

constexpr int32_t defaultTempo = 15;
constexpr int32_t ticksPerSecond = 60;
// Without a duration a fade lasts 900 / tempo ticks: a quarter of a minute's frames.
constexpr int32_t defaultFadeFrames = 900;
constexpr size_t maxWaveFileName = 299;

bool isOwnedChannel(int32_t channel) {
    return channel >= 1 && channel <= soundChannelCount;
}

// A void sound or the integer 0 asks for silence.
bool isNoSound(const LingoValue& sound) {
    return sound.isVoid() || (sound.kind() == ValueKind::Integer && sound.rawInteger() == 0);
}

int32_t fadeTicks(std::span<const LingoValue> arguments) {
    if (arguments.size() >= 3) return toInteger(arguments[2]);
    const int32_t tempo = stage().stageContext.tempo;
    return defaultFadeFrames / (tempo <= 0 ? defaultTempo : tempo);
}

int32_t ticksToMilliseconds(int32_t ticks) {
    const int64_t milliseconds = int64_t(ticks) * 1000 / ticksPerSecond;
    return int32_t(std::clamp<int64_t>(milliseconds, INT32_MIN, INT32_MAX));
}

void stopSound(std::span<const LingoValue> arguments) {
    engineServices().audio.stopChannel(toInteger(argumentAt(arguments, 1)));
}

void fadeOutSound(std::span<const LingoValue> arguments) {
    const int32_t channel = toInteger(argumentAt(arguments, 1));
    engineServices().audio.fadeOutChannel(channel, ticksToMilliseconds(fadeTicks(arguments)));
}

std::string_view lastPathPart(std::string_view name) {
    const size_t cut = name.find_last_of("/:\\");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

// Where a file named without a usable path is looked for: the save folder when it holds the file,
// else the game folder when it has it (on disk or in the pack), else the save folder.
std::string fallbackWavePath(std::string_view name) {
    const std::string file(lastPathPart(name));
    const std::string& saveFolder = session().saveFolder;
    std::string inSaveFolder = formatText("%s\\%s", saveFolder.c_str(), file.c_str());
    if (!saveFolder.empty() && resolveHostPath(inSaveFolder)) return inSaveFolder;
    const std::string& gameFolder = stage().gameFolder;
    std::string inGameFolder = formatText("%s\\%s", gameFolder.c_str(), file.c_str());
    if (!gameFolder.empty() && dataFileExists(inGameFolder)) return inGameFolder;
    return inSaveFolder;
}

std::unique_ptr<SoundSample> loadWave(const std::string& name) {
    const AudioService& audio = engineServices().audio;
    if (auto sample = audio.loadWaveFile(name)) return sample;
    return audio.loadWaveFile(fallbackWavePath(name));
}

void playSoundFile(std::span<const LingoValue> arguments) {
    const int32_t channel = toInteger(argumentAt(arguments, 1));
    const std::string name =
        arguments.size() >= 3 ? boundedCopy(plainText(arguments[2]), maxWaveFileName) : std::string();
    std::unique_ptr<SoundSample> sample = loadWave(name);
    if (!sample) {
        lingoLog("sound playFile: %s niet te laden", name.c_str());
        return;
    }
    if (!isOwnedChannel(channel)) return;  // nothing plays; the sample goes at once
    releaseScoreSound(channel);
    AudioService& audio = engineServices().audio;
    // The channel must let go of the old file before it is released.
    audio.stopChannel(channel);
    std::unique_ptr<SoundSample>& held = loadedWaves().byChannel[size_t(channel)];
    held = std::move(sample);
    audio.playSample(channel, *held);
}

using SoundForm = void (*)(std::span<const LingoValue> arguments);

struct SoundFormEntry {
    KnownSymbol name;
    SoundForm form;
};

SoundFormEntry soundForms[] = {
    {KnownSymbol("stop"), stopSound},
    {KnownSymbol("fadeOut"), fadeOutSound},
    {KnownSymbol("playFile"), playSoundFile},
};

}  // namespace

LoadedWaves& loadedWaves() {
    static LoadedWaves waves;
    return waves;
}

// Stops every channel that plays a loaded file, then releases the files (resetEngineLayer).
void resetLoadedWaves() {
    LoadedWaves& waves = loadedWaves();
    for (int32_t channel = 1; channel <= soundChannelCount; ++channel) {
        std::unique_ptr<SoundSample>& held = waves.byChannel[size_t(channel)];
        if (!held) continue;
        engineServices().audio.stopChannel(channel);
        held.reset();
    }
}

// puppetSound [channel,] sound: no argument stops channel 1; one argument is the sound for channel 1.
void puppetSoundCommand(LingoValue&, std::span<const LingoValue> arguments) {
    const int32_t channel = arguments.size() >= 2 ? toInteger(arguments[0]) : 1;
    const LingoValue& sound = arguments.size() >= 2 ? arguments[1] : argumentAt(arguments, 0);
    releaseScoreSound(channel);
    AudioService& audio = engineServices().audio;
    if (isNoSound(sound)) {
        audio.stopChannel(channel);
        return;
    }
    const LingoValue reference = memberRefOf(sound, voidValue());
    const CastMember* member = memberOfRef(reference);
    if (member && member->type == MemberType::sound)
        audio.playMemberSound(channel, castLibOfRef(reference), memberNumberOfRef(reference));
}

void soundBusyCommand(LingoValue& result, std::span<const LingoValue> arguments) {
    const bool busy = engineServices().audio.isChannelBusy(toInteger(argumentAt(arguments, 0)));
    result = LingoValue::integer(busy ? 1 : 0);
    noteEngineTurn();  // a script waiting for a sound to end waits for time
}

void soundCommand(LingoValue&, std::span<const LingoValue> arguments) {
    const LingoValue& command = argumentAt(arguments, 0);
    if (command.kind() != ValueKind::Symbol) return;
    for (SoundFormEntry& entry : soundForms) {
        if (entry.name() == command.rawInteger()) {
            entry.form(arguments);
            return;
        }
    }
}

}  // namespace tovrank
