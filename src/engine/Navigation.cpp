/*
 * Turns a movie name into a loaded movie and puts that movie on the stage or into a window. A name
 * is cut down to its base, looked up in the shared cache, then in the game folder and the save
 * folder. switchMovie binds the result to the current context, so code acting for a window makes
 * that window's context current first. A script's jump is only recorded in the context, as a
 * pending movie, label or frame. Contexts hold plain pointers into the cache, so a movie may be
 * unloaded only after movieInUse has denied every use.
 */
#include "engine/Navigation.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>

#include "base/Files.h"
#include "base/Session.h"
#include "base/Text.h"
#include "engine/EngineServices.h"
#include "engine/FrameLoop.h"
#include "engine/PaletteFade.h"
#include "engine/Renderer.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/Diagnostics.h"
#include "lingo/Interpreter.h"
#include "lingo/Objects.h"
#include "lingo/Runtime.h"
#include "lingo/Script.h"
#include "lingo/Symbols.h"
#include "lingo/ValueOps.h"
#include "moviefiles/Movie.h"

namespace tovrank {

namespace {

// The order is the preference: with both sea.dxr and sea.dir in a folder, sea.dxr is opened.
constexpr std::array<const char*, 5> movieExtensions = {".dxr", ".DXR", ".Dxr", ".dir", ".DIR"};
constexpr size_t maxPendingMovie = 259;
constexpr size_t maxLabelName = 63;
constexpr size_t maxWindowName = 63;
constexpr int32_t defaultTempo = 15;

// The first file that exists settles the search: whatever loadMovie returns for it is the answer,
// and later extensions are not tried. An empty folder is refused because the path would then start
// at the root, as in "/sea.dxr".
std::unique_ptr<Movie> openInFolder(const std::string& folder, const std::string& fileBase) {
    if (folder.empty()) return nullptr;
    for (const char* extension : movieExtensions) {
        const std::string path = formatText("%s/%s%s", folder.c_str(), fileBase.c_str(), extension);
        if (dataFileExists(path)) return loadMovie(path);
    }
    return nullptr;
}

// The file name under which the save folder keeps a movie that start-up extracted.
std::string extractedFileBase(const std::string& baseName) {
    const MovieFinder& finder = movieFinder();
    if (equalsIgnoreCase(baseName, "start") && !finder.startMovieName.empty()) return finder.startMovieName;
    if (equalsIgnoreCase(baseName, "tralum") && !finder.mainMovieAlias.empty()) return finder.mainMovieAlias;
    return baseName;
}

// The game folder is searched under the plain name and wins over the save folder; the aliases
// apply to the save folder alone.
std::unique_ptr<Movie> findMovieFile(const std::string& baseName) {
    if (auto movie = openInFolder(stage().gameFolder, baseName)) return movie;
    const std::string fileBase = extractedFileBase(baseName);
    auto movie = openInFolder(session().saveFolder, fileBase);
    // The scripts know the movie by the name they asked for.
    if (movie && fileBase != baseName) movie->name = baseName;
    return movie;
}

// A sound member's sample, or the sound track of a digital video member's opened video.
bool ownsSample(const Movie& movie, const SoundSample* sample) {
    const VideoService& video = engineServices().video;
    for (const std::unique_ptr<CastLib>& castLib : movie.castLibs) {
        if (!castLib) continue;
        for (const CastMember& member : castLib->members) {
            // Samples are matched by address. The caller must pass a sample that is not null,
            // since a member without a cached sound holds null and would compare equal.
            if (member.soundCache.get() == sample) return true;
            if (member.videoCache && video.videoSound(*member.videoCache) == sample) return true;
        }
    }
    return false;
}

// The image and presentation stores take the movie by reference, so they must let go of it before
// the erase destroys it. Erasing invalidates iterators into the cache, but the other movies keep
// their addresses because each entry owns its movie through a pointer.
void unloadMovie(std::vector<MovieFinder::Entry>::iterator entry) {
    forgetMovieImages(*entry->movie);
    engineServices().presentation.forgetMovie(*entry->movie);
    movieFinder().cache.erase(entry);
}

// Unloads the least recently asked-for movies that nothing uses until one more fits the bound.
void makeRoomForMovie() {
    std::vector<MovieFinder::Entry>& cache = movieFinder().cache;
    // The comparison includes equality to leave room for the newcomer: with a bound of 8 and 8
    // entries, one goes and the push that follows makes 8 again.
    while (cache.size() >= stage().movieCacheBound) {
        auto oldest = cache.end();
        // The age test comes first, so the costly movieInUse runs only for entries older than the
        // best candidate so far.
        for (auto it = cache.begin(); it != cache.end(); ++it)
            if ((oldest == cache.end() || it->lastUsed < oldest->lastUsed) && !movieInUse(*it->movie))
                oldest = it;
        // With every movie in use the cache grows past its bound, because freeing one would leave
        // dangling pointers.
        if (oldest == cache.end()) return;
        unloadMovie(oldest);
    }
}

// The text of a go argument naming a label or a movie: a string's bytes or a symbol's name.
std::optional<std::string> nameArgument(const LingoValue& value) {
    if (value.kind() == ValueKind::String) return std::string(value.stringBytes());
    if (value.kind() == ValueKind::Symbol) return std::string(symbolName(value.rawInteger()));
    return std::nullopt;
}

// Label and frame exclude each other. A frame argument of "intro" stores that label with frame 1,
// while 12 stores frame 12 with an empty label. The label stays text because it belongs to the
// other movie, whose labels are not at hand here. Symbols such as #next are taken as label names
// too.
void requestMovieChange(MovieContext& context, const LingoValue& frame, const LingoValue& movie) {
    context.pendingMovie = boundedCopy(plainText(movie), maxPendingMovie);
    context.pendingLabel.clear();
    context.pendingFrame = 1;
    if (auto label = nameArgument(frame))
        context.pendingLabel = boundedCopy(*label, maxLabelName);
    else
        context.pendingFrame = toInteger(frame);
}

// The frame of the nearest marker (label) at or before `frame`, 0 when there is none.
int32_t markerAtOrBefore(const Movie& movie, int32_t frame) {
    // The labels are not assumed to be sorted, so the whole list is scanned.
    int32_t found = 0;
    for (const Label& label : movie.labels) {
        if (label.frame <= frame && label.frame > found) found = label.frame;
    }
    return found;
}

// The frame of the first marker after `frame`, 0 when there is none.
int32_t markerAfter(const Movie& movie, int32_t frame) {
    // The first later marker is taken as it comes, then only a nearer one replaces it: from frame
    // 7 with markers listed as 5, 20, 12, first 20 is taken and then 12.
    int32_t found = 0;
    for (const Label& label : movie.labels) {
        if (label.frame > frame && (found == 0 || label.frame < found)) found = label.frame;
    }
    return found;
}

// `go loop`, `go next` and `go previous` compile to the symbols #loop, #next and #previous: the
// marker of the current frame, the one after it and the one before it. Without such a marker the
// play head stays. nullopt for any other target.
std::optional<int32_t> relativeMarkerFrame(const MovieContext& context, const LingoValue& target) {
    // Only symbols qualify, so the string "loop" is still looked up as an ordinary label.
    if (target.kind() != ValueKind::Symbol) return std::nullopt;
    const std::string_view name = symbolName(target.rawInteger());
    const Movie& movie = *context.movie;
    // With markers at 1, 10 and 20 and the play head on 14, loop gives 10, next gives 20 and
    // previous gives 1.
    const int32_t current = markerAtOrBefore(movie, context.frame);
    int32_t frame = 0;
    if (equalsIgnoreCase(name, "loop")) {
        frame = current;
    } else if (equalsIgnoreCase(name, "next")) {
        frame = markerAfter(movie, context.frame);
    } else if (equalsIgnoreCase(name, "previous")) {
        // Searching from one frame before the current marker skips that marker itself. A current
        // marker of 0 or 1 has nothing before it.
        frame = current > 1 ? markerAtOrBefore(movie, current - 1) : 0;
    } else {
        return std::nullopt;
    }
    return frame != 0 ? frame : context.frame;
}

// Tries the target as a relative marker, then as a label name, then as a number. An unknown label
// or a negative number returns before the context is touched, so a request recorded earlier stays
// pending.
void requestFrame(MovieContext& context, const LingoValue& target) {
    int32_t frame = 0;
    if (auto marker = relativeMarkerFrame(context, target)) {
        frame = *marker;
    } else if (auto label = nameArgument(target)) {
        frame = labelFrame(*context.movie, *label);
        if (frame == 0) {
            lingoLog("label niet gevonden");
            return;
        }
    } else {
        frame = toInteger(target);
        if (frame < 0) {
            lingoLog("label niet gevonden");
            return;
        }
    }
    context.goTarget = frame;
    context.goPending = true;
}

void applyDefaultPalette(Movie& movie) {
    StageState& state = stage();
    const int32_t id = defaultPaletteLookupId(movie.defaultPalette);
    const PaletteTable* palette = &builtInPalette(id);
    if (id >= 1) {
        // Ids from 1 up name a palette member of the cast, not a built-in palette. If the member
        // is missing or its palette cannot be loaded, the pointer stays null and the current
        // colours are kept.
        palette = nullptr;
        CastLib* castLib = nullptr;
        CastMember* member = findMember(movie, movie.defaultPaletteCastLib, id, &castLib);
        if (member && castLib && loadMemberPalette(*castLib, *member) && member->palette)
            palette = member->palette.get();
    }
    // Called even when the colours stay the same, because it also ends a running fade, which would
    // otherwise go on towards the previous movie's palette.
    setPaletteAtOnce(palette ? *palette : state.currentPalette);
    state.stageContext.dirty = true;
}

// Stage-only state that follows the stage's movie: palettes, score sounds, stage colour.
void resetStageForMovie(Movie& movie) {
    StageState& state = stage();
    state.puppetPaletteCastLib = 0;
    state.framePaletteId = 0;
    applyDefaultPalette(movie);
    state.scoreSounds = {};
    state.stageColor = movie.stageColor;
}

}  // namespace

MovieFinder& movieFinder() {
    static MovieFinder finder;
    return finder;
}

// The cut to maxBaseName comes before the search for the dot, and only the last dot counts:
// "Data/Sea.Tales.dxr" becomes "Sea.Tales", whereas "Sea.Tales" becomes "Sea".
std::string movieBaseName(std::string_view name) {
    const size_t separator = name.find_last_of("/:\\");
    if (separator != std::string_view::npos) name.remove_prefix(separator + 1);
    std::string base = boundedCopy(name, MovieFinder::maxBaseName);
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    return base;
}

bool movieInUse(const Movie& movie) {
    const StageState& state = stage();
    if (state.stageContext.movie == &movie) return true;
    // Forgotten windows count as well, since their contexts still point at their movies.
    for (const auto* list : {&state.windows, &state.forgottenWindows})
        for (const std::unique_ptr<MovieWindow>& window : *list)
            if (window->context && window->context->movie == &movie) return true;
    // Scripts are compared by address only: a handler or object may outlive a script of another movie.
    std::unordered_set<const ScriptRecord*> scripts;
    for (const std::unique_ptr<CastLib>& castLib : movie.castLibs)
        if (castLib)
            for (const std::shared_ptr<ScriptRecord>& script : castLib->scripts)
                if (script) scripts.insert(script.get());
    const auto inMovie = [&](const ScriptRecord* script) { return scripts.contains(script); };
    // The whole chain of callers is walked, because a handler of this movie may be waiting for one
    // that belongs to another movie.
    for (const CallFrame* frame = lingoRuntime().currentFrame; frame; frame = frame->caller)
        if (inMovie(frame->script)) return true;
    if (anyLiveInstance([&](const InstanceBlock& instance) { return inMovie(instance.script); })) return true;
    if (std::any_of(scripts.begin(), scripts.end(),
                    [](const ScriptRecord* script) { return script->heldByValue; }))
        return true;
    const std::vector<const SoundSample*> sounding = engineServices().audio.soundingSamples();
    return std::any_of(sounding.begin(), sounding.end(),
                       [&](const SoundSample* sample) { return ownsSample(movie, sample); });
}

// The cache keeps ownership. The pointer holds until the movie is unloaded, which a later request
// for another name can do, so bind it to a context before asking for more movies.
Movie* loadMovieByName(std::string_view name) {
    MovieFinder& finder = movieFinder();
    const std::string baseName = movieBaseName(name);
    // The counter serves as a clock: every request, hit or miss, gets a higher stamp than those
    // before it, which is what makeRoomForMovie compares.
    ++finder.requests;
    for (MovieFinder::Entry& entry : finder.cache) {
        if (equalsIgnoreCase(entry.name, baseName)) {
            entry.lastUsed = finder.requests;
            return entry.movie.get();
        }
    }
    std::unique_ptr<Movie> movie = findMovieFile(baseName);
    if (!movie) {
        lingoLog("film niet gevonden: %s", std::string(name).c_str());
        return nullptr;
    }
    // Room is made only once the file has been found, so a wrong name costs no cached movie.
    makeRoomForMovie();
    finder.cache.push_back({baseName, std::move(movie), finder.requests});
    return finder.cache.back().movie.get();
}

void startPlayback(std::string_view name) {
    Movie* movie = loadMovieByName(name);
    if (!movie) {
        stage().quitState = 1;
        return;
    }
    // switchMovie works on the current context, so the stage has to be made current first.
    stage().currentContext = &stage().stageContext;
    switchMovie(*movie, 1);
}

// The order matters. stopMovie goes out while the context still shows the old movie, and
// startMovie only after the frame, tempo, stage state and channels are those of the new one. The
// frame is entered last.
void switchMovie(Movie& movie, int32_t frame) {
    MovieContext& context = currentContext();
    if (context.movie) sendMovieEvent(events::stopMovie());
    context.movie = &movie;
    context.frame = frame >= 1 && frame <= movie.score.frameCount() ? frame : 1;
    // Drops the request that led here, and also a go made by the old movie's stopMovie handler, so
    // that neither is carried out in the new movie.
    context.goPending = false;
    context.pendingMovie.clear();
    context.pendingLabel.clear();
    context.tempo = movie.tempo > 0 ? movie.tempo : defaultTempo;
    // A movie in a window must not change the palette, score sounds or colour of the stage.
    if (isStageContext(context)) resetStageForMovie(movie);
    loadChannelsAtMovieStart(context);
    sendMovieEvent(events::startMovie());
    enterCurrentFrame(true);
}

void requestGo(std::span<const LingoValue> arguments) {
    MovieContext& context = currentContext();
    if (arguments.size() >= 2 && !arguments[1].isVoid()) {
        requestMovieChange(context, arguments[0], arguments[1]);
        return;
    }
    // A movie change works without a current movie, but a frame target needs the labels of one.
    if (!context.movie) return;
    requestFrame(context, argumentAt(arguments, 0));
}

// Labels that share a frame count as one marker. With markers 5, 10 and 20 and the context on
// frame 12, two lie at or before it, so offset 0 gives index 1 (10), offset 1 gives index 2 (20)
// and offset -1 gives index 0 (5).
int32_t markerFrame(const MovieContext& context, int32_t offset) {
    if (!context.movie) return context.frame;
    std::vector<int32_t> markers;
    for (const Label& label : context.movie->labels)
        markers.push_back(label.frame);
    std::sort(markers.begin(), markers.end());
    markers.erase(std::unique(markers.begin(), markers.end()), markers.end());
    // Markers at or before the frame; the last of them is marker(0).
    const int64_t atOrBefore =
        std::upper_bound(markers.begin(), markers.end(), context.frame) - markers.begin();
    // Computed in 64 bits so that a huge offset from a script cannot overflow. Ahead of the first
    // marker, offset 1 gives index 0 and offsets of 0 or less give no marker.
    const int64_t index = offset > 0 ? atOrBefore - 1 + int64_t(offset)
                                     : (atOrBefore == 0 ? -1 : atOrBefore - 1 + int64_t(offset));
    if (index < 0 || index >= int64_t(markers.size())) return context.frame;
    return markers[size_t(index)];
}

std::string labelListText(const Movie& movie) {
    std::vector<const Label*> labels;
    for (const Label& label : movie.labels)
        labels.push_back(&label);
    // The stable sort keeps labels on the same frame in the order the movie lists them.
    std::stable_sort(labels.begin(), labels.end(),
                     [](const Label* a, const Label* b) { return a->frame < b->frame; });
    std::string text;
    for (const Label* label : labels) {
        text += label->name;
        text += '\r';
    }
    return text;
}

const Label* labelOnFrame(const Movie& movie, int32_t frame) {
    for (const Label& label : movie.labels)
        if (label.frame == frame) return &label;
    return nullptr;
}

// The reference stays valid when more windows are added, because the list moves the owning
// pointers and not the windows.
MovieWindow& findOrCreateWindow(std::string_view name) {
    StageState& state = stage();
    for (const std::unique_ptr<MovieWindow>& window : state.windows) {
        if (equalsIgnoreCase(window->name, name)) return *window;
    }
    auto window = std::make_unique<MovieWindow>();
    window->name = boundedCopy(name, maxWindowName);
    state.windows.insert(state.windows.begin(), std::move(window));
    return *state.windows.front();
}

MovieWindow* windowOfContext(const MovieContext& context) {
    StageState& state = stage();
    for (auto* list : {&state.windows, &state.forgottenWindows}) {
        for (const std::unique_ptr<MovieWindow>& window : *list) {
            if (window->context.get() == &context) return window.get();
        }
    }
    return nullptr;
}

// A closed window keeps its context, which is used again here. When the movie cannot be found the
// window simply stays closed.
void openWindow(MovieWindow& window) {
    if (window.open) return;
    if (!window.context) window.context = std::make_unique<MovieContext>();
    Movie* movie = loadMovieByName(window.fileName.empty() ? window.name : window.fileName);
    if (!movie) return;
    // A left edge not before the right one means that no rectangle was set, and the movie is
    // centred: 320 wide on a stage of 640 gives left 160 and right 480. A movie larger than the
    // stage gets negative edges.
    if (window.left >= window.right) {
        window.left = (stageWidth - movie->stageWidth) / 2;
        window.top = (stageHeight - movie->stageHeight) / 2;
        window.right = window.left + movie->stageWidth;
        window.bottom = window.top + movie->stageHeight;
    }
    // Set before the movie starts, so that a script of that movie opening the same window returns
    // at once instead of starting it again.
    window.open = true;
    {
        ScopedCurrentContext inWindow(*window.context);
        switchMovie(*movie, 1);
    }
    stage().stageContext.dirty = true;
}

// stopMovie is sent in the window's own context and only if the window was open. The context keeps
// its movie, which therefore still counts as in use.
void closeWindow(MovieWindow& window) {
    if (window.open && window.context && window.context->movie) {
        ScopedCurrentContext inWindow(*window.context);
        sendMovieEvent(events::stopMovie());
    }
    window.open = false;
    stage().stageContext.dirty = true;
}

void forgetWindow(MovieWindow& window) {
    closeWindow(window);
    StageState& state = stage();
    auto listed =
        std::find_if(state.windows.begin(), state.windows.end(),
                     [&](const std::unique_ptr<MovieWindow>& entry) { return entry.get() == &window; });
    if (listed == state.windows.end()) return;
    // The window is moved aside and not destroyed, so handlers still running in its context keep
    // valid pointers. The erase then removes just the emptied slot.
    state.forgottenWindows.push_back(std::move(*listed));
    state.windows.erase(listed);
}

// The member owns the opened video and remembers a failure, so the search and its log line happen
// once.
VideoFile* videoOfMember(CastMember& member) {
    if (member.type != MemberType::digitalVideo) return nullptr;
    if (member.videoCache) return member.videoCache.get();
    if (member.videoFailed) return nullptr;
    const std::string fileName = member.fileName.value_or("");
    const std::string& folder = stage().gameFolder;
    // The Video subfolder is tried before the game folder itself.
    for (const char* separator : {"\\Video\\", "\\"}) {
        const std::string path = formatText("%s%s%s", folder.c_str(), separator, fileName.c_str());
        if (auto video = engineServices().video.openVideoFile(path)) {
            member.videoCache = std::move(video);
            return member.videoCache.get();
        }
    }
    lingoLog("video niet gevonden: %s", fileName.c_str());
    member.videoFailed = true;
    return nullptr;
}

}  // namespace tovrank
