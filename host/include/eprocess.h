// A command line run for the plug-in while the main loop turns (eSystem waits for it instead).
#ifndef QUENLORA_EPROCESS_H
#define QUENLORA_EPROCESS_H

// The plug-in is built with hidden visibility; what it uses of the host stays visible.
#pragma GCC visibility push(default)

#include <memory>

#include <sys/types.h>

#include "sigc_compat.h"

class eMainloop;
class eSocketNotifier;
class eTimer;

// Runs a command with /bin/sh -c in a process group of its own, with the default signal
// handling, as eSystem does; its end is told by finished, from the main loop. Deleting an
// eProcess whose command still runs ends the command's whole group (SIGTERM, then SIGKILL
// after a grace period).
class eProcess : public SigC::Object
{
public:
    explicit eProcess(eMainloop *loop);
    ~eProcess();
    eProcess(const eProcess &) = delete;
    eProcess &operator=(const eProcess &) = delete;

    // False when the command could not be started (or one runs already).
    bool start(const char *command);
    bool running() const { return pid > 0; }

    // The command has ended, with its status as waitpid(2) gives it.
    SigC::Signal1<void, int> finished;

private:
    void look();

    void ended(int status);

    eMainloop *loop;
    pid_t pid = 0;
    int pidFd = -1;
    // Whichever tells of the end: the process descriptor, or a timer that looks.
    std::unique_ptr<eSocketNotifier> notifier;
    std::unique_ptr<eTimer> poller;
};

#pragma GCC visibility pop

#endif
