// The base layer's process-wide state: the session (run settings and the engine clock).
#pragma once

namespace tovrank {

// Back to the state of a fresh process (tests; each higher layer's reset ends with this one).
void resetBaseLayer();

}  // namespace tovrank
