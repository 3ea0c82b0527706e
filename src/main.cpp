// Program entry: hands the command line to the shell.
#include <string>
#include <vector>

#include "shell/Startup.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return tovrank::runTovrank(arguments);
}
