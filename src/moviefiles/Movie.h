// A loaded movie: its configuration, score, labels and up to eight cast libraries of numbered
// member slots. Member records are made for every slot at load time; their contents (pixels,
// samples, text, film-loop scores) are decoded on first use and cached in the member.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ByteReader.h"
#include "moviefiles/Bitmap.h"
#include "moviefiles/ChunkFile.h"
#include "moviefiles/Palette.h"
#include "moviefiles/Score.h"
#include "moviefiles/SoundSample.h"
#include "moviefiles/Text.h"

namespace tovrank {

struct ScriptRecord;  // a decoded script; made by the Lingo runtime from the cast's script chunks
struct VideoFile;     // an opened digital-video file; made by the video reader

// Member type numbers as the files store them.
struct MemberType {
    static constexpr int32_t empty = 0;
    static constexpr int32_t bitmap = 1;
    static constexpr int32_t filmLoop = 2;
    static constexpr int32_t field = 3;
    static constexpr int32_t palette = 4;
    static constexpr int32_t picture = 5;
    static constexpr int32_t sound = 6;
    static constexpr int32_t button = 7;
    static constexpr int32_t shape = 8;
    static constexpr int32_t movie = 9;
    static constexpr int32_t digitalVideo = 10;
    static constexpr int32_t script = 11;
    static constexpr int32_t richText = 12;
};

// Lingo's name of a member type; numbers outside 0 to 12 are "empty".
const char* memberTypeName(int32_t type);

struct CastMember {
    int32_t type = MemberType::empty;  // 0: empty slot
    std::string name;
    Bytes specificData;      // type-specific data, inside the file image
    int32_t chunkIndex = 0;  // the member's CASt chunk; owner id of its data chunks
    int32_t scriptType = 0;  // script members: kind word of the type-specific data
    ScriptRecord* script = nullptr;

    std::unique_ptr<DecodedBitmap> bitmapCache;
    std::unique_ptr<SoundSample> soundCache;
    std::unique_ptr<DecodedText> textCache;
    std::unique_ptr<PaletteTable> palette;  // present once loaded
    bool paletteLoaded = false;
    std::unique_ptr<Score> filmLoopScore;

    // Shapes only.
    int32_t shapeType = 0;
    int32_t shapeForeColor = 0;
    int32_t shapeBackColor = 0;
    int32_t shapeFillType = 0;
    int32_t shapeLineSize = 0;
    // Shapes, film loops and digital video.
    int32_t rectLeft = 0;
    int32_t rectTop = 0;
    int32_t rectRight = 0;
    int32_t rectBottom = 0;

    uint32_t infoFlags = 0;  // bit 4: a sound that does not loop
    int32_t infoScriptId = 0;
    std::optional<std::string> fileName;  // linked file

    // Owned by the video reader.
    std::shared_ptr<VideoFile> videoCache;
    bool videoFailed = false;

    // Rich text.
    std::vector<uint32_t> richTextImage;  // 0xAARRGGBB
    int32_t richTextWidth = 0;
    int32_t richTextHeight = 0;
    uint32_t richTextBackColor = 0;
    std::optional<std::string> richTextPlain;
    bool richTextDecoded = false;
};

struct CastLib {
    static constexpr const char* internalName = "Internal";

    std::string name = internalName;
    std::shared_ptr<ChunkFile> file;  // absent for an empty library
    int32_t firstMember = 1;          // member number of slot 0
    std::vector<CastMember> members;
    std::vector<std::shared_ptr<ScriptRecord>> scripts;
    int32_t libNumber = 1;
    uint32_t castTableId = ChunkFile::movieOwner;

    int32_t memberCount() const { return int32_t(members.size()); }
};

struct Movie {
    static constexpr int maxCastLibs = 8;

    std::string name;  // file name without folder and extension
    std::string path;
    std::shared_ptr<ChunkFile> file;
    // Cast library n (1-based) is castLibs[n - 1].
    std::vector<std::unique_ptr<CastLib>> castLibs;
    Score score;
    std::vector<Label> labels;
    int32_t stageWidth = 640;
    int32_t stageHeight = 480;
    uint32_t stageColor = 0;
    int32_t tempo = 15;
    int32_t defaultPaletteCastLib = 0;  // 0 means library 1
    int32_t defaultPalette = 0;         // member number, or a built-in id stored one higher

    int32_t castLibCount() const { return int32_t(castLibs.size()); }
};

// Decodes a cast library's scripts and attaches them to its members. The Lingo runtime registers
// it; without one (or after setScriptLoader(nullptr)), libraries are built without scripts.
using ScriptLoader = void (*)(CastLib&);
void setScriptLoader(ScriptLoader loader);

// Extensions tried, in order, for an external cast file.
inline constexpr const char* externalCastExtensions[] = {".cxt", ".CXT", ".cst", ".CST", ".Cxt"};

// Loads a movie file (through the game-file reader); nothing when it is not a readable container.
std::unique_ptr<Movie> loadMovie(const std::string& path);
// The same for a container already opened; external casts are looked for beside its path.
std::unique_ptr<Movie> loadMovieFromFile(std::shared_ptr<ChunkFile> file);
// Builds a library from the cast table owned by `castTableId`; an empty library when it has none.
std::unique_ptr<CastLib> createCastLib(std::shared_ptr<ChunkFile> file, int32_t firstMember,
                                       int32_t libNumber, uint32_t castTableId);
// Member `memberNumber` of library `castLibNumber` (below 2 means library 1), or nothing for a
// missing library, a number outside the slots or an empty slot. `castLibOut` receives the
// library whenever it exists.
CastMember* findMember(Movie& movie, int32_t castLibNumber, int32_t memberNumber,
                       CastLib** castLibOut = nullptr);
CastMember* findMemberInCast(CastLib& castLib, int32_t memberNumber);
// The chunk of that type the member's record owns (its bitmap, sound, text ...), or -1; always -1 for
// a slot without a record, so that empty slots never share chunks by the owner id 0.
int findMemberChunk(const ChunkFile& file, const CastMember& member, uint32_t fourCC);
// castLib << 16 | member number of the first member named `name` (letter case ignored) in
// library `castLibNumber`, or in every library in order when it is 0; 0 when there is none.
int32_t findMemberByName(const Movie& movie, std::string_view name, int32_t castLibNumber);

}  // namespace tovrank
