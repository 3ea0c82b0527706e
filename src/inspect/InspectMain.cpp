// tovrank-inspect: lists what a movie or cast file holds, using the engine's own readers; also
// decodes a game controller's input report.
#include <cstdio>

#include "inspect/InspectCommands.h"
#include "platform/Platform.h"

namespace tovrank::inspect {

// Returning the status lets a command report and leave in one statement. Failures inside a command
// thus give 1, while a missing or unknown command gives 2.
int fail(const std::string& message) {
    std::fprintf(stderr, "tovrank-inspect: %s\n", message.c_str());
    return 1;
}

namespace {

// Both the dispatch in main and the usage text read this table, so a new command needs only an
// entry here and its function.
constexpr InspectCommand commands[] = {
    {"chunks", "chunks FILE", &runChunks},
    {"members", "members FILE", &runMembers},
    {"bitmap", "bitmap FILE MEMBER OUT.png [--palette ID]", &runBitmap},
    {"palette", "palette FILE MEMBER", &runPalette},
    {"sound", "sound FILE MEMBER OUT.wav", &runSound},
    {"text", "text FILE MEMBER [OUT.png]", &runText},
    {"score", "score FILE [MEMBER]", &runScore},
    {"scripts", "scripts FILE [MEMBER] [--json] | scripts SCRIPT.Lscr NAMES.Lnam [--newer] [--json]",
     &runScripts},
    {"pad", "pad HEX --kind ds4|dualsense [--link usb|bluetooth]", &runPad},
};

int usage() {
    std::fputs("usage: tovrank-inspect COMMAND ARGUMENTS\ncommands:\n", stderr);
    for (const InspectCommand& command : commands)
        std::fprintf(stderr, "  %s\n", command.usage);
    return 2;
}

}  // namespace

}  // namespace tovrank::inspect

int main(int argc, char** argv) {
    using namespace tovrank::inspect;
    // The first argument is taken as the command word, so the list must not include the program's
    // name.
    const Arguments arguments = tovrank::platform::commandLineArguments(argc, argv);
    if (arguments.empty()) return usage();
    for (const InspectCommand& command : commands) {
        // The match is exact, including case. The command word is removed, so each command finds
        // its first operand at index 0.
        if (arguments[0] == command.name)
            return command.run(Arguments(arguments.begin() + 1, arguments.end()));
    }
    return usage();
}
