/*
 * Checks how playback finds its place: a name leads to a cached movie, a label or marker to a
 * frame, and a movie to the stage or a window. The tests work on shared engine state reached
 * through stage(), session(), movieFinder() and lingoRuntime(), which the fixture resets before
 * and after each test. Tests that load files start the engine on a folder first, then ask for
 * movies by name. What the movies' scripts did is read back with notes(), so a test clears the
 * notes just before the step it wants to observe.
 */
#include "engine/Navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "base/Files.h"

#include "engine/PlaybackFixture.h"
#include "lingo/Interpreter.h"
#include "lingo/Literal.h"
#include "lingo/Objects.h"
#include "lingo/Symbols.h"
#include "moviefiles/Sound.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace tovrank::playbacktest {
namespace {

using Notes = std::vector<std::string>;

class NavigationTest : public PlaybackTest {};

// A file that cannot be read gives an empty string, so a missing fixture shows up later as a copy
// that fails to load. Building the string from the byte range keeps zero bytes.
std::string fileBytes(const std::string& path) {
    auto bytes = readWholeFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(MovieBaseName, DropsFolderAndExtension) {
    // Backslash, slash and colon all end the folder part, and just the last extension goes, so
    // name.v2 survives. The result is held to 63 characters: 70 letters are cut, 60 are kept
    // whole.
    const std::pair<std::string, std::string> cases[] = {
        {"start", "start"},
        {"START.DXR", "START"},
        {"C:\\GAME\\Intro.dir", "Intro"},
        {"disk:folder/name.v2.dxr", "name.v2"},
        {std::string(70, 'a') + ".dxr", std::string(63, 'a')},
        {std::string(60, 'b') + ".dxr", std::string(60, 'b')},
    };
    for (const auto& [name, base] : cases)
        EXPECT_EQ(movieBaseName(name), base) << name;
}

TEST_F(NavigationTest, GoLoopNextAndPreviousFollowTheMarkers) {
    Movie movie;
    movie.score.frames.resize(12);
    movie.labels = {{"loop", 9}, {"b", 5}, {"a", 2}};  // file order need not be frame order
    MovieContext& context = stage().stageContext;
    context.movie = &movie;
    struct Case {
        const char* target;
        bool symbol;
        int32_t from, expected;
    };
    // The markers sit on frames 2, 5 and 9. `previous` means the marker before the current
    // section's own: from 6 the section starts at 5, so the target is 2, while from 3 the section
    // starts at 2 and nothing precedes it, so the frame stays 3. Symbols match in upper or lower
    // case. The string "loop" goes to the label on 9, where the symbol would have gone to 2.
    const Case cases[] = {
        {"loop", true, 6, 5},     {"loop", true, 5, 5},     {"loop", true, 1, 1},  // no marker: stays
        {"next", true, 6, 9},     {"next", true, 9, 9},     {"next", true, 1, 2},
        {"previous", true, 6, 2}, {"previous", true, 3, 3}, {"previous", true, 10, 5},
        {"LOOP", true, 12, 9},    {"loop", false, 3, 9},  // the text "loop" names the label
    };
    for (const Case& c : cases) {
        context.frame = c.from;
        // Cleared for each case, or a request that did nothing would pass on the flag left by the
        // case before.
        context.goPending = false;
        const LingoValue target =
            c.symbol ? LingoValue::symbol(intern(c.target)) : LingoValue::string(c.target);
        requestGo({&target, 1});
        EXPECT_TRUE(context.goPending) << c.target << " from " << c.from;
        EXPECT_EQ(context.goTarget, c.expected) << c.target << " from " << c.from;
    }
    // The movie is a local and is destroyed before TearDown resets the engine, so the stage must
    // let go of it here.
    context.movie = nullptr;
}

// marker(n) counts markers from the frame as `go loop`, `go next` and `go previous` do; a marker
// that does not exist gives the frame itself.
TEST_F(NavigationTest, MarkersRelativeToTheCurrentFrame) {
    Movie movie;
    movie.score.frames.resize(12);
    movie.labels = {{"loop", 9}, {"b", 5}, {"a", 2}, {"again", 5}};
    MovieContext context;
    context.movie = &movie;
    struct Case {
        int32_t frame, offset, expected;
    };
    // Offset 0 is the last marker at or before the frame, and other offsets step from there
    // through the distinct marker frames. From 6 that gives 5 for 0, 2 for -1 and 9 for 1; -2 runs
    // off the front and answers 6. Before the first marker there is no section, so 0 gives the
    // frame itself and 1 gives the first marker.
    const Case cases[] = {
        {1, 0, 1},  {1, -1, 1},  {1, 1, 2},   {1, 3, 9}, {1, 4, 1},  // before the first marker
        {2, 0, 2},  {2, -1, 2},  {2, 1, 5},   {3, 0, 2}, {3, 1, 5},  // on and after the first
        {6, 0, 5},  {6, -1, 2},  {6, -2, 6},  {6, 1, 9}, {6, 2, 6},  // two labels on frame 5 are one marker
        {12, 0, 9}, {12, -2, 2}, {12, 1, 12},
    };
    for (const Case& c : cases) {
        context.frame = c.frame;
        EXPECT_EQ(markerFrame(context, c.offset), c.expected) << "marker(" << c.offset << ") on " << c.frame;
    }
    Movie unmarked;
    context.movie = &unmarked;
    context.frame = 4;
    for (int32_t offset : {-1, 0, 1})
        EXPECT_EQ(markerFrame(context, offset), 4) << offset;
}

TEST_F(NavigationTest, LabelListInFrameOrderAndTheLabelOfAFrame) {
    Movie movie;
    movie.labels = {{"loop", 9}, {"b", 5}, {"a", 2}};
    // Each name is followed by a carriage return, the last one too.
    EXPECT_EQ(labelListText(movie), "a\rb\rloop\r");
    EXPECT_EQ(labelListText(Movie()), "");
    ASSERT_NE(labelOnFrame(movie, 5), nullptr);
    EXPECT_EQ(labelOnFrame(movie, 5)->name, "b");
    // The match is exact: frame 6 lies in the section that starts at 5 but carries no label
    // itself.
    EXPECT_EQ(labelOnFrame(movie, 6), nullptr);
}

TEST_F(NavigationTest, EveryFormOfANameFindsTheSameCachedMovie) {
    startEngine();
    Movie* plain = loadMovieByName("clicks");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(loadMovieByName("CLICKS.DXR"), plain);
    EXPECT_EQ(loadMovieByName("C:\\TOVRANK\\Clicks.dir"), plain);
    // One entry proves that the three spellings were reduced to one key before the lookup.
    EXPECT_EQ(movieFinder().cache.size(), 1u);
}

TEST_F(NavigationTest, TheDxrFileWinsOverTheDirFile) {
    TempFolder folder;
    // Two different movies stand behind one name, so the frame count can tell which file was read:
    // the six frames are those of events.dir.
    folder.write("m.dxr", fileBytes(playbackFixture("events.dir")));
    folder.write("m.DIR", fileBytes(playbackFixture("clicks.dir")));
    session().headlessMode = true;
    initEngine(folder.path());
    Movie* movie = loadMovieByName("m");
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->score.frameCount(), 6);
}

TEST_F(NavigationTest, TheSecondPassReadsExtractedMoviesUnderTheirAliases) {
    // The game folder stays empty, so whatever is found here comes from the save folder.
    TempFolder game, save;
    save.write("start_nordic.dxr", fileBytes(playbackFixture("events.dir")));
    save.write("tralum_d4.dxr", fileBytes(playbackFixture("clicks.dir")));
    save.write("intro.dxr", fileBytes(playbackFixture("typing.dir")));
    session().headlessMode = true;
    initEngine(game.path());
    session().saveFolder = save.path();
    EXPECT_EQ(loadMovieByName("start"), nullptr);  // no alias yet

    // These two names redirect start and tralum to differently named files. The earlier miss on
    // "start" is not remembered, so the same name succeeds once the alias is set.
    movieFinder().startMovieName = "start_nordic";
    movieFinder().mainMovieAlias = "tralum_d4";
    Movie* start = loadMovieByName("Start");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->name, "Start");
    Movie* tralum = loadMovieByName("tralum");
    ASSERT_NE(tralum, nullptr);
    EXPECT_EQ(tralum->name, "tralum");
    Movie* intro = loadMovieByName("INTRO");
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->name, "INTRO");  // a movie is known by the name it was asked for
}

TEST_F(NavigationTest, MissingAndMalformedMoviesAreReported) {
    TempFolder folder;
    // The first four bytes look like a movie container and the rest does not, so this file is
    // found but cannot be decoded. It ends like the empty and the absent one: a null movie and a
    // log line.
    folder.write("broken.dxr", "RIFX garbage that is not a movie");
    folder.write("empty.dir", "");
    session().headlessMode = true;
    initEngine(folder.path());
    LogCapture log;
    EXPECT_EQ(loadMovieByName("C:\\x\\Nothing.DXR"), nullptr);
    EXPECT_EQ(loadMovieByName("broken"), nullptr);
    EXPECT_EQ(loadMovieByName("empty"), nullptr);
    // The message quotes the name as it was asked for, with folder and extension, not the base
    // name.
    EXPECT_NE(log.text().find("[lingo] film niet gevonden: C:\\x\\Nothing.DXR\n"), std::string::npos);
    EXPECT_NE(log.text().find("film niet gevonden: broken"), std::string::npos);
    EXPECT_NE(log.text().find("film niet gevonden: empty"), std::string::npos);

    // Starting with a movie that cannot be loaded asks the player to quit and leaves the stage
    // without a movie.
    startPlayback("nothing");
    EXPECT_EQ(stage().quitState, 1);
    EXPECT_EQ(stageContext().movie, nullptr);
}

TEST_F(NavigationTest, BeyondSixtyFourMoviesTheLeastRecentlyUsedUnusedMovieIsUnloaded) {
    TempFolder folder;
    const std::string bytes = fileBytes(playbackFixture("typing.dir"));
    for (int i = 0; i < 65; ++i)
        folder.write("m" + std::to_string(i) + ".dir", bytes);
    session().headlessMode = true;
    initEngine(folder.path());
    for (int i = 0; i < 64; ++i)
        ASSERT_NE(loadMovieByName("m" + std::to_string(i)), nullptr);
    // Asking again counts as a use and returns the same object, so m3 moves behind the others in
    // the order of unloading and m0 stays at the front.
    EXPECT_EQ(loadMovieByName("m3"), loadMovieByName("m3"));
    ASSERT_NE(loadMovieByName("m64"), nullptr);
    EXPECT_EQ(loadMovieByName("m64"), loadMovieByName("m64"));
    ASSERT_EQ(movieFinder().cache.size(), 64u);
    for (const MovieFinder::Entry& entry : movieFinder().cache)
        EXPECT_NE(entry.name, "m0");  // asked for longest ago; m3 was asked for again
}

// Copies of the fixture movies under short names in a game folder of their own, with room for two
// movies in the cache.
class MovieCacheTest : public NavigationTest {
  protected:
    void SetUp() override {
        NavigationTest::SetUp();
        // fields and extra are the same movie under two names, which makes them two separate cache
        // entries.
        const std::pair<const char*, const char*> copies[] = {{"fields", "typing.dir"},
                                                              {"sprites", "clicks.dir"},
                                                              {"other", "events.dir"},
                                                              {"sounds", "channels.dir"},
                                                              {"extra", "typing.dir"}};
        for (const auto& [name, fixture] : copies)
            folder.write(std::string(name) + ".dir", fileBytes(playbackFixture(fixture)));
        startCachedEngine(2);
    }

    // May be called again within a test. Replacing the finder after initEngine empties the cache,
    // so the entry counts in a test start from zero.
    void startCachedEngine(size_t bound) {
        session().headlessMode = true;
        initEngine(folder.path());
        movieFinder() = MovieFinder{};
        stage().movieCacheBound = bound;
    }

    static std::vector<uint32_t> composedStage() {
        // composeStage returns a bare pointer, so the pixels are copied out to outlast the next
        // composition.
        const uint32_t* pixels = composeStage();
        return std::vector<uint32_t>(pixels, pixels + stageWidth * stageHeight);
    }

    // Compares exactly, unlike loadMovieByName, so the name must be spelled as the cache holds it.
    static bool cached(const std::string& name) {
        const std::vector<MovieFinder::Entry>& cache = movieFinder().cache;
        return std::any_of(cache.begin(), cache.end(),
                           [&](const MovieFinder::Entry& entry) { return entry.name == name; });
    }

    // Addresses the renderer's caches are keyed by (compared, never followed).
    static std::vector<const void*> rendererKeys() {
        const RendererState& state = renderer();
        std::vector<const void*> keys;
        for (const auto& entry : state.textImages.entries)
            keys.push_back(entry.first);
        for (const auto& entry : state.matteMasks)
            keys.push_back(entry.first);
        for (const auto& entry : state.resolvedBitmaps)
            keys.push_back(entry.first.bitmap);
        return keys;
    }

    TempFolder folder;
};

TEST_F(MovieCacheTest, AnUnloadedMovieOpensAgainAndPlaysAndDrawsAsBefore) {
    startPlayback("sprites");
    ASSERT_NE(stageContext().movie, nullptr);
    // Composing is what fills the renderer's caches, so it has to come before the keys are read.
    const std::vector<uint32_t> firstPicture = composedStage();
    const std::vector<const void*> spriteKeys = rendererKeys();
    ASSERT_FALSE(renderer().textImages.entries.empty());  // the button
    ASSERT_FALSE(renderer().matteMasks.empty());          // the ring

    switchMovie(*loadMovieByName("fields"), 1);
    // With a bound of two, this third movie forces one out. The stage has moved on to fields, so
    // sprites is the one that goes.
    ASSERT_NE(loadMovieByName("other"), nullptr);
    EXPECT_FALSE(cached("sprites"));  // the stage left it: the one nothing uses
    EXPECT_TRUE(cached("fields"));
    // Cache entries must go with the movie whose addresses they use as keys. Memory reused for a
    // later movie could bring the same address back and draw the old picture.
    for (const void* key : rendererKeys())
        EXPECT_EQ(std::count(spriteKeys.begin(), spriteKeys.end(), key), 0);

    // Now other is the unused one and makes room, while fields is still on the stage during the
    // load.
    switchMovie(*loadMovieByName("SPRITES.DXR"), 1);
    EXPECT_FALSE(cached("other"));
    EXPECT_EQ(composedStage(), firstPicture);
    clearNotes();
    const LingoValue note = LingoValue::string("back");
    // Calling a handler by name shows that the reloaded movie's scripts are reachable again, not
    // just its pictures.
    callByName(intern("note"), &note, 1);
    EXPECT_EQ(notes(), (Notes{"back"}));
    playerTick();
    EXPECT_EQ(frame(), 1);  // its frame script loops on frame 1
    EXPECT_EQ(stage().quitState, 0);
}

// Something keeps a movie the stage does not show; the cache goes over its bound rather than unload it.
struct MovieHolder {
    const char* name;
    const char* movie;
    // Called while the movie is cached but not on the stage; sets up the one use under test.
    std::function<void(Movie&)> hold;
    std::function<void()> release;  // none: the movie is held for good
};

TEST_F(MovieCacheTest, AMovieStillInUseIsNeverUnloaded) {
    // These live outside the lambdas, which capture them by reference: currentFrame points at
    // running, and the audio service reports sounding, long after hold has returned.
    LingoValue instance;
    CallFrame running;
    const SoundSample* sounding = nullptr;
    // Script slots can be null and are skipped; a movie without scripts gives null.
    const auto firstScript = [](Movie& movie) {
        for (const std::shared_ptr<ScriptRecord>& script : movie.castLibs[0]->scripts)
            if (script) return script.get();
        // The cast makes both returns the same type, which the lambda's deduced result requires.
        return static_cast<ScriptRecord*>(nullptr);
    };
    const MovieHolder holders[] = {
        {"a window shows it", "sprites", [](Movie&) { openWindow(findOrCreateWindow("sprites")); }, nullptr},
        {"a child object of its script", "sprites",
         [&](Movie& movie) { instance = newInstance(firstScript(movie), nullptr, 0); },
         [&] { instance = LingoValue(); }},
        {"a script value", "sprites",
         [&](Movie& movie) {
             findOrCreateGlobal(intern("gScript")) = LingoValue::script(firstScript(movie));
         },
         nullptr},
        {"one of its handlers runs", "sprites",
         [&](Movie& movie) {
             running.script = firstScript(movie);
             lingoRuntime().currentFrame = &running;
         },
         [&] { lingoRuntime().currentFrame = nullptr; }},
        {"a slot plays its sound", "sounds",
         [&](Movie& movie) {
             CastLib* castLib = nullptr;
             // The low 16 bits of the lookup's result are the member number, which findMember
             // takes next to the library number.
             CastMember* beep = findMember(movie, 1, findMemberByName(movie, "beep", 1) & 0xFFFF, &castLib);
             // A failed assertion here leaves just this lambda, not the whole test.
             ASSERT_TRUE(beep && castLib);
             sounding = decodeSound(*castLib, *beep);
             ASSERT_NE(sounding, nullptr);
             // Use by sound is learned by asking the audio service, so the fake reports the
             // movie's own sample, and release goes back to reporting none.
             engineServices().audio.soundingSamples = [&] {
                 return std::vector<const SoundSample*>{sounding};
             };
         },
         [&] { engineServices().audio.soundingSamples = [] { return std::vector<const SoundSample*>(); }; }},
    };
    for (const MovieHolder& holder : holders) {
        SCOPED_TRACE(holder.name);
        // Holders without a release leave their use in place, so each round begins with a new
        // runtime and a restarted engine.
        lingoRuntime() = LingoRuntime{};
        startCachedEngine(1);
        startPlayback("fields");
        Movie* held = loadMovieByName(holder.movie);
        ASSERT_NE(held, nullptr);
        holder.hold(*held);
        ASSERT_NE(loadMovieByName("other"), nullptr);
        EXPECT_TRUE(cached(holder.movie));
        // The bound is one, yet nothing can go: fields is on the stage, the held movie is in use,
        // and other is the movie just asked for.
        EXPECT_EQ(movieFinder().cache.size(), 3u);
        if (!holder.release) continue;
        holder.release();
        // One load can unload several movies: the released one and other both go here.
        ASSERT_NE(loadMovieByName("extra"), nullptr);
        EXPECT_FALSE(cached(holder.movie));
        EXPECT_EQ(movieFinder().cache.size(), 2u);  // the stage's movie and the one just asked for
    }
}

TEST_F(NavigationTest, StartingAMovieResetsTheChannelsAndTakesItsSettings) {
    play("clicks");
    // The reference stays valid across the switch because the channels belong to the stage
    // context, not to the movie.
    SpriteChannel& sprite = stageContext().channels[3];
    sprite.visible = 0;
    sprite.moveable = 1;
    sprite.cursor = LingoValue::string("hand");
    stage().puppetPaletteCastLib = 2;
    switchMovie(*loadMovieByName("typing"), 2);
    EXPECT_EQ(frame(), 2);
    EXPECT_EQ(sprite.visible, 1);
    EXPECT_EQ(sprite.moveable, 0);
    EXPECT_TRUE(sprite.cursor.isVoid());
    EXPECT_EQ(stage().puppetPaletteCastLib, 0);
    EXPECT_EQ(stageContext().tempo, 15);
    // A start frame beyond the score falls back to frame 1, not to the last frame.
    switchMovie(*loadMovieByName("typing"), 40);
    EXPECT_EQ(frame(), 1);
}

TEST_F(NavigationTest, MovieWindowsOpenCloseAndForget) {
    play("winstage", "windows");
    // Drops what the stage movie noted while starting, so the list below holds the window's notes
    // alone.
    clearNotes();
    runCommandText("openPopup");
    ASSERT_EQ(stage().windows.size(), 1u);
    MovieWindow& window = *stage().windows.front();
    EXPECT_TRUE(window.open);
    // No rectangle was given, so opening the window supplies one 320 wide and 240 high.
    EXPECT_EQ(window.left, 160);
    EXPECT_EQ(window.top, 120);
    EXPECT_EQ(window.right, 480);
    EXPECT_EQ(window.bottom, 360);
    // The window's handlers have run by now, and the stage must be the current context again.
    EXPECT_TRUE(isStageContext(currentContext()));
    EXPECT_EQ(notes(), (Notes{"popupStart", "popupEnter1"}));

    clearNotes();
    playerTick();
    playerTick();  // the window stays on its last frame
    EXPECT_EQ(window.context->frame, 2);
    EXPECT_EQ(notes(), (Notes{"popupEnter2", "popupEnter2"}));

    clearNotes();
    runCommandText("closePopup");
    EXPECT_FALSE(window.open);
    // A closed window does not advance; a tick that reached it would add a note to the list
    // checked below.
    playerTick();
    // The movie starts again from frame 1. The context still holds it, so starting it sends stopMovie
    // once more before startMovie.
    runCommandText("openPopup");
    EXPECT_EQ(window.context->frame, 1);
    EXPECT_EQ(notes(), (Notes{"popupStop", "popupStop", "popupStart", "popupEnter1"}));
    runCommandText("openPopup");  // already open: nothing
    EXPECT_EQ(notes().size(), 4u);

    LingoValue held = LingoValue::window(&window);
    runCommandText("forgetPopup");
    EXPECT_TRUE(stage().windows.empty());
    EXPECT_EQ(held.movieWindow()->name, "popup");  // values naming it stay valid
    // Comparing addresses is sound because held still keeps the forgotten window alive, so a new
    // one cannot be placed at the same address.
    EXPECT_NE(&findOrCreateWindow("POPUP"), &window);
}

TEST_F(NavigationTest, AWindowWhoseMovieIsMissingStaysClosed) {
    play("winstage", "windows");
    MovieWindow& window = findOrCreateWindow("nowhere");
    EXPECT_EQ(&findOrCreateWindow("NoWhere"), &window);
    openWindow(window);
    EXPECT_FALSE(window.open);
    // The file name takes over from the window's name when the movie is looked up, so the same
    // window now opens.
    window.fileName = "popup";
    window.left = 10;
    window.top = 20;
    window.right = 30;
    window.bottom = 40;
    openWindow(window);
    EXPECT_TRUE(window.open);
    EXPECT_EQ(window.right, 30);  // a rectangle that is given is kept
}

TEST_F(NavigationTest, TellRedirectsToAWindowAndBack) {
    play("winstage", "windows");
    runCommandText("openPopup");
    MovieWindow& window = *stage().windows.front();
    pushContext(LingoValue::window(&window));
    EXPECT_EQ(&currentContext(), window.context.get());
    // A void value selects the stage, even from inside a window.
    pushContext(LingoValue());
    EXPECT_TRUE(isStageContext(currentContext()));
    popContext();
    EXPECT_EQ(&currentContext(), window.context.get());
    popContext();
    popContext();  // nothing saved: nothing happens
    EXPECT_TRUE(isStageContext(currentContext()));

    // Only 8 levels are saved; the context still changes on deeper pushes.
    for (int i = 0; i < 10; ++i)
        pushContext(LingoValue::window(&window));
    // The first eight pushes save the stage and then the window seven times; pushes nine and ten
    // save nothing. The eighth pop therefore lands on the stage.
    EXPECT_EQ(stage().contextStack.size(), 8u);
    for (int i = 0; i < 8; ++i)
        popContext();
    EXPECT_TRUE(isStageContext(currentContext()));
}

TEST_F(NavigationTest, AVideoFileIsLookedForOnceInTwoPlaces) {
    startEngine("windows");
    std::vector<std::string> tried;
    int fakeVideo = 0;
    bool succeed = false;
    engineServices().video.openVideoFile = [&](const std::string& path) {
        tried.push_back(path);
        if (!succeed || path.find("Video") == std::string::npos) return std::shared_ptr<VideoFile>();
        // The address of an int stands in for a video and is compared but not followed. The
        // deleter does nothing because the int lives on the stack.
        return std::shared_ptr<VideoFile>(reinterpret_cast<VideoFile*>(&fakeVideo), [](VideoFile*) {});
    };
    CastMember missing;
    missing.type = MemberType::digitalVideo;
    missing.fileName = "clip.avi";
    LogCapture log;
    EXPECT_EQ(videoOfMember(missing), nullptr);
    // The failure is remembered for the member, so this call tries no path. The list below holds
    // the two attempts of the first call, the Video folder before the game folder.
    EXPECT_EQ(videoOfMember(missing), nullptr);
    const std::string folder = stage().gameFolder;
    EXPECT_EQ(tried, (std::vector<std::string>{folder + "\\Video\\clip.avi", folder + "\\clip.avi"}));
    EXPECT_NE(log.text().find("video niet gevonden: clip.avi"), std::string::npos);

    succeed = true;
    // A new member is needed, since the first one already counts as looked for.
    CastMember found = CastMember();
    found.type = MemberType::digitalVideo;
    found.fileName = "intro.avi";
    EXPECT_EQ(videoOfMember(found), reinterpret_cast<VideoFile*>(&fakeVideo));
    EXPECT_EQ(videoOfMember(found), reinterpret_cast<VideoFile*>(&fakeVideo));
    // Two failed attempts plus one hit in the Video folder; the repeated call reused the video.
    EXPECT_EQ(tried.size(), 3u);

    CastMember bitmap;
    bitmap.type = MemberType::bitmap;
    EXPECT_EQ(videoOfMember(bitmap), nullptr);
}

}  // namespace
}  // namespace tovrank::playbacktest
