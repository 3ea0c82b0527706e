// AVI files with Cinepak video and, usually, PCM sound: read whole once, their video chunks indexed
// and their sound collected; pictures are decoded on demand, incrementally from the last one shown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/ByteReader.h"
#include "moviefiles/SoundSample.h"
#include "video/Cinepak.h"

namespace tovrank {

constexpr int32_t largestVideoSide = 1024;

struct VideoFile {
    std::vector<uint8_t> fileBytes;
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameCount = 0;
    double microsecondsPerFrame = 0;
    std::vector<size_t> frameOffsets;  // where each video chunk's data starts in fileBytes
    std::vector<size_t> frameSizes;
    SoundSample sound;                // present when its frameCount is above 0
    std::vector<uint8_t> rgbImage;    // the working picture, R, G, B per pixel
    std::vector<uint32_t> argbImage;  // the picture handed out, 0xFFRRGGBB
    int32_t currentFrame = -1;        // the frame rgbImage shows, -1 for none
    CinepakCodebooks stripCodebooks{};
};

// A game file read through the game-file reader; nothing when it is missing or not a Cinepak AVI.
std::shared_ptr<VideoFile> openVideoFile(std::string_view path);
// The same for bytes already read; `path` only names the file in the log.
std::shared_ptr<VideoFile> openVideoBytes(std::vector<uint8_t> file, std::string_view path);

// The sound track, or nothing when the video is silent.
const SoundSample* videoSound(const VideoFile& video);
// Length in ticks (sixtieths of a second).
int32_t videoDurationTicks(const VideoFile& video);
// The frame shown at a moment, 0 ... frameCount - 1.
int32_t videoFrameAtTicks(const VideoFile& video, int64_t ticks);
// The same for a moment in seconds.
int32_t videoFrameAtSeconds(const VideoFile& video, double seconds);
// The picture of a frame (clamped to the video's frames), width x height pixels 0xFFRRGGBB.
const std::vector<uint32_t>& decodeVideoFrame(VideoFile& video, int32_t frame);

}  // namespace tovrank
