// Runs test code in a child process whose files may not grow past a size, so that a write fails
// part-way as on a full disk. POSIX only; elsewhere nothing runs.
#pragma once

#include <functional>
#include <optional>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tovrank {

inline constexpr bool canLimitFileSize =
#ifdef _WIN32
    false;
#else
    true;
#endif

// What `action` returned in a child whose writes past `limitBytes` fail (with EFBIG rather than
// the signal that would end it); nothing when no child could run it to its end.
inline std::optional<bool> runWithFileSizeLimit(unsigned long limitBytes,
                                                const std::function<bool()>& action) {
#ifdef _WIN32
    (void)limitBytes;
    (void)action;
    return std::nullopt;
#else
    const pid_t child = fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(limitBytes), rlim_t(limitBytes)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        _exit(action() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
#endif
}

}  // namespace tovrank
