// CUE sheets: the data track's image name, sector layout and start; the audio tracks' table, each
// FILE standing for a file whose size comes from its name.
#include "FuzzSupport.h"
#include "audio/CdAudio.h"
#include "disc/CueSheet.h"

using namespace tovrank;

namespace {

class EmptyFile final : public CdAudioSource {
  public:
    explicit EmptyFile(uint64_t size) : size_(size) {}
    size_t read(uint64_t, std::span<uint8_t>) override { return 0; }
    uint64_t size() const override { return size_; }

  private:
    uint64_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::silenceLog();
    const std::string_view text = fuzz::inputText(data, size);
    (void)parseCueSheet(text);
    const CueTrackList tracks = parseCueTracks(text);
    (void)cdTrackTableFromSheet(tracks, [](const CueFile& file) -> std::unique_ptr<CdAudioSource> {
        if (file.name.size() % 3 == 0) return nullptr;  // a missing file
        return std::make_unique<EmptyFile>(uint64_t(file.name.size()) * 100000 * cdSectorBytes);
    });
    return 0;
}
