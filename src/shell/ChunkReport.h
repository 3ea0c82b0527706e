// The first-step report: a movie's chunk table and configuration written to the log.
#pragma once

#include "moviefiles/ChunkFile.h"

namespace tovrank {

void logChunkReport(const ChunkFile& file);

}  // namespace tovrank
