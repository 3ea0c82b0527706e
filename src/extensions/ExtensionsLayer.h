// The extensions layer's process-wide state: the XObject records of the run and the hooks to the
// subsystems outside the extensions.
#pragma once

namespace tovrank {

// No XObject records, default hooks; then resets the Lingo layer (and the base layer below it).
void resetExtensionsLayer();

}  // namespace tovrank
