// A clean Lingo runtime for each test: no symbols, globals, built-ins or engine operations, and an
// empty value stack and diagnostic table.
#pragma once

#include <gtest/gtest.h>

#include "lingo/BuiltinRegistry.h"
#include "lingo/Runtime.h"
#include "lingo/Symbols.h"

namespace tovrank::lingotest {

class RuntimeTest : public ::testing::Test {
  protected:
    void SetUp() override { resetEverything(); }
    void TearDown() override { resetEverything(); }

    static void resetEverything() {
        resetLingoRuntime();
        resetEngineHooks();
        resetBuiltins();
        resetSymbolTable();
    }
};

}  // namespace tovrank::lingotest
