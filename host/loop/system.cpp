/*
 * Runs a shell command and blocks until it ends, returning its wait status. A quitting signal on
 * the loop's pipe ends the wait early, ends the command's group and yields -1.
 */
#include "esystem.h"

#include <unistd.h>

#include "child_process.h"
#include "edebug.h"
#include "mainloop.h"

int eSystem(const char *command)
{
    if (!command)
        return -1;
    const pid_t pid = child::spawnShell(command);
    if (pid < 0) {
        eDebug("the command could not be started (%m)");
        return -1;
    }

    const int pidFd = child::processDescriptor(pid);
    int status = 0;
    const bool ended = child::waitFor(pid, pidFd, &eApp->signals(), -1, &status);
    if (!ended) {
        eDebug("quitting: the command is ended");
        child::endGroup(pid, pidFd);
        status = -1;
    }
    if (pidFd >= 0)
        close(pidFd);
    return status;
}
