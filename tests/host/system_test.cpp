// eSystem: a command line run as system(3) runs it, whose wait a quit ends; eProcess: one run
// while the loop turns, ended with its whole group when it is deleted.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// Waits until the process has ended (a zombie waiting for its reaper counts), at most limit;
// whether it has. Its process descriptor turns readable when it ends, child of ours or not.
bool endsWithin(pid_t pid, std::chrono::milliseconds limit)
{
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return errno == ESRCH; // gone and reaped already
    pollfd ready{fd, POLLIN, 0};
    const bool ended = poll(&ready, 1, static_cast<int>(limit.count())) == 1;
    close(fd);
    return ended;
}

// A FIFO the test holds open at both ends, so that neither side's open waits: a command
// writes to it what the test waits for, or reads from it what the test writes when ready.
class Fifo
{
public:
    explicit Fifo(const std::string &path) : path(path)
    {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        fd = open(path.c_str(), O_RDWR | O_NONBLOCK);
    }
    ~Fifo() { close(fd); }
    // What a command wrote, once it has written (at most limit); empty if it did not.
    std::string readWithin(std::chrono::milliseconds limit)
    {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(limit.count())) != 1)
            return "";
        char text[64];
        const ssize_t got = read(fd, text, sizeof text);
        return got > 0 ? std::string(text, got) : "";
    }
    void write(const std::string &text)
    {
        EXPECT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
    }

    const std::string path;

private:
    int fd;
};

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
    EXPECT_TRUE(endsWithin(sleeper, 2s)) << "the command's own child outlived the quit";
    EXPECT_TRUE(eApp->runUntil([&] { return quits == 1 && others == 1; }, 2s))
        << "the loop did not handle the signals after the wait";
    signals.unwatch(SIGUSR1);
    signals.unwatch(SIGUSR2);
}
TEST(Process, TellsTheStatusFromTheLoopWhichTurnsMeanwhile)
{
    testing_support::TempDir dir;
    Fifo go(dir.file("go"));
    const struct {
        std::string command;
        int exitStatus;
        bool waitsForGo; // runs until the test lets it end
    } cases[] = {
        {"exit 0", 0, false},
        {"read line < " + go.path + "; exit 3", 3, true},
        {"no-such-program-anywhere 2>/dev/null", 127, false},
    };
    for (const auto &c : cases) {
        eProcess process(eApp);
        int status = -2, ticks = 0;
        process.finished.connect([&](int s) { status = s; });
        eTimer ticker(eApp);
        ticker.timeout.connect([&] { ++ticks; });
        ticker.start(10, false);
        ASSERT_TRUE(process.start(c.command.c_str())) << c.command;
        EXPECT_TRUE(process.running());
        if (c.waitsForGo) {
            EXPECT_TRUE(eApp->runUntil([&] { return ticks >= 5; }, 5s))
                << "the loop stood still while the command ran";
            EXPECT_EQ(status, -2) << "ended before it was let";
            go.write("go\n");
        }
        ASSERT_TRUE(eApp->runUntil([&] { return status != -2; }, 5s)) << c.command;
        EXPECT_FALSE(process.running());
        ASSERT_TRUE(WIFEXITED(status)) << c.command;
        EXPECT_EQ(WEXITSTATUS(status), c.exitStatus) << c.command;
    }
}

TEST(Process, DeletingItEndsEveryProcessOfTheCommandAtOnce)
{
    testing_support::TempDir dir;
    Fifo told(dir.file("sleeper"));
    Fifo never(dir.file("never"));
    auto process = std::make_unique<eProcess>(eApp);
    bool finished = false;
    process->finished.connect([&](int) { finished = true; });
    // A grandchild that ignores nothing and waits for a word that never comes, and a shell
    // that waits for it.
    ASSERT_TRUE(process->start(
        ("read word < " + never.path + " & echo $! > " + told.path + "; wait").c_str()));
    const std::string pid = told.readWithin(5s);
    ASSERT_FALSE(pid.empty()) << "the command did not start its child";
    const pid_t sleeper = std::stoi(pid);
    const auto began = std::chrono::steady_clock::now();
    process.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - began, 1500ms);
    EXPECT_TRUE(endsWithin(sleeper, 2s)) << "the command's own child outlived its end";
    EXPECT_FALSE(finished) << "a deleted process tells nothing";
}
} // namespace
