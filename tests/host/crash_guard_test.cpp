// The framebuffer's last word before a crash: run from the signal handler on a stack of its
// own, whatever the crash, then the program dies of its signal.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "crash_guard.h"

namespace
{

int toldFd = -1;

void tell()
{
    const char word[] = "restored";
    if (write(toldFd, word, sizeof word - 1) < 0) {
        // The parent reads nothing, and the test says so.
    }
}

// Recurses until the stack is used up; the locals keep each call's frame.
int exhaustStack(int depth)
{
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth == 1 << 30) // never: far beyond any stack
        return frame[0];
    return exhaustStack(depth + 1) + frame[0];
}

TEST(CrashGuardTest, TheRestoreRunsOnEveryCrashStackExhaustionIncluded)
{
    struct Case {
        const char *what;
        void (*crash)();
    } cases[] = {
        {"stack exhaustion", [] { exhaustStack(0); }},
        {"a null pointer", [] { *static_cast<volatile int *>(nullptr) = 1; }},
        {"an abort", [] { abort(); }},
        {"a hang-up", [] { raise(SIGHUP); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ends[0]);
            toldFd = ends[1];
            render::guardCrashes(tell);
            c.crash();
            _exit(0);
        }
        close(ends[1]);
        char said[32] = {};
        const ssize_t got = read(ends[0], said, sizeof said - 1);
        close(ends[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(std::string(said, got > 0 ? got : 0), "restored");
        // It dies of its crash (the sanitizers' own handler, which runs after, exits instead).
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

} // namespace
