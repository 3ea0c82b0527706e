/*
 * Connects video files to the engine's video service and to the renderer, through the function
 * slots that installVideoServices fills. The renderer's hooks start from a cast member and look up
 * its video; the picture hook then picks a frame with videoFrameToShow and decodes it. runAviTool
 * uses the same decoder without any clock, for a frame number given by the caller.
 */
#include "shell/VideoServices.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "audio/AudioOutput.h"
#include "base/Text.h"
#include "disc/Pack.h"
#include "engine/EngineServices.h"
#include "engine/Navigation.h"
#include "engine/Renderer.h"
#include "engine/StageImage.h"
#include "shell/SystemPaths.h"
#include "video/VideoFile.h"

namespace tovrank {

namespace {

int32_t videoDurationOfMember(CastLib&, CastMember& member) {
    const VideoFile* video = videoOfMember(member);
    // -1 stands for a member without a video.
    return video ? videoDurationTicks(*video) : -1;
}

std::optional<ConstImageView> videoFrameOfMember(CastLib&, CastMember& member, int32_t ticks) {
    VideoFile* video = videoOfMember(member);
    if (!video) return std::nullopt;
    const std::vector<uint32_t>& pixels = decodeVideoFrame(*video, videoFrameToShow(*video, ticks));
    if (pixels.empty()) return std::nullopt;
    // The view doesn't own its pixels; they stay in the vector that was decoded into.
    return ConstImageView(pixels.data(), video->width, video->height);
}

// frames × microseconds per frame × 60 / 1000000, rounded.
int32_t lengthInTicks(const VideoFile& video) {
    // Computed in double so that the product can't overflow an integer: 150 frames of 66667
    // microseconds give 600.003, so 600 ticks.
    return int32_t(std::lround(double(video.frameCount) * video.microsecondsPerFrame * 60.0 / 1000000.0));
}

}  // namespace

// The sound reaches the ear later than it is mixed, and the device keeps its own time: while the
// video's sound plays, the picture follows the sound being heard rather than the engine clock.
int32_t videoFrameToShow(const VideoFile& video, int32_t ticks) {
    if (const std::optional<double> heard = heardVideoSoundSeconds(videoSound(video)))
        return videoFrameAtSeconds(video, *heard);
    return videoFrameAtTicks(video, ticks);
}

void installVideoServices() {
    VideoService& service = engineServices().video;
    service.openVideoFile = [](const std::string& path) { return openVideoFile(path); };
    service.durationTicks = [](const VideoFile& video) { return videoDurationTicks(video); };
    service.videoSound = [](const VideoFile& video) { return videoSound(video); };
    RendererHooks& hooks = renderer().hooks;
    hooks.videoDurationTicks = videoDurationOfMember;
    hooks.videoFrameAtTicks = videoFrameOfMember;
}

int runAviTool(const std::string& file, const std::string& frame, const std::string& output) {
    loadProgramPack(programFolder());
    const std::shared_ptr<VideoFile> video = openVideoFile(file);
    if (!video) return 1;
    const std::vector<uint32_t>& pixels = decodeVideoFrame(*video, leadingInt(frame));
    // A frame that can't be decoded writes no BMP, yet the facts are still printed and the status
    // is 0.
    if (!pixels.empty()) saveBmp(output, ConstImageView(pixels.data(), video->width, video->height));
    std::printf("%dx%d, %d frames, %d ticks, audio %d samples\n", video->width, video->height,
                video->frameCount, lengthInTicks(*video), video->sound.frameCount);
    std::fflush(stdout);
    return 0;
}

}  // namespace tovrank
