// Program entry: hands the command line to the shell.
#include "platform/Platform.h"
#include "shell/Startup.h"

int main(int argc, char** argv) {
    return tovrank::runTovrank(tovrank::platform::commandLineArguments(argc, argv));
}
