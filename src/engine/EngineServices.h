// What the playback engine asks of subsystems that sit beside it: sound output, video files, the
// emulated external code modules, printing and the presentation of the stage. Each service is a
// small table of operations with a harmless default (nothing plays, no video opens, nothing is
// shown), so the engine runs on its own in tests and until the subsystem installs its operations.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lingo/Value.h"
#include "moviefiles/SoundSample.h"

namespace tovrank {

struct Movie;
struct VideoFile;

// Sound channels 1 ... 8 of the movie; slot 9 carries the sound track of a playing video.
struct AudioService {
    // Plays a sound member on a channel, replacing what it played.
    std::function<void(int32_t channel, int32_t castLib, int32_t member)> playMemberSound =
        [](int32_t, int32_t, int32_t) {};
    // Plays a loaded sound; the caller keeps the sample alive until it stops the channel.
    std::function<void(int32_t channel, const SoundSample& sample)> playSample = [](int32_t,
                                                                                    const SoundSample&) {};
    std::function<void(int32_t channel)> stopChannel = [](int32_t) {};
    std::function<void(int32_t channel, int32_t milliseconds)> fadeOutChannel = [](int32_t, int32_t) {};
    std::function<bool(int32_t channel)> isChannelBusy = [](int32_t) { return false; };
    // Volume 0 ... 255 of a channel (255 outside 1 ... 8).
    std::function<void(int32_t channel, int32_t volume)> setChannelVolume = [](int32_t, int32_t) {};
    std::function<int32_t(int32_t channel)> getChannelVolume = [](int32_t) { return 255; };
    // The master sound level 0 ... 7.
    std::function<void(int32_t level)> setSoundLevel = [](int32_t) {};
    // A WAV file read through the game-file reader; nothing when it is not a PCM WAV file.
    std::function<std::unique_ptr<SoundSample>(const std::string& path)> loadWaveFile =
        [](const std::string&) { return std::unique_ptr<SoundSample>(); };
    // The sound track of a video from `seconds` on; the video keeps the sample.
    std::function<void(const SoundSample* sample, double seconds)> startVideoSound = [](const SoundSample*,
                                                                                        double) {};
    std::function<void()> stopVideoSound = [] {};
    // The samples the sounding slots read now (an idle slot's sample is never read again).
    std::function<std::vector<const SoundSample*>()> soundingSamples = [] {
        return std::vector<const SoundSample*>();
    };
};

struct VideoService {
    // Opens an AVI file; nothing when it cannot be opened.
    std::function<std::shared_ptr<VideoFile>(const std::string& path)> openVideoFile =
        [](const std::string&) { return std::shared_ptr<VideoFile>(); };
    // Length of an opened video in ticks (sixtieths of a second).
    std::function<int32_t(const VideoFile& video)> durationTicks = [](const VideoFile&) { return 0; };
    // The video's sound track, or nothing.
    std::function<const SoundSample*(const VideoFile& video)> videoSound =
        [](const VideoFile&) -> const SoundSample* { return nullptr; };
};

struct ExtensionService {
    // The openXLib command: opens the XObject library named by the value.
    std::function<void(const LingoValue& path)> openXLib = [](const LingoValue&) {};
    // The xtra command: the XObject of that name, or void.
    std::function<LingoValue(const std::string& name)> createXObject = [](const std::string&) {
        return LingoValue();
    };
};

struct PrintService {
    // print, setDocumentName and setLandscapeMode, by name with their arguments.
    std::function<void(const std::string& command, const LingoValue* arguments, int count)> printCommand =
        [](const std::string&, const LingoValue*, int) {};
};

struct PresentationService {
    // Composes the stage, runs a pending transition and shows the result.
    std::function<void()> presentFrame = [] {};
    // One step of a Lingo polling loop: keeps the window alive (or plays scripted input headless).
    std::function<void()> waitLoopStep = [] {};
    // Shows an alert to the player (not called in headless runs).
    std::function<void(const std::string& text)> showMessage = [](const std::string&) {};
    // A movie is about to be unloaded: whatever was made from its members (cursors) goes.
    std::function<void(const Movie& movie)> forgetMovie = [](const Movie&) {};
};

struct EngineServices {
    AudioService audio;
    VideoService video;
    ExtensionService extensions;
    PrintService printing;
    PresentationService presentation;
};

EngineServices& engineServices();

}  // namespace tovrank
