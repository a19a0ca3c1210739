// Signals handled on the main loop. Their handlers do no more than write the signal's number
// into one pipe; the loop reads it and runs there what was asked for that signal, where any code
// may run. A wait that blocks the loop (eSystem) watches the pipe too and learns whether a
// signal that quits has come.
#ifndef QUENLORA_LOOP_SIGNAL_PIPE_H
#define QUENLORA_LOOP_SIGNAL_PIPE_H

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "emainloop.h"
#include "timer.h"

class SignalPipe
{
public:
    explicit SignalPipe(eMainloop *loop);
    // Every watched signal gets its default disposition back.
    ~SignalPipe();
    SignalPipe(const SignalPipe &) = delete;
    SignalPipe &operator=(const SignalPipe &) = delete;

    // From now on the signal runs handler on the main loop; one that quits also ends a blocking
    // wait. False when the pipe cannot be made.
    bool watch(int number, std::function<void()> handler, bool quits = false);
    // The signal's default disposition again.
    void unwatch(int number);

    // Readable while signals wait to be handled (-1: no pipe).
    int descriptor() const;
    // For a wait outside the loop that found the descriptor readable: takes what has come and
    // tells whether a signal that quits is among it. All of it still runs from the loop.
    bool quitArrived();

private:
    struct Watch {
        std::function<void()> handler;
        bool quits;
    };
    bool open();
    void take();
    void runPending();

    eMainloop *loop;
    std::map<int, Watch> watches;
    std::vector<int> pending; // taken from the pipe, not run yet
    std::unique_ptr<eSocketNotifier> notifier;
    eTimer later;
};

#endif
