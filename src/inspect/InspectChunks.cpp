// `tovrank-inspect chunks FILE`: the container's byte order, form type, version, chunk and key tables.
#include <cstdio>

#include "base/JsonWriter.h"
#include "inspect/InspectCommands.h"
#include "moviefiles/ChunkFile.h"

namespace tovrank::inspect {

// The whole report is built in memory and printed at the end, so a file that cannot be opened
// leaves standard output empty and gives status 1.
int runChunks(const Arguments& arguments) {
    if (arguments.size() != 1) return fail("usage: tovrank-inspect chunks FILE");
    auto file = openChunkFile(arguments[0]);
    if (!file) return fail("not a RIFX/XFIR container: " + arguments[0]);

    JsonWriter json;
    json.beginObject();
    json.key("file").value(file->path);
    json.key("byteOrder").value(file->littleEndian ? "little" : "big");
    // The magic word is derived from the byte order: a little-endian container spells it
    // backwards.
    json.key("magic").value(file->littleEndian ? "XFIR" : "RIFX");
    json.key("formType").value(fourCCText(file->formType));
    json.key("fileVersion").value(file->fileVersion);
    json.key("olderLayout").value(file->usesOlderLayout());
    json.key("chunks").beginArray();
    // The index is the chunk's position in the table, and absent entries are listed too so that
    // the numbering has no gaps.
    for (int i = 0; i < file->chunkCount(); ++i) {
        const ChunkEntry& chunk = file->chunks[size_t(i)];
        json.beginObject();
        json.key("index").value(i);
        json.key("fourCC").value(fourCCText(chunk.fourCC));
        json.key("length").value(chunk.length);
        json.key("offset").value(chunk.offset);
        // Written only when false; a reader of the report must take a missing "present" as true.
        if (!chunk.present) json.key("present").value(false);
        json.endObject();
    }
    json.endArray();
    json.key("keys").beginArray();
    // Keys are listed in the order the file object holds them, without sorting or grouping by
    // owner.
    for (const KeyEntry& key : file->keys) {
        json.beginObject();
        json.key("chunkIndex").value(key.chunkIndex);
        json.key("ownerId").value(key.ownerId);
        json.key("fourCC").value(fourCCText(key.fourCC));
        json.endObject();
    }
    json.endArray();
    json.endObject();
    std::fputs(json.text().c_str(), stdout);
    return 0;
}

}  // namespace tovrank::inspect
