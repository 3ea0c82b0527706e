// A clean runtime, XObject registry, hooks and session for each test, with a save folder and a game
// folder of its own, and a short way to call a method.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "base/Files.h"
#include "base/Session.h"
#include "base/Text.h"
#include "extensions/ExtensionHooks.h"
#include "extensions/ExtensionsLayer.h"
#include "extensions/XObjects.h"
#include "lingo/BuiltinRegistry.h"
#include "lingo/Runtime.h"
#include "lingo/Symbols.h"
#include "lingo/ValueBuilders.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace tovrank::xobjecttest {

using lingotest::integer;
using lingotest::sym;
using lingotest::text;

// A fallback source holding one packed file; names match without regard to case, as in a pack.
inline DataFileSource packedFile(const std::string& path, const std::string& content) {
    DataFileSource source;
    source.exists = [path](std::string_view name) { return equalsIgnoreCase(name, path); };
    source.read = [path, content](std::string_view name) -> std::optional<std::vector<uint8_t>> {
        if (!equalsIgnoreCase(name, path)) return std::nullopt;
        return std::vector<uint8_t>(content.begin(), content.end());
    };
    return source;
}

class XObjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetEverything();
        session().saveFolder = saveFolder_.path();
        session().dataFolder = dataFolder_.path();
    }
    void TearDown() override { resetEverything(); }

    static void resetEverything() {
        resetExtensionsLayer();
        setDataFileFallback({});
    }

    // object(#method, arguments...)
    static LingoValue call(const LingoValue& object, std::string_view method,
                           std::initializer_list<LingoValue> arguments = {}) {
        std::vector<LingoValue> all{sym(method)};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return callXObjectMethod(object, all.data(), int(all.size()));
    }

    static XObjectKind kindOf(const LingoValue& object) { return object.xobjectInstance()->kind; }

    std::string savedFile(const std::string& name) const {
        const auto bytes = readWholeFile(joinPath(saveFolder_.path(), name));
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<missing>");
    }

    TempFolder saveFolder_;
    TempFolder dataFolder_;
    LogCapture log_;
};

}  // namespace tovrank::xobjecttest
