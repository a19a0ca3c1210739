// eSystem: a command line run as system(3) runs it, whose wait a quit ends; eProcess: one run
// while the loop turns, ended with its whole group when it is deleted.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "eprocess.h"
#include "esystem.h"
#include "mainloop.h"
#include "signal_pipe.h"
#include "test_support.h"
#include "timer.h"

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

// A signal that quits ends the wait and every process of the command; another signal does not,
// and both are still handled by the loop afterwards.
TEST(System, AQuitEndsTheWaitAndEveryProcessOfTheCommand)
{
    testing_support::TempDir dir;
    const std::string pidFile = dir.file("sleeper");
    int quits = 0, others = 0;
    SignalPipe &signals = eApp->signals();
    ASSERT_TRUE(signals.watch(
        SIGUSR1, [&] { ++quits; }, true));
    ASSERT_TRUE(signals.watch(SIGUSR2, [&] { ++others; }));
    std::thread signaller([] {
        std::this_thread::sleep_for(300ms);
        kill(getpid(), SIGUSR2);
        std::this_thread::sleep_for(500ms);
        kill(getpid(), SIGUSR1);
    });
    const auto began = std::chrono::steady_clock::now();
    // A grandchild that ignores nothing, and a shell that waits for it.
    const int status = eSystem(("sleep 30 & echo $! > " + pidFile + "; wait").c_str());
    const auto took = std::chrono::steady_clock::now() - began;
    signaller.join();
    EXPECT_EQ(status, -1);
    EXPECT_GT(took, 700ms) << "a signal that does not quit ended the wait";
    EXPECT_LT(took, 2500ms);
    const pid_t sleeper = std::stoi(testing_support::readFile(pidFile));
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (!ended(sleeper) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(ended(sleeper)) << "the command's own child outlived the quit";
    EXPECT_TRUE(eApp->runUntil([&] { return quits == 1 && others == 1; }, 2s))
        << "the loop did not handle the signals after the wait";
    signals.unwatch(SIGUSR1);
    signals.unwatch(SIGUSR2);
}
TEST(Process, TellsTheStatusFromTheLoopWhichTurnsMeanwhile)
{
    const struct {
        const char *command;
        int exitStatus;
    } cases[] = {
        {"exit 0", 0},
        {"sleep 0.3; exit 3", 3},
        {"no-such-program-anywhere 2>/dev/null", 127},
    };
    for (const auto &c : cases) {
        eProcess process(eApp);
        int status = -2, ticks = 0;
        process.finished.connect([&](int s) { status = s; });
        eTimer ticker(eApp);
        ticker.timeout.connect([&] { ++ticks; });
        ticker.start(10, false);
        ASSERT_TRUE(process.start(c.command)) << c.command;
        EXPECT_TRUE(process.running());
        ASSERT_TRUE(eApp->runUntil([&] { return status != -2; }, 5s)) << c.command;
        EXPECT_FALSE(process.running());
        ASSERT_TRUE(WIFEXITED(status)) << c.command;
        EXPECT_EQ(WEXITSTATUS(status), c.exitStatus) << c.command;
        if (c.exitStatus == 3) {
            EXPECT_GE(ticks, 5) << "the loop stood still while the command ran";
        }
    }
}

TEST(Process, DeletingItEndsEveryProcessOfTheCommandAtOnce)
{
    testing_support::TempDir dir;
    const std::string pidFile = dir.file("sleeper");
    auto process = std::make_unique<eProcess>(eApp);
    bool finished = false;
    process->finished.connect([&](int) { finished = true; });
    ASSERT_TRUE(process->start(("sleep 30 & echo $! > " + pidFile + "; wait").c_str()));
    ASSERT_TRUE(eApp->runUntil([&] { return !testing_support::readFile(pidFile).empty(); }, 5s));
    const pid_t sleeper = std::stoi(testing_support::readFile(pidFile));
    const auto began = std::chrono::steady_clock::now();
    process.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - began, 1500ms);
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (!ended(sleeper) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(ended(sleeper)) << "the command's own child outlived its end";
    EXPECT_FALSE(finished) << "a deleted process tells nothing";
}
} // namespace
