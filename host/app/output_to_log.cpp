#include "output_to_log.h"

#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "log.h"

namespace app
{

bool OutputToLog::start()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    fflush(stdout);
    fflush(stderr);
    // dup2 clears close-on-exec on the copies: children inherit 1 and 2, not the ends.
    dup2(ends[1], STDOUT_FILENO);
    dup2(ends[1], STDERR_FILENO);
    ::close(ends[1]);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    readEnd = ends[0];
    if (pipe2(stopPipe, O_CLOEXEC) != 0)
        stopPipe[0] = stopPipe[1] = -1;
    copier = std::thread([this] { copy(); });
    return true;
}

void OutputToLog::copy()
{
    char piece[4096];
    for (;;) {
        // A child that outlives the program may hold the pipe open: the stop comes through a
        // pipe of its own, so the end never hangs on it, and the thread sleeps until there is
        // output or the stop (without a stop pipe it looks for the stop ten times a second).
        pollfd ready[2] = {{readEnd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
        const bool stopPipeOpen = stopPipe[0] >= 0;
        if (poll(ready, stopPipeOpen ? 2 : 1, stopPipeOpen ? -1 : fallbackStopCheckMs) <= 0) {
            if (stopping)
                return;
            continue;
        }
        if (ready[1].revents) {
            // What is already in the pipe still goes to the log.
            pollfd left{readEnd, POLLIN, 0};
            ssize_t n;
            while (poll(&left, 1, 0) > 0 && (n = ::read(readEnd, piece, sizeof piece)) > 0)
                logging::writeRaw(piece, static_cast<size_t>(n));
            return;
        }
        const ssize_t n = ::read(readEnd, piece, sizeof piece);
        if (n <= 0)
            return; // every writer has gone
        logging::writeRaw(piece, static_cast<size_t>(n));
    }
}

OutputToLog::~OutputToLog()
{
    if (readEnd < 0)
        return;
    fflush(stdout);
    fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        ::close(null);
    }
    stopping = true;
    if (stopPipe[1] >= 0) {
        const char stop = 1;
        if (::write(stopPipe[1], &stop, 1) < 0) {
            // The thread still sees `stopping` at its next look.
        }
    }
    copier.join();
    ::close(readEnd);
    for (int fd : stopPipe)
        if (fd >= 0)
            ::close(fd);
}

} // namespace app
