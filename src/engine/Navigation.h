// Finding movies by name, keeping loaded movies by name (a bounded cache that lets go of the least
// recently used movie nothing uses), starting a movie in a context (the stage or a window), the
// requests of Lingo's `go`, and movies in windows.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/EngineState.h"
#include "lingo/Value.h"

namespace tovrank {

struct VideoFile;

struct MovieFinder {
    static constexpr size_t maxBaseName = 63;

    struct Entry {
        std::string name;  // base name, compared without regard to case
        std::unique_ptr<Movie> movie;
        uint64_t lastUsed = 0;  // the finder's request count when it was last asked for
    };
    // At most stage().movieCacheBound entries, unless every movie beyond that is still in use.
    std::vector<Entry> cache;
    uint64_t requests = 0;

    // In the save folder, "start" is read as startMovieName and "tralum" as mainMovieAlias when set.
    std::string startMovieName;
    std::string mainMovieAlias;
};

MovieFinder& movieFinder();

// The name after its last '/', ':' or '\', cut to 63 characters, without its extension.
std::string movieBaseName(std::string_view name);
// The cached movie of that name, or the movie opened from the game folder or the save folder;
// nothing (after "film niet gevonden") when there is none. A full cache first unloads the least
// recently asked-for movie that nothing uses.
Movie* loadMovieByName(std::string_view name);
// Whether anything still reaches into the movie: a context or window showing it, a running handler,
// a child object or script value of its scripts, or a sound slot playing one of its samples.
bool movieInUse(const Movie& movie);

// Starts the first movie on the stage; a missing movie sets quitState 1.
void startPlayback(std::string_view name);
// Replaces the current context's movie and enters `frame` (1 when outside the score).
void switchMovie(Movie& movie, int32_t frame);

// Lingo's `go`: records a request in the current context; the next frame advance carries it out.
void requestGo(std::span<const LingoValue> arguments);

// marker(offset): the frame of the marker at or before the context's frame (0), of the offset-th
// marker after the frame (1, 2 ...), or of the offset-th marker before that one (-1, -2 ...). Like
// `go next` and `go previous`, a marker that does not exist gives the context's own frame.
int32_t markerFrame(const MovieContext& context, int32_t offset);
// The movie's label names in frame order, each followed by a RETURN.
std::string labelListText(const Movie& movie);
// The name of the label on exactly this frame, or nothing.
const Label* labelOnFrame(const Movie& movie, int32_t frame);

// The window of that name (letter case ignored), made and put at the head of the list when absent.
MovieWindow& findOrCreateWindow(std::string_view name);
// The window whose context this is, or nothing for the stage.
MovieWindow* windowOfContext(const MovieContext& context);
void openWindow(MovieWindow& window);
void closeWindow(MovieWindow& window);
void forgetWindow(MovieWindow& window);

// The opened video file of a digital video member, or nothing (a failed file is not tried again).
VideoFile* videoOfMember(CastMember& member);

}  // namespace tovrank
