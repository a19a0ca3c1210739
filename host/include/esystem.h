// Running a command line for the plug-in, as system(3) does, but without losing a quit.
#ifndef QUENLORA_ESYSTEM_H
#define QUENLORA_ESYSTEM_H

// The plug-in is built with hidden visibility; what it uses of the host stays visible.
#pragma GCC visibility push(default)

// Runs command with /bin/sh -c and waits for it, blocking the main loop as system(3) does; the
// status as waitpid(2) gives it, or -1 when the command could not be started. The command runs
// in a process group of its own, with the default signal handling, so that what it starts can
// be ended as one. When the program is asked to quit meanwhile (SIGINT, SIGTERM), the group is
// ended at once (SIGTERM, then SIGKILL after a grace period), the wait ends and -1 is returned;
// the quit itself takes effect when the loop turns again.
int eSystem(const char *command);

#pragma GCC visibility pop

#endif
