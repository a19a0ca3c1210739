// Keys from Linux input devices: a remote control's infrared receiver (the kernel's rc-core),
// HDMI-CEC (the kernel's CEC keymap), a USB remote or a keyboard. Each device is read on the
// main loop as whole input_event records; a press becomes the box's key in the key feeder, a
// held key repeats where holding should (arrows, volume) and nowhere else, and a device that
// goes away is logged while the others go on.
#ifndef QUENLORA_INPUT_EVENT_DEVICES_H
#define QUENLORA_INPUT_EVENT_DEVICES_H

#include <memory>
#include <string>
#include <vector>

#include <sigc++/sigc++.h>

class eSocketNotifier;

namespace input
{

class EventDevices : public sigc::trackable
{
public:
    // path: one device, or a FIFO of input_event records (read again by each new writer);
    // "": every event device in folder that has a remote's keys, and those that appear there
    // later (a FIFO there counts as one, for tests).
    explicit EventDevices(std::string path, std::string folder = defaultFolder);
    ~EventDevices();
    EventDevices(const EventDevices &) = delete;
    EventDevices &operator=(const EventDevices &) = delete;

    // Starts reading; false with a reason when the device given cannot be opened.
    bool open(std::string &error);

    static const char defaultFolder[];

private:
    class Device;
    friend class Device;

    bool add(const std::string &devicePath, bool onlyWithKeys, std::string &error);
    void watchFolder();
    void folderChanged(int);
    // A device whose writer ended (a FIFO) is opened again; one that went away is dropped.
    // Both wait for the loop's next turn: the device's own notifier is firing.
    void deviceEnded(Device *device, bool openAgain);
    void tidyUp();
    bool has(const std::string &devicePath) const;

    std::string path;
    std::string folder;
    std::vector<std::unique_ptr<Device>> devices;
    std::vector<Device *> endedDevices;
    std::vector<std::string> toOpenAgain;
    int folderWatch = -1;
    std::unique_ptr<eSocketNotifier> folderNotifier;
    bool tidyUpPending = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace input

#endif
