// Digital video for the engine: AVI files opened for video members, their length and sound track, and
// the picture the renderer draws for a video sprite. Also the --avi test tool.
#pragma once

#include <cstdint>
#include <string>

namespace tovrank {

struct VideoFile;

// Connects the video reader to the engine's video service and the renderer; after initEngine.
void installVideoServices();

// The frame a playing video shows at `ticks` of its own time (from the engine clock): the moment of
// its sound being heard while its sound plays through the output, else that time.
int32_t videoFrameToShow(const VideoFile& video, int32_t ticks);

// --avi FILE FRAME OUTPUT: saves one decoded frame as a BMP and prints the video's facts. Exit status.
int runAviTool(const std::string& file, const std::string& frame, const std::string& output);

}  // namespace tovrank
