/*
 * Fills in the function tables through which the engine and the start-up reach sound, and adapts
 * the platform's audio functions to the device interface that the output code expects. Engine
 * calls go through the installed entries to the mixer, the sound channels and the wave loader. The
 * start-up first stores a CD image path and then opens the output, which reads that path.
 */
#include "shell/AudioServices.h"

#include <string>

#include "audio/CdAudio.h"
#include "audio/Mixer.h"
#include "audio/SoundChannels.h"
#include "audio/WaveFile.h"
#include "base/Session.h"
#include "engine/EngineServices.h"
#include "engine/EngineState.h"
#include "lingo/Diagnostics.h"
#include "platform/Audio.h"
#include "shell/StartupServices.h"

namespace tovrank {

namespace {

// Cast library and member numbers name a member of the stage's current movie.
void playMemberOfCurrentMovie(int32_t channel, int32_t castLib, int32_t member) {
    // The movie is looked up at each call, so the numbers follow a change of movie. Without a
    // current movie the request is dropped silently.
    if (Movie* movie = currentContext().movie) playMemberSound(channel, *movie, castLib, member);
}

// The raw CD image whose audio tracks play, settled by start-up.
std::string& cdImagePathOfRun() {
    static std::string path;
    return path;
}

// The device gets only a bare pointer to the mixer's buffers, so both sides must agree on count,
// size and rate. Changing one side alone stops the build here.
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
    // The path is read at this moment, so setCdImagePath has to run earlier; a path set later has
    // no effect on the track table already loaded.
    loadCdAudio(cdImagePathOfRun(), session().dataFolder);
    openAudioOutput(headless, platformAudioDevice());
}

void playCdTrackOrLog(int32_t track) {
    if (!playCdTrack(track)) lingoLog("CD-track %d niet beschikbaar", track);
}

void installAudioServices() {
    idleMixer();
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
    startupServices().setCdImagePath = [](const std::string& path) { cdImagePathOfRun() = path; };
    startupServices().openAudioOutput = openAudioOutputOfRun;
}

}  // namespace tovrank
