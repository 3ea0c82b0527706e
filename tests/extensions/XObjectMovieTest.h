// The generated XObject movie loaded with the Lingo built-ins, the engine commands and the XObject hooks
// in place, printed members recorded, and a short way to run one of its handlers and read its log.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "XObjectTestSupport.h"
#include "engine/EngineCommands.h"
#include "engine/EngineServices.h"
#include "engine/EngineStartup.h"
#include "lingo/Builtins.h"
#include "lingo/Objects.h"
#include "lingo/ScriptLoader.h"
#include "lingo/Symbols.h"
#include "lingo/ValueOps.h"
#include "moviefiles/Movie.h"
#include "support/Fixtures.h"

namespace tovrank::xobjecttest {

// (cast library, member, document name, landscape) of one printed member.
using Printed = std::tuple<int32_t, int32_t, std::string, bool>;

class XObjectMovieTest : public XObjectTest {
  protected:
    void SetUp() override {
        resetEngineLayer();
        XObjectTest::SetUp();
        installScriptLoader();
        movie_ = loadMovie(generatedFixturePath("extensions/xobjects.dir"));
        setScriptLoader(nullptr);
        ASSERT_TRUE(movie_);
        registerLingoBuiltins();
        registerEngineCommands();
        engineServices().extensions.createXObject = createXObject;
        engineHooks().callXObjectMethod = callXObjectMethod;
        engineHooks().isXObjectFactory = isXObjectFactory;
        engineHooks().currentMovie = [this]() -> const Movie* { return movie_.get(); };
        extensionHooks().printBitmapMember = [this](int32_t castLib, int32_t member,
                                                    const std::string& document, bool landscape) {
            printed_.emplace_back(castLib, member, document, landscape);
        };
    }
    void TearDown() override {
        XObjectTest::TearDown();
        resetEngineLayer();
    }

    // Runs the movie handler `handler` and gives what it wrote to the global gLog.
    std::string run(std::string_view handler) {
        findOrCreateGlobal(intern("gLog")) = LingoValue();
        callByName(intern(handler), nullptr, 0);
        return plainText(*findGlobal(intern("gLog")));
    }

    std::unique_ptr<Movie> movie_;
    std::vector<Printed> printed_;
};

}  // namespace tovrank::xobjecttest
