// Commands run for the plug-in: started in a process group of their own, waited for, ended.
// Shared by eSystem, which blocks, and eProcess, which runs on the main loop.
#ifndef QUENLORA_LOOP_CHILD_PROCESS_H
#define QUENLORA_LOOP_CHILD_PROCESS_H

#include <sys/types.h>

class SignalPipe;

namespace child
{

// Without a process descriptor (a kernel older than 5.3), how often a wait looks.
constexpr int pollStepMs = 50;

// Starts /bin/sh -c command in a process group of its own, with the default signal handling
// and no signal blocked; its process id, or -1 with errno set.
pid_t spawnShell(const char *command);

// A descriptor that turns readable when the child ends; -1 when the kernel has none.
int processDescriptor(pid_t pid);

// Waits until the child has ended (true, *status set), a signal that quits comes through
// signals (when given) or limitMs pass (-1: no limit).
bool waitFor(pid_t pid, int pidFd, SignalPipe *signals, int limitMs, int *status);

// Ends the child's whole group: SIGTERM, then SIGKILL after a grace period; reaps the child.
void endGroup(pid_t pid, int pidFd);

} // namespace child

#endif
