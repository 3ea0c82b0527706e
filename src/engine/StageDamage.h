// Which parts of the stage a composition at scale 1 has to draw again: what the previous one drew is
// kept per sprite channel (member, picture, inks, colours, area), and only the areas of channels that
// changed are composed again, the old area and the new. The whole stage is drawn again when the
// palette, the stage colour, the movie or a window changes, a fade or transition runs, or a film
// loop shows.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/EngineState.h"

namespace tovrank {

struct StageAreas {
    bool whole = true;
    std::vector<Rect> areas;  // on the stage, without overlaps; empty: nothing changed
};

// Compares the stage as it is now with the last composition and records it for the next one. The
// stage context must show a movie. `clock` is the composition's clock (a focused field's caret
// blinks with it).
const StageAreas& changedStageAreas(uint32_t clock);
// The next composition draws the whole stage.
void drawWholeStageNext();

}  // namespace tovrank
