// A program file with a pack of game files: the table is loaded from the file and the first
// entries are read back by name, stored or through the DEFLATE decoder.
#include <cstdlib>

#include "FuzzSupport.h"
#include "disc/DiscLayer.h"
#include "disc/Pack.h"

using namespace tovrank;

namespace {

// The program reads entries one by one when the game asks for them; a few show every path.
constexpr size_t entriesRead = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceLog();
    resetDiscLayer();
    const std::filesystem::path program = fuzz::scratchFolder() / "program.exe";
    fuzz::writeScratchFile(program, fuzz::inputBytes(data, size));
    if (loadProgramPackFrom(program.string(), "C:\\Game")) {
        const std::vector<PackEntry> entries = programPackEntries();
        for (size_t i = 0; i < entries.size() && i < entriesRead; ++i) {
            const std::string path = "C:\\Game\\" + entries[i].name;
            // Names differing only in letter case find the first of them; names longer than a path
            // or with "/" are never found.
            const std::optional<PackEntry> found = findPackEntry(path);
            const auto bytes = readPackedFile(path);
            if (found && bytes && found->method != 0 && bytes->size() != found->originalSize) std::abort();
        }
    }
    resetDiscLayer();
    return 0;
}
