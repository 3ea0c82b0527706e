// The commands of tovrank-inspect. Each takes its own arguments (after the command word), prints
// its report on standard output and returns the exit status.
#pragma once

#include <string>
#include <vector>

namespace tovrank::inspect {

using Arguments = std::vector<std::string>;

struct InspectCommand {
    const char* name;
    const char* usage;
    int (*run)(const Arguments& arguments);
};

int runChunks(const Arguments& arguments);
int runMembers(const Arguments& arguments);
int runBitmap(const Arguments& arguments);
int runPalette(const Arguments& arguments);
int runSound(const Arguments& arguments);
int runText(const Arguments& arguments);
int runScore(const Arguments& arguments);
int runScripts(const Arguments& arguments);
int runPad(const Arguments& arguments);

// Prints a message to standard error and returns 1.
int fail(const std::string& message);

}  // namespace tovrank::inspect
