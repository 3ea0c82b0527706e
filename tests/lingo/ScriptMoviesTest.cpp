// Movies written by moviekit (tests/lingo/fixtures/script_movies.py), loaded as the player loads
// them, with their scripts run by the interpreter.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RuntimeFixture.h"
#include "ValueBuilders.h"
#include "lingo/Objects.h"
#include "lingo/Runtime.h"
#include "lingo/ScriptLoader.h"
#include "lingo/Symbols.h"
#include "moviefiles/Movie.h"
#include "support/Fixtures.h"

namespace tovrank {
namespace {

using lingotest::integer;
using lingotest::literal;

class ScriptMoviesTest : public lingotest::RuntimeTest, public ::testing::WithParamInterface<const char*> {
  protected:
    // A fatal assertion in SetUp makes gtest skip the test body, so the tests can use movie_
    // without checking it. The script loader is in place only while the movie loads and is cleared
    // before the assertion, so a failed load does not leave it installed. The hook captures this
    // and reads movie_ at each call.
    void SetUp() override {
        RuntimeTest::SetUp();
        installScriptLoader();
        movie_ = loadMovie(generatedFixturePath(GetParam()));
        setScriptLoader(nullptr);
        ASSERT_TRUE(movie_);
        engineHooks().currentMovie = [this]() -> const Movie* { return movie_.get(); };
    }

    // The reference carries two numbers, the upper 16 bits and the lower 16 bits, so 0x00010003 is
    // looked up as 1 and 3. Null comes back both for a member that is not found and for one
    // without a script.
    ScriptRecord* scriptOf(std::string_view memberName) {
        const int32_t reference = findMemberByName(*movie_, memberName, 0);
        CastMember* member = findMember(*movie_, reference >> 16, reference & 0xFFFF);
        return member ? member->script : nullptr;
    }

    LingoValue call(std::string_view name, std::vector<LingoValue> arguments = {}) {
        return callByName(intern(name), arguments.data(), int(arguments.size()));
    }

    std::unique_ptr<Movie> movie_;
};

TEST_P(ScriptMoviesTest, ScriptsAreAttachedToTheirMembers) {
    ScriptRecord* main = scriptOf("main");
    ScriptRecord* counter = scriptOf("Counter");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(main->scriptType, ScriptRecord::movieScriptType);
    EXPECT_EQ(counter->scriptType, 7);
    EXPECT_EQ(main->memberNumber, 2);
    EXPECT_EQ(counter->memberNumber, 3);
    // The expected record size follows the fixture path: 6 when it contains "older", otherwise 8.
    EXPECT_EQ(main->literalRecordSize, std::string(GetParam()).find("older") != std::string::npos ? 6 : 8);
    EXPECT_EQ(scriptOf("dot"), nullptr);
}

TEST_P(ScriptMoviesTest, MovieScriptsRun) {
    call("startMovie");
    EXPECT_EQ(literal(findOrCreateGlobal(intern("gStarted"))), "42");
    EXPECT_EQ(literal(call("literals")), "[\"caf\xE4\", 2.5000, 100000, -1]");
    EXPECT_EQ(literal(call("countTo", {integer(7)})), "7");
}

TEST_P(ScriptMoviesTest, LingoCompiledScriptsRun) {
    EXPECT_EQ(literal(call("fillText")), "\"ab203\"");
    EXPECT_EQ(literal(findOrCreateGlobal(intern("gText"))), "\"ab\"");
    // The older layout's movie also holds an old-style factory, compiled to a chunk of its own.
    if (std::string(GetParam()).find("older") != std::string::npos) {
        EXPECT_EQ(literal(call("useFactory")), "7");
    }
}

TEST_P(ScriptMoviesTest, ParentScriptObjectsKeepTheirProperties) {
    ScriptRecord* counter = scriptOf("Counter");
    ASSERT_NE(counter, nullptr);
    // The script value goes in as the first argument of new, and the instance then takes that
    // place in each bump call.
    LingoValue object = call("new", {LingoValue::script(counter)});
    ASSERT_EQ(object.kind(), ValueKind::Instance);
    // The number in the text is the script's member number, 3 for Counter.
    EXPECT_EQ(literal(object), "<offspring 3>");
    EXPECT_EQ(literal(call("bump", {object})), "1");
    EXPECT_EQ(literal(call("bump", {object})), "2");
    // The count went from 1 to 2 between calls, and this lookup shows that it was kept in the
    // object and not in a global of the same name.
    EXPECT_EQ(findGlobal(intern("pCount")), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, ScriptMoviesTest,
                         ::testing::Values("lingo/scripts_newer.dir", "lingo/scripts_older.dir"));

}  // namespace
}  // namespace tovrank
