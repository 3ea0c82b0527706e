// What the playback engine asks of subsystems that sit beside it: sound output, video files, the
// emulated external code modules and the presentation of the stage. Each service is a small table
// of operations with a harmless default (nothing plays, no video opens, nothing is shown), so the
// engine runs on its own in tests and until the subsystem installs its operations.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "lingo/Value.h"

namespace tovrank {

struct VideoFile;

struct AudioService {
    // Plays a sound member on channel 1 ... 8.
    std::function<void(int32_t channel, int32_t castLib, int32_t member)> playMemberSound =
        [](int32_t, int32_t, int32_t) {};
    std::function<void(int32_t channel)> stopChannel = [](int32_t) {};
};

struct VideoService {
    // Opens an AVI file; nothing when it cannot be opened.
    std::function<std::shared_ptr<VideoFile>(const std::string& path)> openVideoFile =
        [](const std::string&) { return std::shared_ptr<VideoFile>(); };
};

struct ExtensionService {
    // The openXLib command: opens the XObject library named by the value.
    std::function<void(const LingoValue& path)> openXLib = [](const LingoValue&) {};
};

struct PresentationService {
    // Composes the stage, runs a pending transition and shows the result.
    std::function<void()> presentFrame = [] {};
    // One step of a Lingo polling loop: keeps the window alive (or plays scripted input headless).
    std::function<void()> waitLoopStep = [] {};
};

struct EngineServices {
    AudioService audio;
    VideoService video;
    ExtensionService extensions;
    PresentationService presentation;
};

EngineServices& engineServices();
// Back to the defaults (tests).
void resetEngineServices();

}  // namespace tovrank
