/*
 * Implements LoopWakeup with a non-blocking pipe. poke writes one byte to the write end, and a
 * notifier on the read end drains every pending byte before calling woken on the main loop. Before
 * open succeeds, poke writes to descriptor -1 and nothing wakes.
 */
#include "loop_wakeup.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

namespace audio
{

LoopWakeup::LoopWakeup(std::function<void()> woken) : woken(std::move(woken)) {}

LoopWakeup::~LoopWakeup()
{
    // The notifier goes first, so it no longer watches fds[0] when that is closed.
    notifier.reset();
    for (int fd : fds)
        if (fd >= 0)
            ::close(fd);
}

bool LoopWakeup::open(std::string &error)
{
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) < 0) {
        error = std::string("no pipe to wake the main loop: ") + strerror(errno);
        return false;
    }
    notifier = std::make_unique<eSocketNotifier>(eApp, fds[0], eSocketNotifier::Read);
    notifier->activated.connect(sigc::mem_fun(*this, &LoopWakeup::readable));
    return true;
}

void LoopWakeup::poke()
{
    const char byte = 1;
    if (::write(fds[1], &byte, 1) < 0) {
        // Full: a wake-up is pending already.
    }
}

void LoopWakeup::readable(int)
{
    char drain[64];
    // The read loop runs until the pipe is empty (EAGAIN), so any number of pokes leads to one
    // call.
    while (::read(fds[0], drain, sizeof drain) > 0) {
    }
    woken();
}

} // namespace audio
