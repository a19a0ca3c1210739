// Which audio output the host uses: `--audio oss[:PATH] | alsa[:DEVICE] | pulse[:SINK] | auto`.
#ifndef QUENLORA_AUDIO_CHOICE_H
#define QUENLORA_AUDIO_CHOICE_H

#include <optional>
#include <string>

namespace audio
{

enum class Kind { Auto, Oss, Alsa, Pulse };

struct Choice {
    Kind kind = Kind::Oss;
    std::string device; // "" : the backend's default (the box path for OSS)
};

// The choice a command-line value names, or nothing with a message in error.
std::optional<Choice> parseChoice(const std::string &value, std::string &error);
// "oss:/dev/sound/dsp", "pulse", "alsa:hw:0"...
std::string describe(const Choice &choice);

// Makes eAudioOutput::create use the output chosen, loading its backend library from
// moduleDir, and returns the output in use. Auto is resolved here: the OSS device when its box
// path exists, else PulseAudio when a server answers, else ALSA's default when it opens, else
// OSS (whose error then shows at Play). A backend whose library cannot be loaded stays chosen:
// its outputs fail to open with the reason, which the plug-in logs and reports at Play.
// Without a call, outputs are OSS on the box path, as on a box.
Choice use(const Choice &choice, const std::string &moduleDir);

} // namespace audio

#endif
