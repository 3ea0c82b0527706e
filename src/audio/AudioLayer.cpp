#include "audio/AudioLayer.h"

#include "audio/Mixer.h"
#include "disc/DiscLayer.h"

namespace tovrank {

// Defined beside its state; only this owner calls it.
void resetCdAudio();

void resetAudioLayer() {
    resetCdAudio();
    idleMixer();
    resetDiscLayer();
}

}  // namespace tovrank
