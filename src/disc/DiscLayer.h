// The disc layer's process-wide state: the pack of game files on the program file.
#pragma once

namespace tovrank {

// Forgets the loaded pack (closing its file), then resets the base layer.
void resetDiscLayer();

}  // namespace tovrank
