/*
 * Gives in-process tests a scratch folder, file helpers, a capture of the log and a way to start
 * this program again. BoxTest points the box's paths and its config file into its own TempDir. It
 * also starts a watchdog timer that fails the test and asks for a quit when a modal run lasts too
 * long.
 */
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "box_path_setup.h"
#include "desktop.h"
#include "log.h"
#include "store.h"
#include "timer.h"

namespace testing_support
{

namespace
{
void makeDirs(const std::string &path)
{
    // Creates every prefix that ends before a slash, skipping a slash at index 0: "/t/a/b" gives
    // "/t", "/t/a", then "/t/a/b". Results of mkdir, such as existing folders, are not checked.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}
} // namespace

TempDir::TempDir()
{
    const char *base = getenv("TMPDIR");
    // An empty TMPDIR is treated like an unset one.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quenlora-test-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, nul-terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed");
    dir = buffer.data();
}

TempDir::~TempDir()
{
    const std::string command = "rm -rf '" + dir + "'";
    if (system(command.c_str()) != 0)
        fprintf(stderr, "could not remove %s\n", dir.c_str());
}

std::string TempDir::write(const std::string &name, const std::string &bytes) const
{
    const std::string path = file(name);
    // Creates the name's folders first, so write("var/etc/x") creates var and var/etc below the
    // folder.
    makeDirs(path.substr(0, path.rfind('/')));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool fileExists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

LogCapture::LogCapture()
{
    // The listener keeps this; the destructor removes it before the vector is destroyed.
    logging::setListener([this](const std::string &line) { collected.push_back(line); });
}

// A failed test's log is what tells a fault on a busy or emulated machine from a slow one:
// it is printed with the failure.
LogCapture::~LogCapture()
{
    logging::setListener(nullptr);
    // Only a failed test prints its log.
    if (!::testing::Test::HasFailure())
        return;
    std::fprintf(stderr, "The radio's log (%zu lines):\n", collected.size());
    for (const auto &line : collected)
        std::fprintf(stderr, "  %s\n", line.c_str());
}

bool LogCapture::contains(const std::string &line) const
{
    for (const auto &l : collected)
        if (l == line)
            return true;
    return false;
}

int LogCapture::indexOf(const std::string &text, int from) const
{
    // Matches text anywhere in a line, whereas contains needs the whole line to be equal.
    for (size_t i = from; i < collected.size(); ++i)
        if (collected[i].find(text) != std::string::npos)
            return static_cast<int>(i);
    return -1;
}

std::string thisProgramCommand()
{
    char program[4096];
    // readlink does not add a nul, so only length bytes are used; if it fails the path is empty.
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    const std::string path = length > 0 ? std::string(program, (size_t)length) : std::string();
#ifdef QUENLORA_TEST_EMULATOR
    return QUENLORA_TEST_EMULATOR " '" + path + "'";
#else
    return "'" + path + "'";
#endif
}

BoxTest::BoxTest()
{
    // Clears a quit requested earlier, so it cannot end this test's first modal run.
    gui::Desktop::instance().resetQuit();
    makeDirs(box.file("var/etc"));
    makeDirs(box.file("tmp"));
    boxpaths::setRoot(box.path());
    config::useFile(box.file("var/etc/quenlora.conf"));
    // When 20000 ms pass, the timer records a failure and asks the desktop to quit, which ends the
    // modal run that is waiting.
    watchdog = std::make_unique<eTimer>(eApp);
    watchdog->timeout.connect([] {
        ADD_FAILURE() << "the test was still in a modal run after 20 seconds";
        gui::Desktop::instance().requestQuit();
    });
    watchdog->start(20000);
}

BoxTest::~BoxTest()
{
    // A quit requested by the watchdog must not carry over into the next test.
    gui::Desktop::instance().resetQuit();
    boxpaths::setRoot("");
}

void BoxTest::allowModalRunsFor(int milliseconds)
{
    // Starts the watchdog again, with the new limit in milliseconds.
    watchdog->start(milliseconds);
}

void BoxTest::writeStations(const std::string &xml)
{
    box.write("var/etc/stations.xml", xml);
}

} // namespace testing_support
