// The one way keys reach the windows, whatever device they come from: the terminal, the window,
// a script, a test (and later a remote control's own device). It hands queued keys to the
// toolkit one per turn of the main loop, and only while a modal run is waiting for them. Keys
// that arrive together (a script's lines, fast typing, a test's queue) thus reach the windows
// that are open when each key's turn comes: a box that one key closes does not swallow the next
// one meant for the window behind it. The volume keys act at once, in every window.
#ifndef QUENLORA_INPUT_KEY_FEEDER_H
#define QUENLORA_INPUT_KEY_FEEDER_H

#include <deque>
#include <functional>
#include <memory>

#include <sigc++/sigc++.h>

class eTimer;

namespace input
{

class KeyFeeder : public sigc::trackable
{
public:
    static KeyFeeder &instance();

    void push(int key);
    bool pending() const { return !queue.empty(); }
    size_t queued() const { return queue.size(); }
    void clear() { queue.clear(); }
    // The screen's way to drop the keys its device holds that the program has not read yet.
    void setUnreadKeysDiscarder(std::function<void()> discard)
    {
        unreadKeysDiscarder = std::move(discard);
    }

private:
    KeyFeeder();
    ~KeyFeeder();
    void deliver();
    bool takenNow(int key) const;

    // A box that opens drops the keys typed ahead of it: those the screen's device holds
    // unread, and those typed while a window was busy. They were meant for what was on the
    // screen, not for the box. A quit is kept.
    void dropTypedAhead();

    struct QueuedKey {
        int key;
        bool typedWhileBusy;
    };
    std::deque<QueuedKey> queue;
    std::unique_ptr<eTimer> timer;
    std::function<void()> unreadKeysDiscarder;
};

} // namespace input

#endif
