// A clean Lingo runtime for each test: no symbols, globals, built-ins or engine operations, and an
// empty value stack and diagnostic table.
#pragma once

#include <gtest/gtest.h>

#include "lingo/BuiltinRegistry.h"
#include "lingo/LingoLayer.h"
#include "lingo/Runtime.h"
#include "lingo/Symbols.h"

namespace tovrank::lingotest {

class RuntimeTest : public ::testing::Test {
  protected:
    void SetUp() override { resetLingoLayer(); }
    void TearDown() override { resetLingoLayer(); }
};

}  // namespace tovrank::lingotest
