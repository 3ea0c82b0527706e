// Loading a movie: configuration, score, labels and the cast libraries of its MCsL list, internal
// or in external cast files beside the movie.
#include "moviefiles/Movie.h"

#include <algorithm>

#include "base/Files.h"
#include "base/Log.h"
#include "base/SafeNames.h"
#include "base/Text.h"
#include "moviefiles/MovieConfig.h"

namespace tovrank {

namespace {

constexpr size_t maxNameLength = 63;
constexpr size_t maxPathLength = 259;
constexpr size_t minimumCastListLength = 13;

// One library of the cast library list.
struct CastListEntry {
    std::string name;
    // Never used to open anything: a path that is not empty only marks the library as external,
    // and the file is looked up by name.
    std::string path;
    bool hasRecord = false;
    int32_t firstMember = 1;
    uint32_t castTableId = 0;
};

// The item list of an MCsL payload: C offsets and an end value, then the item area.
class CastListItems {
  public:
    explicit CastListItems(Bytes data) : payload_(data) {
        list_ = payload_.u32At(0);
        count_ = payload_.u16At(list_);
        // The list holds a 2-byte count and then count + 1 offsets of 4 bytes, which makes 6 + 4 *
        // count bytes before the item area. A list at 10 with 9 items has its area at 10 + 6 + 36
        // = 52.
        area_ = list_ + 6 + 4 * count_;
    }

    size_t count() const { return count_; }
    // Start of item k in the payload.
    size_t start(size_t k) const { return area_ + payload_.u32At(list_ + 2 + 4 * k); }
    // A length byte and characters; "" unless the item exists and is not empty.
    std::string text(size_t k, size_t maxChars) const {
        if (k >= count_) return {};
        const size_t begin = payload_.u32At(list_ + 2 + 4 * k);
        const size_t end = payload_.u32At(list_ + 2 + 4 * (k + 1));
        if (end <= begin) return {};
        // The length byte is capped by the item's size without that byte, then by the caller's
        // limit. An item from 0 to 6 whose length byte says 9 yields 5 characters.
        const size_t length = std::min({size_t(payload_.u8At(area_ + begin)), end - begin - 1, maxChars});
        Bytes text = payload_.bytesAt(area_ + begin + 1, length);
        return std::string(text.begin(), text.end());
    }
    const ByteReader& payload() const { return payload_; }

  private:
    ByteReader payload_;
    size_t list_ = 0;
    size_t count_ = 0;
    size_t area_ = 0;
};

std::vector<CastListEntry> readCastList(Bytes data) {
    std::vector<CastListEntry> entries;
    const CastListItems items(data);
    const size_t libraryCount = std::min<size_t>(items.payload().u16At(6), Movie::maxCastLibs);
    const size_t itemsPerLibrary = items.payload().u16At(8);
    for (size_t l = 0; l < libraryCount; ++l) {
        CastListEntry& entry = entries.emplace_back();
        // Item 0 is passed over and the libraries follow in groups of equal size. With 4 items per
        // library, the second one (l = 1) has its name in item 5, its path in item 6 and its
        // record in item 8.
        const size_t first = 1 + l * itemsPerLibrary;
        entry.name = items.text(first, maxNameLength);
        entry.path = items.text(first + 1, maxPathLength);
        // Default for a library without a record, 1024 for the first and 1025 for the second; a
        // record replaces it below.
        entry.castTableId = uint32_t(ChunkFile::movieOwner + l);
        if (first + 3 < items.count()) {
            const size_t record = items.start(first + 3);
            entry.hasRecord = true;
            entry.firstMember = items.payload().u16At(record);
            entry.castTableId = items.payload().u32At(record + 4);
        }
    }
    return entries;
}

std::string movieNameOf(const std::string& path) {
    std::string name = fileNameOf(path);
    // Cuts at the last dot only, so "a.b.dir" becomes "a.b".
    if (size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    return boundedCopy(name, maxNameLength);
}

std::shared_ptr<ChunkFile> openExternalCast(const std::string& folder, const std::string& libraryName) {
    // The name comes from the movie: one that would reach outside the movie's folder or name a
    // device is not looked up at all.
    if (!isSafeRelativePath(libraryName)) {
        logPrintf("[cast] naam \"%s\" in %s overgeslagen\n", printableName(libraryName).c_str(),
                  folder.c_str());
        return nullptr;
    }
    for (const char* extension : externalCastExtensions) {
        const std::string candidate = folder + "/" + libraryName + extension;
        // The first candidate that exists decides. If it does not parse, the result is null and
        // the remaining extensions are not tried.
        if (dataFileExists(candidate)) return openChunkFile(candidate);
    }
    return nullptr;
}

// Builds one library of the cast list. It returns an object even when an external file is missing,
// so that the positions in castLibs keep matching the library numbers that members are addressed
// by.
std::unique_ptr<CastLib> createListedCastLib(const Movie& movie, const std::string& folder,
                                             const CastListEntry& entry, int32_t libNumber,
                                             int32_t configFirstMember) {
    std::unique_ptr<CastLib> castLib;
    if (!entry.path.empty()) {
        if (auto external = openExternalCast(folder, entry.name)) {
            const int32_t firstMember = entry.firstMember != 0 ? entry.firstMember : 1;
            // In an external file the cast table is looked up under movieOwner; the table id from
            // the movie's list is used for internal libraries only.
            castLib = createCastLib(std::move(external), firstMember, libNumber, ChunkFile::movieOwner);
        }
    } else {
        int32_t firstMember = configFirstMember;
        // Library 1 keeps the first member number of the movie configuration. Later libraries use
        // their list entry, where 0 is read as 1.
        if (libNumber > 1) firstMember = entry.firstMember != 0 ? entry.firstMember : 1;
        castLib = createCastLib(movie.file, firstMember, libNumber, entry.castTableId);
    }
    if (!castLib) {
        // The placeholder has no file and no members, but still carries its number and, below, its
        // name.
        castLib = std::make_unique<CastLib>();
        castLib->libNumber = libNumber;
    }
    castLib->name = entry.name.empty() ? CastLib::internalName : entry.name;
    return castLib;
}

// Copies the configuration into the movie and hands the first member number back through the
// reference. Without a configuration nothing is touched, so the defaults of Movie and the caller's
// value stand.
void readConfiguration(Movie& movie, int32_t& firstMember) {
    auto config = readMovieConfig(*movie.file);
    if (!config) return;
    movie.stageWidth = config->stageWidth;
    movie.stageHeight = config->stageHeight;
    movie.stageColor = config->stageColor;
    movie.tempo = config->tempo;
    movie.defaultPaletteCastLib = config->defaultPaletteCastLib;
    movie.defaultPalette = config->defaultPalette;
    firstMember = config->firstMember;
}

}  // namespace

std::unique_ptr<Movie> loadMovie(const std::string& path) {
    // Ownership is shared because the movie and its internal libraries hold the same container,
    // and the members' specificData points into its bytes.
    std::shared_ptr<ChunkFile> file = openChunkFile(path);
    if (!file) return nullptr;
    return loadMovieFromFile(std::move(file));
}

// The container must not be null, as it is dereferenced at once. The configuration has to be read
// before the libraries are built, because its first member number goes into library 1.
std::unique_ptr<Movie> loadMovieFromFile(std::shared_ptr<ChunkFile> file) {
    auto movie = std::make_unique<Movie>();
    movie->file = std::move(file);
    const ChunkFile& chunks = *movie->file;
    const std::string& path = chunks.path;
    movie->path = path;
    movie->name = movieNameOf(path);
    const std::string folder = folderOf(path);

    int32_t firstMember = 1;
    readConfiguration(*movie, firstMember);

    // A movie without this chunk yields index -1, then an empty payload and so a score without
    // frames; labels and cast list fall back to nothing in the same way.
    movie->score =
        decodeScore(chunkPayload(chunks, findOwnedChunk(chunks, ChunkFile::movieOwner, fourCC("VWSC"))));
    Bytes labels = chunkPayload(chunks, findOwnedChunk(chunks, ChunkFile::movieOwner, fourCC("VWLB")));
    if (labels.size() >= 2) movie->labels = decodeLabels(labels);

    Bytes castList = chunkPayload(chunks, findOwnedChunk(chunks, ChunkFile::movieOwner, fourCC("MCsL")));
    std::vector<CastListEntry> entries;
    if (castList.size() >= minimumCastListLength) entries = readCastList(castList);
    for (size_t l = 0; l < entries.size(); ++l)
        movie->castLibs.push_back(
            createListedCastLib(*movie, folder, entries[l], int32_t(l + 1), firstMember));

    // Without a usable cast list the movie still gets one library, built from the table owned by
    // movieOwner, so castLibs has at least one element after loading.
    if (movie->castLibs.empty()) {
        movie->castLibs.push_back(createCastLib(movie->file, firstMember, 1, ChunkFile::movieOwner));
        movie->castLibs.back()->name = CastLib::internalName;
    }
    return movie;
}

}  // namespace tovrank
