// Keys from Linux input devices: FIFOs of input_event records stand in for the devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "event_devices.h"
#include "ewindow.h"
#include "keys.h"
#include "remote_keys.h"
#include "test_driver.h"
#include "test_support.h"

using testing_support::BoxTest;
using testing_support::LogCapture;

namespace
{

std::string record(unsigned short type, unsigned short code, int value)
{
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    return std::string(reinterpret_cast<const char *>(&event), sizeof event);
}
std::string press(unsigned short code)
{
    return record(EV_MSC, MSC_SCAN, 0x40 + code) + record(EV_KEY, code, 1) + record(EV_SYN, 0, 0);
}
std::string release(unsigned short code)
{
    return record(EV_KEY, code, 0) + record(EV_SYN, 0, 0);
}
std::string repeat(unsigned short code)
{
    return record(EV_KEY, code, 2) + record(EV_SYN, 0, 0);
}

// The writing end of a FIFO the radio reads.
class Writer
{
public:
    explicit Writer(const std::string &path) : fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK)) {}
    ~Writer() { end(); }
    void write(const std::string &bytes)
    {
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void end()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

private:
    int fd;
};

// A window that keeps the keys it is given and lets the test act on each; Exit ends its run.
class KeyWindow : public eWindow
{
public:
    KeyWindow() : eWindow(0) {}
    bool handleKey(int key) override
    {
        keys.push_back(key);
        if (onKey)
            onKey(key);
        if (key == gui::KeyExit)
            reject();
        return true;
    }
    std::vector<int> keys;
    std::function<void(int)> onKey;
};

int digit(int n)
{
    return gui::Key0 + n;
}

class EventDevicesTest : public BoxTest
{
protected:
    std::string fifo(const std::string &name)
    {
        const std::string path = box.file(name);
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        return path;
    }
};

TEST(RemoteKeys, KernelCodesAreTheBoxsKeys)
{
    const struct {
        unsigned code;
        int key; // 0: no key
    } cases[] = {
        {KEY_OK, gui::KeyOk},
        {KEY_ENTER, gui::KeyOk},
        {KEY_EXIT, gui::KeyExit},
        {KEY_BACK, gui::KeyExit},
        {KEY_ESC, gui::KeyExit},
        {KEY_RED, gui::KeyRed},
        {KEY_BLUE, gui::KeyBlue},
        {KEY_UP, gui::KeyUp},
        {KEY_0, digit(0)},
        {KEY_1, digit(1)},
        {KEY_NUMERIC_7, digit(7)},
        {KEY_KP3, digit(3)},
        {KEY_9, digit(9)},
        {KEY_NUMERIC_0, digit(0)},
        {KEY_KP9, digit(9)},
        {KEY_VOLUMEUP, gui::KeyVolumeUp},
        {KEY_MUTE, gui::KeyMute},
        {KEY_PAGEDOWN, gui::KeyPageDown},
        {KEY_PLAY, gui::KeyPlay},
        {KEY_STOP, gui::KeyStop},
        {KEY_PLAYPAUSE, gui::KeyPlayPause},
        {KEY_CHANNELUP, gui::KeyChannelUp},
        {KEY_CHANNELDOWN, gui::KeyChannelDown},
        {KEY_POWER, 0},
        {KEY_A, 0},
        {0x2fe, 0},
    };
    for (const auto &c : cases) {
        const auto key = input::keyForEventCode(c.code);
        EXPECT_EQ(key ? static_cast<int>(*key) : 0, c.key) << "code " << c.code;
    }
    EXPECT_TRUE(input::repeatsWhenHeld(gui::KeyDown));
    EXPECT_TRUE(input::repeatsWhenHeld(gui::KeyVolumeDown));
    EXPECT_FALSE(input::repeatsWhenHeld(gui::KeyOk));
    EXPECT_FALSE(input::repeatsWhenHeld(gui::KeyRed));
    EXPECT_FALSE(input::repeatsWhenHeld(gui::KeyPlay));
}

// Presses act once; releases, scan codes, unknown codes and the repeats of keys that act once
// do nothing; a held arrow repeats. A record cut by its writer's end is dropped, and the next
// writer is read from a record's start.
TEST_F(EventDevicesTest, PressesAndHeldArrowsBecomeKeysAndCutRecordsChangeNothing)
{
    const std::string path = fifo("remote");
    LogCapture log;
    input::EventDevices devices(path);
    std::string error;
    ASSERT_TRUE(devices.open(error)) << error;
    auto writer = std::make_unique<Writer>(path);
    writer->write(press(KEY_BLUE).substr(0, sizeof(input_event) + 5));
    writer.reset();
    gui::TestDriver driver;
    ASSERT_TRUE(driver.runUntil([&] { return log.indexOf("a cut event record (5 of ") != -1; }));

    writer = std::make_unique<Writer>(path);
    // (An arrow's repeat without its press, as after the device was opened with it held,
    // is no key either.)
    writer->write(press(KEY_OK) + release(KEY_OK) + repeat(KEY_OK) + repeat(KEY_RIGHT) +
                  press(0x2fe) + record(EV_KEY, KEY_RED, 7) + press(KEY_RED) + release(KEY_RED) +
                  press(KEY_NUMERIC_5) + release(KEY_NUMERIC_5) + press(KEY_UP));
    KeyWindow window;
    int ups = 0;
    window.onKey = [&](int key) {
        if (key != gui::KeyUp)
            return;
        if (++ups < 3)
            writer->write(repeat(KEY_UP)); // still held when the screen has moved
        else
            writer->write(release(KEY_UP) + repeat(KEY_UP) + press(KEY_ESC));
    };
    window.show();
    window.exec();
    window.hide();
    EXPECT_EQ(window.keys, (std::vector<int>{gui::KeyOk, gui::KeyRed, digit(5), gui::KeyUp,
                                             gui::KeyUp, gui::KeyUp, gui::KeyExit}));
}

// Every device in the folder with a remote's keys, those that appear later too; one that goes
// away is logged, and the others go on.
TEST_F(EventDevicesTest, DevicesThatAppearJoinAndOneThatGoesAwayLeavesTheOthers)
{
    const std::string folder = box.file("input");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((folder + "/event0").c_str(), 0600), 0);
    LogCapture log;
    input::EventDevices devices("", folder);
    std::string error;
    ASSERT_TRUE(devices.open(error)) << error;
    Writer first(folder + "/event0");
    KeyWindow window;
    std::unique_ptr<Writer> second;
    window.onKey = [&](int key) {
        if (key == gui::KeyRed) {
            // The first device is unplugged; a second one has appeared meanwhile.
            unlink((folder + "/event0").c_str());
            first.end();
            second = std::make_unique<Writer>(folder + "/event7");
            second->write(press(KEY_GREEN) + press(KEY_EXIT));
        }
    };
    ASSERT_EQ(mkfifo((folder + "/event7").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((folder + "/mouse0").c_str(), 0600), 0); // not an event device
    first.write(press(KEY_RED));
    window.show();
    window.exec();
    window.hide();
    EXPECT_EQ(window.keys, (std::vector<int>{gui::KeyRed, gui::KeyGreen, gui::KeyExit}));
    EXPECT_NE(log.indexOf(folder + "/event0 went away"), -1);
    EXPECT_EQ(log.indexOf("mouse0"), -1);
}

// A device that floods: the keys that wait stay few (not the thousand pressed), and a key
// pressed after it acts.
TEST_F(EventDevicesTest, AFloodOfPressesQueuesBoundedKeys)
{
    const std::string path = fifo("remote");
    LogCapture log;
    input::EventDevices devices(path);
    std::string error;
    ASSERT_TRUE(devices.open(error)) << error;
    Writer writer(path);
    std::string flood;
    for (int i = 0; i < 1000; ++i)
        flood += record(EV_KEY, KEY_DOWN, 1);
    writer.write(flood);
    KeyWindow window;
    // Exit, until one gets through once the flood is over.
    window.onKey = [&](int key) {
        if (key == gui::KeyDown)
            writer.write(press(KEY_EXIT));
    };
    window.show();
    window.exec();
    window.hide();
    const auto downs = std::count(window.keys.begin(), window.keys.end(), gui::KeyDown);
    EXPECT_GE(downs, 1);
    EXPECT_LT(downs, 100);
    EXPECT_NE(log.indexOf("keys wait already"), -1);
}

TEST_F(EventDevicesTest, ADeviceThatCannotBeOpenedSaysWhy)
{
    input::EventDevices devices(box.file("missing"));
    std::string error;
    EXPECT_FALSE(devices.open(error));
    EXPECT_EQ(error, "cannot open the input device " + box.file("missing") +
                         ": No such file or directory");
}

} // namespace
