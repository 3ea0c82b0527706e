/*
 * Logs a movie's header, its chunk table and then its stage configuration, reading the parsed
 * chunk file without changing it.
 */
#include "shell/ChunkReport.h"

#include "base/Log.h"
#include "moviefiles/MovieConfig.h"

namespace tovrank {

void logChunkReport(const ChunkFile& file) {
    logPrintf("[start] film %s: %s, vorm %s, versie %u, %d chunks, %d sleutels\n", file.path.c_str(),
              file.littleEndian ? "XFIR" : "RIFX", fourCCText(file.formType).c_str(), file.fileVersion,
              file.chunkCount(), int(file.keys.size()));
    // Chunks are listed by their index in the table, and those not present in the file are listed
    // too, with a remark, so the numbering has no gaps.
    for (int i = 0; i < file.chunkCount(); ++i) {
        const ChunkEntry& chunk = file.chunks[size_t(i)];
        logPrintf("[start]   chunk %4d %s lengte %8u op %8u%s\n", i, fourCCText(chunk.fourCC).c_str(), chunk.length,
                  chunk.offset, chunk.present ? "" : " (buiten het bestand)");
    }
    // The configuration is read only after the table is logged, so a movie without a readable one
    // still leaves its chunk list in the log.
    auto config = readMovieConfig(file);
    if (!config) {
        logPrintf("[start] geen filmconfiguratie\n");
        return;
    }
    logPrintf("[start] podium %dx%d kleur %u, eerste member %d, tempo %d, palet %d:%d, %s layout\n",
              config->stageWidth, config->stageHeight, config->stageColor, config->firstMember, config->tempo,
              config->defaultPaletteCastLib, config->defaultPalette, file.usesOlderLayout() ? "oude" : "nieuwe");
}

}  // namespace tovrank
