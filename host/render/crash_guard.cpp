#include "crash_guard.h"

#include <csignal>
#include <cstddef>
#include <iterator>

namespace render
{

namespace
{
// A quit (SIGINT, SIGTERM) takes the normal way out, and is not among them.
const int abruptSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGHUP, SIGQUIT};
struct sigaction previousActions[std::size(abruptSignals)];

// The handler's own stack: a crash from stack exhaustion leaves none to run it on.
constexpr size_t handlerStackBytes = 64 * 1024;
alignas(16) char handlerStack[handlerStackBytes];
stack_t previousStack;

void (*volatile restoreAction)() = nullptr;

void restoreAndDie(int number)
{
    if (void (*restore)() = restoreAction)
        restore();
    for (size_t i = 0; i < std::size(abruptSignals); ++i)
        if (abruptSignals[i] == number)
            sigaction(number, &previousActions[i], nullptr);
    raise(number);
}
} // namespace

void guardCrashes(void (*restore)())
{
    if (restoreAction)
        unguardCrashes();
    stack_t own{};
    own.ss_sp = handlerStack;
    own.ss_size = sizeof handlerStack;
    sigaltstack(&own, &previousStack);
    restoreAction = restore;
    struct sigaction action {
    };
    action.sa_handler = restoreAndDie;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (size_t i = 0; i < std::size(abruptSignals); ++i)
        sigaction(abruptSignals[i], &action, &previousActions[i]);
}

void unguardCrashes()
{
    if (!restoreAction)
        return;
    for (size_t i = 0; i < std::size(abruptSignals); ++i)
        sigaction(abruptSignals[i], &previousActions[i], nullptr);
    restoreAction = nullptr;
    sigaltstack(&previousStack, nullptr);
}

} // namespace render
