#include "event_devices.h"

#include <bitset>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "edebug.h"
#include "emainloop.h"
#include "key_feeder.h"
#include "keys.h"
#include "mainloop.h"
#include "remote_keys.h"

namespace input
{

const char EventDevices::defaultFolder[] = "/dev/input";

namespace
{
// Records read at once; a flooding device is read again at the loop's next turn.
const size_t recordsPerRead = 64;
const int readsPerTurn = 4;
// Presses beyond this many waiting keys are dropped: a device that floods must not queue
// keys without bound while the screen catches up.
const size_t mostWaitingKeys = 16;

const size_t bitsPerLong = 8 * sizeof(unsigned long);

bool isEventDeviceName(const char *name)
{
    return strncmp(name, "event", 5) == 0;
}

// Whether the device has any key the radio maps; false also for what is no input device.
bool hasRemoteKeys(int fd)
{
    unsigned long bits[KEY_MAX / bitsPerLong + 1] = {};
    if (ioctl(fd, EVIOCGBIT(EV_KEY, sizeof bits), bits) < 0)
        return false;
    for (unsigned code = 0; code <= KEY_MAX; ++code)
        if ((bits[code / bitsPerLong] >> (code % bitsPerLong)) & 1UL && keyForEventCode(code))
            return true;
    return false;
}

std::string deviceName(int fd)
{
    char name[256] = {};
    if (ioctl(fd, EVIOCGNAME(sizeof name - 1), name) < 0)
        return "no name";
    return name;
}

} // namespace

class EventDevices::Device : public sigc::trackable
{
public:
    Device(EventDevices &owner, std::string path, int fd)
        : path(std::move(path)), owner(owner), fd(fd),
          notifier(std::make_unique<eSocketNotifier>(eApp, fd, eSocketNotifier::Read))
    {
        notifier->activated.connect(sigc::mem_fun(*this, &Device::readable));
    }
    ~Device() { ::close(fd); }

    const std::string path;

private:
    void readable(int);
    void handle(const input_event &event);
    void ended(bool openAgain);

    EventDevices &owner;
    int fd;
    std::unique_ptr<eSocketNotifier> notifier;
    // Whole records are handled; the bytes of one not yet whole wait at the front.
    unsigned char buffer[recordsPerRead * sizeof(input_event)];
    size_t held = 0;
    // The keys the device said are down, whose repeats count.
    std::bitset<KEY_CNT> down;
    bool dropping = false; // keys are being dropped (logged once a flood)
};

void EventDevices::Device::readable(int)
{
    for (int reads = 0; reads < readsPerTurn; ++reads) {
        const ssize_t got = ::read(fd, buffer + held, sizeof buffer - held);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (got < 0) {
            eDebug("input: %s went away (%s)", path.c_str(), strerror(errno));
            ended(false);
            return;
        }
        if (got == 0) {
            struct stat status;
            const bool fifo = fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
            if (!fifo)
                eDebug("input: %s ended", path.c_str());
            ended(fifo);
            return;
        }
        const size_t total = held + static_cast<size_t>(got);
        const size_t whole = total / sizeof(input_event);
        for (size_t i = 0; i < whole; ++i) {
            input_event event;
            memcpy(&event, buffer + i * sizeof event, sizeof event);
            handle(event);
        }
        held = total % sizeof(input_event);
        memmove(buffer, buffer + whole * sizeof(input_event), held);
    }
}

// A key pressed, released or held, as the device told: a repeat counts only for a key it said
// is down (and that repeats when held).
void EventDevices::Device::handle(const input_event &event)
{
    if (event.type == EV_SYN && event.code == SYN_DROPPED) {
        down.reset(); // the kernel lost events: which keys are held is not known
        return;
    }
    if (event.type != EV_KEY || event.code >= KEY_CNT)
        return; // the scan codes and the frame ends beside each key
    const bool press = event.value == 1;
    const bool repeat = event.value == 2 && down[event.code];
    if (event.value == 0 || press)
        down[event.code] = press;
    const auto key = keyForEventCode(event.code);
    if (!key || !(press || (repeat && repeatsWhenHeld(*key))))
        return;
    KeyFeeder &feeder = KeyFeeder::instance();
    // A held key never runs ahead of the screen: it repeats once the last repeat was taken.
    if (repeat && feeder.pending())
        return;
    if (feeder.queued() >= mostWaitingKeys) {
        if (!dropping)
            eDebug("input: %s: %zu keys wait already; keys pressed meanwhile are dropped",
                   path.c_str(), feeder.queued());
        dropping = true;
        return;
    }
    dropping = false;
    feeder.push(*key);
}

void EventDevices::Device::ended(bool openAgain)
{
    if (held)
        eDebug("input: %s: a cut event record (%zu of %zu bytes) dropped", path.c_str(), held,
               sizeof(input_event));
    held = 0;
    notifier->stop();
    owner.deviceEnded(this, openAgain);
}

EventDevices::EventDevices(std::string path, std::string folder)
    : path(std::move(path)), folder(std::move(folder))
{
}

EventDevices::~EventDevices()
{
    folderNotifier.reset();
    if (folderWatch >= 0)
        ::close(folderWatch);
}

bool EventDevices::has(const std::string &devicePath) const
{
    for (const auto &device : devices)
        if (device->path == devicePath)
            return true;
    return false;
}

bool EventDevices::add(const std::string &devicePath, bool onlyWithKeys, std::string &error)
{
    const int fd = ::open(devicePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open the input device " + devicePath + ": " + strerror(errno);
        return false;
    }
    struct stat status;
    const bool fifo = fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
    if (onlyWithKeys && !fifo && !hasRemoteKeys(fd)) {
        ::close(fd);
        error = devicePath + " has no remote control keys";
        return false;
    }
    eDebug("input: keys from %s (%s)", devicePath.c_str(),
           fifo ? "a FIFO of input events" : deviceName(fd).c_str());
    devices.push_back(std::make_unique<Device>(*this, devicePath, fd));
    return true;
}

bool EventDevices::open(std::string &error)
{
    if (!path.empty())
        return add(path, false, error);
    watchFolder();
    if (DIR *dir = opendir(folder.c_str())) {
        while (const dirent *entry = readdir(dir)) {
            std::string skipped; // (a mouse, say, or a device this user may not read)
            if (isEventDeviceName(entry->d_name) &&
                !add(folder + "/" + entry->d_name, true, skipped))
                eDebug("input: %s", skipped.c_str());
        }
        closedir(dir);
    }
    if (devices.empty())
        eDebug("input: no device in %s has remote control keys yet; waiting for one",
               folder.c_str());
    return true;
}

void EventDevices::watchFolder()
{
    folderWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (folderWatch < 0 ||
        inotify_add_watch(folderWatch, folder.c_str(), IN_CREATE | IN_ATTRIB | IN_MOVED_TO) < 0) {
        eDebug("input: cannot watch %s for new devices (%s)", folder.c_str(), strerror(errno));
        return;
    }
    folderNotifier = std::make_unique<eSocketNotifier>(eApp, folderWatch, eSocketNotifier::Read);
    folderNotifier->activated.connect(sigc::mem_fun(*this, &EventDevices::folderChanged));
}

void EventDevices::folderChanged(int)
{
    alignas(inotify_event) char changes[4096];
    ssize_t got;
    while ((got = ::read(folderWatch, changes, sizeof changes)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const auto *change = reinterpret_cast<const inotify_event *>(changes + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + change->len);
            if (!change->len || !isEventDeviceName(change->name))
                continue;
            const std::string devicePath = folder + "/" + change->name;
            std::string ignored; // (a device without keys, or not yet readable: its rights
                                 // come in a change of its own)
            if (!has(devicePath))
                add(devicePath, true, ignored);
        }
    }
}

void EventDevices::deviceEnded(Device *device, bool openAgain)
{
    endedDevices.push_back(device);
    if (openAgain)
        toOpenAgain.push_back(device->path);
    if (tidyUpPending)
        return;
    tidyUpPending = true;
    std::weak_ptr<bool> stillAlive = alive;
    eApp->beforeWaiting([this, stillAlive] {
        if (stillAlive.lock())
            tidyUp();
    });
}

void EventDevices::tidyUp()
{
    tidyUpPending = false;
    for (Device *ended : endedDevices)
        for (auto it = devices.begin(); it != devices.end(); ++it)
            if (it->get() == ended) {
                devices.erase(it);
                break;
            }
    endedDevices.clear();
    std::vector<std::string> paths;
    paths.swap(toOpenAgain);
    for (const std::string &again : paths) {
        std::string error;
        if (!add(again, false, error))
            eDebug("input: %s went away (%s)", again.c_str(), error.c_str());
    }
}

} // namespace input
