// eSystem: a command line run as system(3) runs it, whose wait a quit ends.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "esystem.h"
#include "mainloop.h"
#include "test_support.h"

namespace
{
using namespace std::chrono_literals;

// Whether the process is gone (or a zombie waiting for its reaper).
bool ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    const size_t close = text.rfind(')');
    return close != std::string::npos && text.compare(close + 2, 1, "Z") == 0;
}

TEST(System, GivesTheCommandsStatusWithDefaultSignalsInTheChild)
{
    const struct {
        const char *command;
        int exitStatus;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"no-such-program-anywhere 2>/dev/null", 127},
        // The host ignores SIGPIPE: the command ignores and blocks none of the standard
        // signals (the C library keeps two real-time ones of its own).
        {"for mask in SigIgn SigBlk; do"
         "  bits=$(sed -n \"s/^$mask:\t//p\" /proc/$$/status);"
         "  [ $((0x$bits & 0x7fffffff)) -eq 0 ] || exit 1; "
         "done",
         0},
    };
    for (const auto &c : cases) {
        const int status = eSystem(c.command);
        ASSERT_TRUE(WIFEXITED(status)) << c.command;
        EXPECT_EQ(WEXITSTATUS(status), c.exitStatus) << c.command;
    }
    EXPECT_EQ(eSystem(nullptr), -1);
}

TEST(System, AQuitEndsTheWaitAndEveryProcessOfTheCommand)
{
    testing_support::TempDir dir;
    const std::string pidFile = dir.file("sleeper");
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    eApp->setQuitDescriptor(pipeFds[0]);
    std::thread signaller([&] {
        std::this_thread::sleep_for(500ms);
        ASSERT_EQ(write(pipeFds[1], "q", 1), 1);
    });
    const auto began = std::chrono::steady_clock::now();
    // A grandchild that ignores nothing, and a shell that waits for it.
    const int status = eSystem(("sleep 30 & echo $! > " + pidFile + "; wait").c_str());
    const auto took = std::chrono::steady_clock::now() - began;
    signaller.join();
    eApp->setQuitDescriptor(-1);
    EXPECT_EQ(status, -1);
    EXPECT_LT(took, 2500ms);
    const pid_t sleeper = std::stoi(testing_support::readFile(pidFile));
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (!ended(sleeper) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(ended(sleeper)) << "the command's own child outlived the quit";
    char byte;
    EXPECT_EQ(read(pipeFds[0], &byte, 1), 1) << "the quit stays for the loop to see";
    close(pipeFds[0]);
    close(pipeFds[1]);
}
} // namespace
