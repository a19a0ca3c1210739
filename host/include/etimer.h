// A timer of the main loop: fires its signal once, or every interval, from the loop.
#ifndef QUENLORA_ETIMER_H
#define QUENLORA_ETIMER_H

// The plug-in is built with hidden visibility; what it uses of the host stays visible.
#pragma GCC visibility push(default)

#include <chrono>

#include "sigc_compat.h"

class eMainloop;

class eTimer : public sigc::trackable
{
public:
    explicit eTimer(eMainloop *loop);
    ~eTimer();
    eTimer(const eTimer &) = delete;
    eTimer &operator=(const eTimer &) = delete;

    // Fires after ms milliseconds, once or every ms milliseconds.
    void start(int ms, bool singleShot = true);
    void stop();
    bool isActive() const { return active; }
    std::chrono::steady_clock::time_point deadline() const { return due; }

    sigc::signal<void()> timeout;

    // Called by the loop when the deadline has passed.
    void expire();

private:
    eMainloop *loop;
    bool active = false;
    bool single = true;
    std::chrono::milliseconds interval{0};
    std::chrono::steady_clock::time_point due;
};

#pragma GCC visibility pop

#endif
