/*
 * Reads three playback settings from eConfig and gives each its default when nothing usable is
 * stored.
 */
#include "stored_settings.h"

#include <econfig.h>
#include <edebug.h>

#include "config_keys.h"

namespace
{
const int defaultMinBufferBytes = 8192;
} // namespace

int storedMinBufferBytes()
{
    int minBufferBytes = 0;
    eConfig::instance()->getKey(MIN_BUFFER_KEY, minBufferBytes);
    return minBufferBytes ? minBufferBytes : defaultMinBufferBytes;
}

bool storedReconnect()
{
    int reconnect = 0;
    // A nonzero return from getKey means nothing usable is stored, which is read as no
    // reconnection.
    if (eConfig::instance()->getKey(RECONNECT_KEY, reconnect))
        return false; // nothing stored, or no number
    if (reconnect != 0 && reconnect != 1)
        eDebug("%s=%d is neither 0 nor 1: no reconnection", RECONNECT_KEY, reconnect);
    return reconnect == 1;
}

long long storedHlsBandwidthCeiling()
{
    int ceiling = 0;
    // A negative stored ceiling counts as none.
    if (eConfig::instance()->getKey(HLS_BANDWIDTH_CEILING_KEY, ceiling) || ceiling < 0)
        return 0;
    return ceiling;
}
