#include "child_process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "signal_pipe.h"

extern char **environ;

namespace child
{
namespace
{
// How long a command asked to end may take before it is killed.
constexpr int graceMs = 1000;
} // namespace

int processDescriptor(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

bool waitFor(pid_t pid, int pidFd, SignalPipe *signals, int limitMs, int *status)
{
    int waited = 0;
    for (;;) {
        const pid_t ended = waitpid(pid, status, WNOHANG);
        if (ended == pid)
            return true;
        if (ended < 0 && errno != EINTR) {
            *status = -1;
            return true; // not our child any more: nothing to wait for
        }
        if (limitMs >= 0 && waited >= limitMs)
            return false;
        pollfd fds[2] = {{pidFd, POLLIN, 0}, {signals ? signals->descriptor() : -1, POLLIN, 0}};
        int step = pidFd >= 0 ? -1 : pollStepMs;
        if (limitMs >= 0)
            step = step < 0 ? limitMs - waited : std::min(step, limitMs - waited);
        const int ready = poll(fds, 2, step);
        waited += step > 0 ? step : 0;
        if (ready > 0 && (fds[1].revents & POLLIN) && signals->quitArrived())
            return false;
    }
}

void endGroup(pid_t pid, int pidFd)
{
    kill(-pid, SIGTERM);
    int status = 0;
    if (!waitFor(pid, pidFd, nullptr, graceMs, &status)) {
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    // What the command started and left behind in its group goes too.
    kill(-pid, SIGKILL);
}

pid_t spawnShell(const char *command)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The host catches SIGINT and SIGTERM and ignores SIGPIPE: the command gets the defaults.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int number : {SIGINT, SIGTERM, SIGPIPE, SIGQUIT, SIGCHLD})
        sigaddset(&defaults, number);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                              POSIX_SPAWN_SETPGROUP);
    char shell[] = "sh";
    char option[] = "-c";
    char *arguments[] = {shell, option, const_cast<char *>(command), nullptr};
    pid_t pid = 0;
    const int error = posix_spawn(&pid, "/bin/sh", nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    if (error) {
        errno = error;
        return -1;
    }
    return pid;
}

} // namespace child
