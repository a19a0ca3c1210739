/*
 * Runs a shell command as a child without blocking the loop, and emits finished with its wait
 * status once the child ends. start watches a process descriptor for readability, or a timer where
 * no descriptor can be had. Either way, look reaps the child with waitpid and WNOHANG, and ended
 * drops the watcher before it emits.
 */
#include "eprocess.h"

#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"
#include "edebug.h"
#include "emainloop.h"
#include "timer.h"

eProcess::eProcess(eMainloop *loop) : loop(loop) {}

eProcess::~eProcess()
{
    notifier.reset();
    poller.reset();
    if (pid > 0) {
        eDebug("the command %d is ended", static_cast<int>(pid));
        child::endGroup(pid, pidFd);
    }
    if (pidFd >= 0)
        close(pidFd);
}

bool eProcess::start(const char *command)
{
    if (pid > 0 || !command)
        return false;
    pid = child::spawnShell(command);
    if (pid < 0) {
        eDebug("the command could not be started (%m)");
        // Back to 0, so the destructor ends no group and a later start is allowed.
        pid = 0;
        return false;
    }
    pidFd = child::processDescriptor(pid);
    if (pidFd >= 0) {
        notifier = std::make_unique<eSocketNotifier>(loop, pidFd, eSocketNotifier::Read);
        notifier->activated.connect([this](int) { look(); });
    } else {
        poller = std::make_unique<eTimer>(loop);
        poller->timeout.connect([this] { look(); });
        poller->start(child::pollStepMs, false);
    }
    return true;
}

void eProcess::look()
{
    int status = 0;
    const pid_t result = waitpid(pid, &status, WNOHANG);
    if (result == 0)
        return;
    // waitpid returns -1 when it fails, and the end is then reported with status -1.
    ended(result == pid ? status : -1);
}

void eProcess::ended(int status)
{
    notifier.reset();
    poller.reset();
    pid = 0;
    if (pidFd >= 0)
        close(pidFd);
    pidFd = -1;
    // Last: a slot may delete this object.
    finished.emit(status);
}
