// Clean engine state for playback tests, and the moviekit movies that record what their scripts
// receive in the global gLog (see tests/fixtures/moviekit/engine_movies.py).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Session.h"
#include "engine/EngineServices.h"
#include "engine/EngineStartup.h"
#include "engine/EngineState.h"
#include "engine/FrameLoop.h"
#include "engine/Navigation.h"
#include "engine/Renderer.h"
#include "engine/TexturePacks.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/Builtins.h"
#include "lingo/Runtime.h"
#include "lingo/Symbols.h"
#include "lingo/ValueOps.h"
#include "moviefiles/Movie.h"
#include "support/Fixtures.h"

namespace tovrank::playbacktest {

inline std::string playbackFixture(const std::string& name) {
    return generatedFixturePath("playback/" + name);
}

inline std::string globalText(const char* name) {
    const LingoValue* value = findGlobal(intern(name));
    return value ? plainText(*value) : std::string();
}

// The notes the movies' scripts made, one per entry.
inline std::vector<std::string> notes() {
    std::vector<std::string> result;
    const std::string log = globalText("gLog");
    size_t start = 0;
    for (size_t end = log.find(';'); end != std::string::npos; end = log.find(';', start)) {
        result.push_back(log.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

inline void clearNotes() {
    findOrCreateGlobal(intern("gLog")) = LingoValue::string("");
}

// A headless engine whose game folder is `folder` (relative to the generated playback fixtures).
class PlaybackTest : public ::testing::Test {
  protected:
    // Everything playback touches goes back to its start: engine, movies, Lingo runtime, services.
    void SetUp() override { resetEngineLayer(); }
    void TearDown() override { resetEngineLayer(); }

    void startEngine(const std::string& folder = "") {
        session().headlessMode = true;
        initEngine(folder.empty() ? generatedFixturePath("playback") : playbackFixture(folder));
    }

    // Starts `movie` on the stage of a fresh engine.
    void play(const std::string& movie, const std::string& folder = "") {
        startEngine(folder);
        startPlayback(movie);
        ASSERT_NE(stage().stageContext.movie, nullptr) << movie;
    }

    static MovieContext& stageContext() { return stage().stageContext; }
    static int32_t frame() { return stage().stageContext.frame; }
};

}  // namespace tovrank::playbacktest
