// tovrank-inspect: lists what a movie or cast file holds, using the engine's own readers.
#include <cstdio>
#include <cstring>

#include "inspect/InspectCommands.h"

namespace tovrank::inspect {

int fail(const std::string& message) {
    std::fprintf(stderr, "tovrank-inspect: %s\n", message.c_str());
    return 1;
}

namespace {

constexpr InspectCommand commands[] = {
    {"chunks", "chunks FILE", &runChunks},
};

int usage() {
    std::fputs("usage: tovrank-inspect COMMAND ARGUMENTS\ncommands:\n", stderr);
    for (const InspectCommand& command : commands) std::fprintf(stderr, "  %s\n", command.usage);
    return 2;
}

}  // namespace

}  // namespace tovrank::inspect

int main(int argc, char** argv) {
    using namespace tovrank::inspect;
    if (argc < 2) return usage();
    for (const InspectCommand& command : commands) {
        if (std::strcmp(argv[1], command.name) == 0) return command.run(Arguments(argv + 2, argv + argc));
    }
    return usage();
}
