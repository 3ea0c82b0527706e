// Where the tests find their fixtures.
#pragma once

#include <string>

namespace tovrank {

// A committed fixture under tests/fixtures/.
inline std::string fixturePath(const std::string& name) {
    return std::string(TOVRANK_FIXTURES_DIR) + "/" + name;
}
// A fixture generated at build time into the build tree.
inline std::string generatedFixturePath(const std::string& name) {
    return std::string(TOVRANK_GENERATED_FIXTURES_DIR) + "/" + name;
}

}  // namespace tovrank
