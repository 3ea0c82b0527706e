// Digital video for the engine: AVI files opened for video members, their length and sound track, and
// the picture the renderer draws for a video sprite. Also the --avi test tool.
#pragma once

#include <string>

namespace tovrank {

// Connects the video reader to the engine's video service and the renderer; after initEngine.
void installVideoServices();

// --avi FILE FRAME OUTPUT: saves one decoded frame as a BMP and prints the video's facts. Exit status.
int runAviTool(const std::string& file, const std::string& frame, const std::string& output);

}  // namespace tovrank
