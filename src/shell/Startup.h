// The program's start-up sequence and its end.
#pragma once

#include <string>
#include <vector>

namespace tovrank {

// Runs the whole program for the given arguments (program name excluded); returns the exit status.
int runTovrank(const std::vector<std::string>& arguments);

}  // namespace tovrank
