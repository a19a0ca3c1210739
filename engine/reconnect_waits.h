// How long a stream source waits before its next try after a drop: at once, then longer and
// longer, the last wait repeating.
#ifndef QUENLORA_ENGINE_RECONNECT_WAITS_H
#define QUENLORA_ENGINE_RECONNECT_WAITS_H

// The wait before try number tries + 1 since the last steady stream, in seconds.
inline int reconnectWaitSeconds(int tries)
{
    static const int waits[] = {0, 1, 2, 4, 8, 16, 30};
    const int count = sizeof waits / sizeof waits[0];
    return waits[tries < count ? tries : count - 1];
}

#endif
