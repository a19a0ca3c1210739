// What the audio outputs report to whoever watches playback from outside the plug-in (tests,
// scripts): the device set up, the first sound accepted, the device closed.
#ifndef QUENLORA_AUDIO_EVENTS_H
#define QUENLORA_AUDIO_EVENTS_H

#include <sigc++/sigc++.h>

#include "eaudioformat.h"

namespace audio
{

struct Events {
    // A device was set up; the format it accepted.
    sigc::signal<void(const AudioFormat &)> configured;
    // A device took its first bytes since it was opened: playback has started.
    sigc::signal<void()> playbackStarted;
    // A device was closed.
    sigc::signal<void()> closed;
    // A device was lost for good, with the reason.
    sigc::signal<void(const std::string &)> lost;
};

Events &events();

} // namespace audio

#endif
