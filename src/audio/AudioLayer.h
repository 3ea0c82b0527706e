// The audio layer's process-wide state: the mixer's slots, volumes and level, and the CD-audio stream.
#pragma once

namespace tovrank {

// Idle slots, full volumes and level, no output, no CD track; then resets the disc layer (and the base
// layer below it). Never while the mixer runs.
void resetAudioLayer();

}  // namespace tovrank
