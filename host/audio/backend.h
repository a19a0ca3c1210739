// How the host finds an audio backend that lives in a library of its own (ALSA, PulseAudio),
// so that their libraries are loaded only when their output is chosen.
#ifndef QUENLORA_AUDIO_BACKEND_H
#define QUENLORA_AUDIO_BACKEND_H

#include <string>

class eAudioOutput;

namespace audio
{

struct Backend {
    const char *name;
    // Whether the device answers now (a sound server runs, the card opens); "" is the default.
    bool (*answers)(const std::string &device);
    // A new output on the device ("" is the default), not yet open.
    eAudioOutput *(*make)(const std::string &device);
};

} // namespace audio

// Each backend library exports this, with C linkage, under the name below.
#define QUENLORA_AUDIO_BACKEND_ENTRY "quenlora_audio_backend"
extern "C" {
using QuenloraAudioBackendEntry = const audio::Backend *(*)();
}

#endif
