#include "shell/AudioServices.h"

#include "audio/Mixer.h"
#include "audio/SoundChannels.h"
#include "audio/WaveFile.h"
#include "engine/EngineServices.h"
#include "engine/EngineState.h"
#include "platform/Audio.h"
#include "shell/StartupServices.h"

namespace tovrank {

namespace {

// Cast library and member numbers name a member of the stage's current movie.
void playMemberOfCurrentMovie(int32_t channel, int32_t castLib, int32_t member) {
    if (Movie* movie = currentContext().movie) playMemberSound(channel, *movie, castLib, member);
}

static_assert(platform::audioDeviceBufferCount == outputBufferCount);
static_assert(platform::audioDeviceBufferBytes == outputBufferBytes);
static_assert(platform::audioDeviceFrameRate == outputFrameRate);

}  // namespace

AudioDevice platformAudioDevice() {
    AudioDevice device;
    device.open = [](const OutputBuffers& buffers) { return platform::openAudioDevice(buffers.data()); };
    device.isDone = platform::isAudioBufferDone;
    device.write = platform::writeAudioBuffer;
    device.close = platform::closeAudioDevice;
    device.framesPlayed = platform::audioFramesPlayed;
    return device;
}

void openAudioOutputOfRun(bool headless) {
    openAudioOutput(headless, platformAudioDevice());
}

void installAudioServices() {
    resetMixerState();
    AudioService& audio = engineServices().audio;
    audio.playMemberSound = playMemberOfCurrentMovie;
    audio.playSample = playSample;
    audio.stopChannel = stopChannel;
    audio.fadeOutChannel = fadeOutChannel;
    audio.isChannelBusy = [](int32_t channel) { return isChannelBusy(channel) != 0; };
    audio.setChannelVolume = setChannelVolume;
    audio.getChannelVolume = getChannelVolume;
    audio.setSoundLevel = setSoundLevel;
    audio.loadWaveFile = [](const std::string& path) { return loadWaveFile(path); };
    audio.startVideoSound = startVideoSound;
    audio.stopVideoSound = stopVideoSound;
    audio.soundingSamples = soundingSamples;
    startupServices().openAudioOutput = openAudioOutputOfRun;
}

}  // namespace tovrank
