// A last word before a crash: a function run from the signal handler when the program dies of
// a crash or a hang-up (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGHUP, SIGQUIT), after which
// it dies of the signal as it would have. The handler runs on a stack of its own, so a crash
// that used up the stack runs it too. The framebuffer puts the console back into text mode so.
//
// What no handler sees: SIGKILL (the console stays in graphics mode; `kbd_mode -a` or
// `chvt` to another console and back gives it back) and crashes in threads other than the one
// that set the guard (their stack overflows run on no stack of theirs).
#ifndef QUENLORA_RENDER_CRASH_GUARD_H
#define QUENLORA_RENDER_CRASH_GUARD_H

namespace render
{

// restore must be async-signal-safe. One guard at a time; a second replaces the first.
void guardCrashes(void (*restore)());
// The signals' earlier handlers and stack back.
void unguardCrashes();

} // namespace render

#endif
