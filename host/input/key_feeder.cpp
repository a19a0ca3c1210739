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
    desktop.setTypeAheadDiscarder([this] { dropTypedAhead(); });
}

KeyFeeder::~KeyFeeder() = default;

void KeyFeeder::push(int key)
{
    queue.push_back({key, gui::Desktop::instance().isBusy()});
    if (!timer->isActive())
        timer->start(0);
}

void KeyFeeder::dropTypedAhead()
{
    if (unreadKeysDiscarder)
        unreadKeysDiscarder();
    queue.erase(std::remove_if(queue.begin(), queue.end(),
                               [](const QueuedKey &queued) {
                                   return queued.typedWhileBusy && queued.key != gui::KeyQuit;
                               }),
                queue.end());
}

bool KeyFeeder::takenNow(int key) const
{
    // A quit needs no window (it also ends the runs that have not begun yet), nor does the
    // volume.
    if (key == gui::KeyQuit || gui::isVolumeKey(key))
        return true;
    // A window busy with its own work takes Exit only.
    const gui::Desktop &desktop = gui::Desktop::instance();
    return desktop.innermostModal() && (!desktop.isBusy() || key == gui::KeyExit);
}

void KeyFeeder::deliver()
{
    if (queue.empty())
        return;
    // Keys go in the order they came; while a window is busy, a key typed meanwhile that it
    // takes (Exit, a quit, the volume) passes those it holds back, so that Exit stops the work
    // however many wait. Keys queued before the work began (a script's) keep their order.
    auto next = queue.begin();
    if (!takenNow(next->key))
        next = gui::Desktop::instance().isBusy()
                   ? std::find_if(queue.begin(), queue.end(),
                                  [this](const QueuedKey &queued) {
                                      return queued.typedWhileBusy && takenNow(queued.key);
                                  })
                   : queue.end();
    if (next == queue.end()) {
        timer->start(busyRetryMs);
        return;
    }
    const int key = next->key;
    queue.erase(next);
    // Armed before the key is handled: the key may open a modal run that needs the next one.
    if (!queue.empty())
        timer->start(0);
    gui::Desktop::instance().handleKey(key);
}

} // namespace input
