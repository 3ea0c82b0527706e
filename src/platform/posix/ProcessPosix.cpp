/*
 * Finds helper programs in the folders of PATH and runs them with their output captured through a
 * pipe. A run spawns the child, reads the pipe until it ends and only then collects the exit
 * status, so a child that writes more than the pipe holds cannot block against a waiting parent.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/Process.h"

extern char** environ;

namespace tovrank::platform {

std::optional<std::string> findProgramOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path || name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    const std::string folders = path;
    size_t start = 0;
    // Start may equal the size, so an empty last entry counts too, and an empty entry means the
    // current folder: "/bin:" tries "/bin" and then ".".
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<ProgramOutput> runProgram(const std::string& program,
                                        const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    // Both ends close on exec; the child keeps just the copy that dup2 makes as its standard
    // output.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    // These pointers borrow the strings of the caller, which outlive the spawn call; the list must
    // end in a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent's write end must be closed before the read loop, or the pipe would never report
    // its end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        return std::nullopt;
    }
    ProgramOutput output;
    char block[4096];
    for (;;) {
        const ssize_t got = ::read(pipeEnds[0], block, sizeof block);
        if (got > 0)
            output.standardOutput.append(block, size_t(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return output;
    }
    // A child ended by a signal keeps the status -1.
    if (WIFEXITED(status)) output.exitStatus = WEXITSTATUS(status);
    return output;
}

}  // namespace tovrank::platform
