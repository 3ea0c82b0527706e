// The engine command tests: an engine playing the command movies (see
// tests/engine/fixtures/command_movies.py) and direct calls of the registered commands.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/PlaybackFixture.h"
#include "engine/SoundCommands.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/Symbols.h"

namespace tovrank::playbacktest {

class CommandTest : public PlaybackTest {
  protected:
    // The services go back to their defaults first: the fakes of a test are gone by now, and the
    // engine's reset stops the channels of its sound files through them.
    void TearDown() override {
        engineServices() = EngineServices{};
        PlaybackTest::TearDown();
    }

    void playCommands() { play("commands", "commands"); }

    // Calls the registered command as the interpreter does.
    static LingoValue call(const char* name, const std::vector<LingoValue>& arguments = {}) {
        const NativeFunction function = findBuiltin(intern(name));
        EXPECT_NE(function, nullptr) << name;
        LingoValue result;
        if (function) function(result, arguments);
        return result;
    }

    // Member number of a member of the stage movie, by name.
    static int32_t memberNumber(const char* name) {
        return findMemberByName(*stage().stageContext.movie, name, 0) & 0xFFFF;
    }
};

inline LingoValue integer(int32_t value) {
    return LingoValue::integer(value);
}
inline LingoValue text(const char* value) {
    return LingoValue::string(value);
}
inline LingoValue symbol(const char* name) {
    return LingoValue::symbol(intern(name));
}

}  // namespace tovrank::playbacktest
