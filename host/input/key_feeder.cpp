#include "key_feeder.h"

#include <algorithm>

#include "desktop.h"
#include "keys.h"
#include "timer.h"
#include "volume_keys.h"

namespace input
{

namespace
{
// While no run waits for keys the program is busy; look again after a short while.
const int busyRetryMs = 10;
} // namespace

KeyFeeder &KeyFeeder::instance()
{
    static KeyFeeder feeder;
    return feeder;
}

KeyFeeder::KeyFeeder() : timer(std::make_unique<eTimer>(eApp))
{
    timer->timeout.connect(sigc::mem_fun(*this, &KeyFeeder::deliver));
    gui::Desktop &desktop = gui::Desktop::instance();
    desktop.setKeysForEveryWindow([](int key) { return VolumeKeys::instance().handleKey(key); });
    desktop.setHeldKeysDiscarder([this] { dropKeysTypedWhileBusy(); });
}

KeyFeeder::~KeyFeeder() = default;

void KeyFeeder::push(int key)
{
    queue.push_back({key, gui::Desktop::instance().isBusy()});
    if (!timer->isActive())
        timer->start(0);
}

void KeyFeeder::dropKeysTypedWhileBusy()
{
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [](const QueuedKey &queued) { return queued.typedWhileBusy; }),
                queue.end());
}

void KeyFeeder::deliver()
{
    if (queue.empty())
        return;
    gui::Desktop &desktop = gui::Desktop::instance();
    const int key = queue.front().key;
    // A quit needs no window (it also ends the runs that have not begun yet), nor does the
    // volume.
    const bool anyWindowTakes = key == gui::KeyQuit || gui::isVolumeKey(key);
    // A window busy with its own work takes Exit only; the rest wait for it.
    const bool waits = !desktop.innermostModal() || (desktop.isBusy() && key != gui::KeyExit);
    if (!anyWindowTakes && waits) {
        timer->start(busyRetryMs);
        return;
    }
    queue.pop_front();
    // Armed before the key is handled: the key may open a modal run that needs the next one.
    if (!queue.empty())
        timer->start(0);
    desktop.handleKey(key);
}

} // namespace input
