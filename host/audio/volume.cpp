#include "volume.h"

#include <algorithm>

#include "econfig.h"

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

void Volume::reload()
{
    int storedLevel = Full, storedMute = 0;
    eConfig::instance()->getKey(levelKey, storedLevel);
    eConfig::instance()->getKey(muteKey, storedMute);
    percent = std::clamp(storedLevel, 0, Full);
    mute = storedMute != 0;
}

void Volume::set(int level, bool muted)
{
    level = std::clamp(level, 0, Full);
    if (level == percent && muted == mute)
        return;
    percent = level;
    mute = muted;
    const int muteValue = mute ? 1 : 0;
    eConfig::instance()->setKey(levelKey, percent);
    eConfig::instance()->setKey(muteKey, muteValue);
    changed.emit();
}

} // namespace audio
