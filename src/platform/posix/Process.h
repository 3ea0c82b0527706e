// Starting helper programs on POSIX systems: with an argument list, never through a shell, so that
// no text handed to them is read as shell syntax.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tovrank::platform {

struct ProgramOutput {
    int exitStatus = -1;         // the program's exit status; -1 when it did not end normally
    std::string standardOutput;  // everything it wrote there
};

// The path of a program found in the folders of PATH, or nothing.
std::optional<std::string> findProgramOnPath(const std::string& name);
// Runs `program` (a path) with `arguments`, its standard input and error on /dev/null, and waits
// for it; nothing when it could not be started.
std::optional<ProgramOutput> runProgram(const std::string& program,
                                        const std::vector<std::string>& arguments);

}  // namespace tovrank::platform
