/*
 * Signal handlers write each signal's number as one byte into a file-scope pipe, which the first
 * watch creates. The loop's notifier on the read end moves the bytes into pending and runs each
 * watched handler in arrival order. quitArrived lets a wait outside the loop drain the pipe early,
 * and a zero-delay timer then runs what it took from the loop.
 */
#include "signal_pipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "edebug.h"

namespace
{
// The pipe, for the handlers: all they may touch is a descriptor.
int pipeFds[2] = {-1, -1};

void onSignal(int number)
{
    // A handler may interrupt code between a failed call and its read of errno, so errno is put
    // back.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // The write end is non-blocking, so with the pipe full the byte is dropped rather than the
    // handler blocking.
    ssize_t ignored = ::write(pipeFds[1], &byte, 1);
    (void)ignored;
    errno = saved;
}
} // namespace

SignalPipe::SignalPipe(eMainloop *loop) : loop(loop), later(loop)
{
    later.timeout.connect([this] { runPending(); });
}

SignalPipe::~SignalPipe()
{
    for (const auto &watch : watches)
        signal(watch.first, SIG_DFL);
    notifier.reset();
    if (pipeFds[0] >= 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        pipeFds[0] = pipeFds[1] = -1;
    }
}

bool SignalPipe::open()
{
    if (pipeFds[0] >= 0)
        return true;
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    notifier = std::make_unique<eSocketNotifier>(loop, pipeFds[0], eSocketNotifier::Read);
    notifier->activated.connect([this](int) {
        take();
        runPending();
    });
    return true;
}

bool SignalPipe::watch(int number, std::function<void()> handler, bool quits)
{
    if (!open())
        return false;
    watches[number] = {std::move(handler), quits};
    struct sigaction action {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
    return true;
}

void SignalPipe::unwatch(int number)
{
    if (watches.erase(number))
        signal(number, SIG_DFL);
}

int SignalPipe::descriptor() const
{
    return pipeFds[0];
}

void SignalPipe::take()
{
    unsigned char byte = 0;
    while (pipeFds[0] >= 0 && ::read(pipeFds[0], &byte, 1) == 1)
        pending.push_back(byte);
}

bool SignalPipe::quitArrived()
{
    take();
    bool quits = false;
    for (int number : pending) {
        const auto watch = watches.find(number);
        quits = quits || (watch != watches.end() && watch->second.quits);
    }
    // The pipe is empty now, so its notifier will not fire for these, and the timer runs them from
    // the loop instead.
    if (!pending.empty())
        later.start(0);
    return quits;
}

void SignalPipe::runPending()
{
    // A handler may run a modal loop that takes more signals: each runs once, in order.
    while (!pending.empty()) {
        const int number = pending.front();
        // Removed before the handler runs, so a nested loop's runPending does not run it twice.
        pending.erase(pending.begin());
        const auto watch = watches.find(number);
        if (watch == watches.end())
            continue;
        const std::function<void()> handler = watch->second.handler; // it may unwatch
        if (handler)
            handler();
    }
}
