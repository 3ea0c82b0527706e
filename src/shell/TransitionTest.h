// --transtest: writes one sample picture of every transition code into a folder, so that the
// transitions can be looked at and compared without any game data.
#pragma once

#include <string>

namespace tovrank {

// Writes "<folder>/t01.bmp" ... "<folder>/t52.bmp": transitions 1 ... 52 from a grid picture to a
// striped one at progress 0.35 with chunk size 8 over the whole stage. Files that cannot be created
// are skipped. Returns the exit status, 0.
int runTransitionTest(const std::string& folder);

}  // namespace tovrank
