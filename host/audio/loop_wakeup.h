// A wake-up of the main loop from another thread (a sound library's own thread): poke() may be
// called from any thread, and `woken` then runs on the main loop, once for any number of pokes
// that came before it ran. For the backends whose library works on a thread of its own.
#ifndef QUENLORA_AUDIO_LOOP_WAKEUP_H
#define QUENLORA_AUDIO_LOOP_WAKEUP_H

#include <functional>
#include <memory>
#include <string>

#include "emainloop.h"

namespace audio
{

class LoopWakeup
{
public:
    explicit LoopWakeup(std::function<void()> woken);
    ~LoopWakeup();
    LoopWakeup(const LoopWakeup &) = delete;
    LoopWakeup &operator=(const LoopWakeup &) = delete;

    // Makes the pipe and watches it on the main loop; false with the reason in error.
    bool open(std::string &error);
    // From any thread: `woken` runs on the main loop soon. Never blocks.
    void poke();

private:
    void readable(int);

    std::function<void()> woken;
    int fds[2] = {-1, -1};
    std::unique_ptr<eSocketNotifier> notifier;
};

} // namespace audio

#endif
