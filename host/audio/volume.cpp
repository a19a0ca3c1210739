/*
 * Holds one process-wide level and mute flag, read from the settings on first use. set() changes
 * them at once and announces it, then writes them back through store() once the settle timer
 * fires; reload() rereads them.
 */
#include "volume.h"

#include <algorithm>
#include <cmath>

#include "econfig.h"
#include "mainloop.h"
#include "timer.h"

namespace audio
{

namespace
{
const char *const levelKey = "/host/audio/volume";
const char *const muteKey = "/host/audio/mute";
} // namespace

Volume &Volume::instance()
{
    static Volume volume;
    return volume;
}

Volume::Volume()
{
    reload();
}

Volume::~Volume() = default;

void Volume::reload()
{
    int storedLevel = Full, storedMute = 0;
    eConfig::instance()->getKey(levelKey, storedLevel);
    eConfig::instance()->getKey(muteKey, storedMute);
    // Clamped, so a stored value outside 0..100 never reaches gainAt.
    percent = std::clamp(storedLevel, 0, Full);
    mute = storedMute != 0;
    storedPercent = percent;
    this->storedMute = mute;
    if (settleTimer)
        settleTimer->stop();
}

double Volume::gainAt(int level)
{
    if (level >= Full)
        return 1.0;
    if (level <= 0)
        return 0.0;
    // Example: level 50 gives (50 - 100) * 50 / 100 = -25 dB, so a factor of 10^(-1.25), about
    // 0.056.
    const double decibels = (level - Full) * rangeDb / Full;
    return std::pow(10.0, decibels / 20.0);
}

void Volume::set(int level, bool muted)
{
    level = std::clamp(level, 0, Full);
    // An unchanged pair neither restarts the timer nor fires `changed`.
    if (level == percent && muted == mute)
        return;
    percent = level;
    mute = muted;
    if (!settleTimer) {
        settleTimer = std::make_unique<eTimer>(eApp);
        settleTimer->timeout.connect(sigc::mem_fun(*this, &Volume::store));
    }
    // Each change restarts the timer, so store runs settleMs after the last one.
    settleTimer->start(settleMs);
    changed.emit();
}

void Volume::store()
{
    if (settleTimer)
        settleTimer->stop();
    // The stored copy moves only when setKey returns 0, so a failed write is tried again at the
    // next store.
    if (percent != storedPercent && eConfig::instance()->setKey(levelKey, percent) == 0)
        storedPercent = percent;
    const int muteValue = mute ? 1 : 0;
    if (mute != storedMute && eConfig::instance()->setKey(muteKey, muteValue) == 0)
        storedMute = mute;
}

} // namespace audio
