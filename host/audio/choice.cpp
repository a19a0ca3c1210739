// The output the host was told to use, and eAudioOutput::create, which makes it.
#include "choice.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include "backend.h"
#include "box_path_setup.h"
#include "boxpath.h"
#include "edebug.h"
#include "oss_output.h"

namespace audio
{

namespace
{
// The OSS backend lives in the host itself: the box's device file, which "answers" when it
// exists.
bool ossAnswers(const std::string &device)
{
    struct stat st {
    };
    return stat(device.empty() ? boxPath(boxpaths::audioDevice).c_str() : device.c_str(), &st) == 0;
}
eAudioOutput *makeOss(const std::string &)
{
    return new OssOutput;
}
const Backend ossBackend{"oss", ossAnswers, makeOss};

// Every output the host has, once: its kind, its name on the command line, and where its
// backend is (the host itself, or a library loaded only when the output is chosen or tried).
struct Output {
    Kind kind;
    const char *name;
    const Backend *builtIn; // null: in the library below
    const char *library;
};
constexpr Output outputs[] = {
    {Kind::Auto, "auto", nullptr, nullptr},
    {Kind::Oss, "oss", &ossBackend, nullptr},
    {Kind::Alsa, "alsa", nullptr, "libquenlora-alsa.so"},
    {Kind::Pulse, "pulse", nullptr, "libquenlora-pulse.so"},
};

// What `auto` tries, in order, taking the first that answers: a box has its device file, a
// desktop its sound server, or at least ALSA's default device.
constexpr Kind autoOrder[] = {Kind::Oss, Kind::Pulse, Kind::Alsa};
// Why `auto` found nothing, shown at Play by the OSS device it falls back to.
const char *const nothingAnswered = "no sound output found: no PulseAudio server answers, "
                                    "ALSA's default device does not open, and there is no OSS "
                                    "device";

const Output &named(Kind kind)
{
    for (const auto &output : outputs)
        if (output.kind == kind)
            return output;
    return outputs[1];
}

// An output that cannot be opened, for a backend whose library could not be loaded.
class UnavailableOutput : public eAudioOutput
{
public:
    explicit UnavailableOutput(std::string reason) : reason(std::move(reason)) {}

private:
    bool openDevice() override
    {
        setError(reason);
        return false;
    }
    void configureDevice(AudioFormat &) override {}
    void watchDevice(bool) override {}
    int writeDevice(const void *, int) override { return -1; }
    bool resetDevice() override { return true; }

    std::string reason;
};

struct InUse {
    Choice choice;
    const Backend *backend = nullptr;
    std::string loadError;
    // Why the automatic choice fell back to a device file that does not exist.
    std::string lastResortReason;
};
InUse current;

// The output's backend: the host's own, or the one in its library, loaded once and never
// unloaded (its outputs may outlive a change of choice); null with the reason in error.
const Backend *load(const Output &output, const std::string &moduleDir, std::string &error)
{
    if (output.builtIn)
        return output.builtIn;
    const std::string path = moduleDir + "/" + output.library;
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        error = std::string("cannot load the ") + output.name + " output: " + (why ? why : path);
        return nullptr;
    }
    auto entry =
        reinterpret_cast<QuenloraAudioBackendEntry>(dlsym(handle, QUENLORA_AUDIO_BACKEND_ENTRY));
    if (!entry) {
        error = path + " is no audio backend";
        return nullptr;
    }
    return entry();
}
} // namespace

std::optional<Choice> parseChoice(const std::string &value, std::string &error)
{
    const size_t colon = value.find(':');
    const std::string name = value.substr(0, colon);
    for (const auto &k : outputs) {
        if (name != k.name)
            continue;
        Choice choice{k.kind, colon == std::string::npos ? "" : value.substr(colon + 1)};
        if (k.kind == Kind::Auto && colon != std::string::npos) {
            error = "the audio output 'auto' takes no device";
            return std::nullopt;
        }
        if (colon != std::string::npos && choice.device.empty()) {
            error = "the audio output '" + name + ":' names no device";
            return std::nullopt;
        }
        return choice;
    }
    error =
        "unknown audio output '" + value + "' (oss[:PATH], alsa[:DEVICE], pulse[:SINK] or auto)";
    return std::nullopt;
}

std::string describe(const Choice &choice)
{
    std::string text = named(choice.kind).name;
    if (!choice.device.empty())
        text += ":" + choice.device;
    else if (choice.kind == Kind::Oss)
        text += std::string(":") + boxPath(boxpaths::audioDevice);
    return text;
}

Choice use(const Choice &choice, const std::string &moduleDir)
{
    current = InUse{};
    if (choice.kind != Kind::Auto) {
        current.choice = choice;
        if (choice.kind == Kind::Oss && !choice.device.empty())
            boxpaths::setAudioDevice(choice.device);
        current.backend = load(named(choice.kind), moduleDir, current.loadError);
        if (!current.backend)
            eDebug("%s", current.loadError.c_str());
        return choice;
    }
    for (Kind kind : autoOrder) {
        std::string error;
        const Backend *backend = load(named(kind), moduleDir, error);
        if (!backend) {
            eDebug("%s", error.c_str());
            continue;
        }
        if (backend->answers("")) {
            current.choice = Choice{kind, ""};
            current.backend = backend;
            return current.choice;
        }
        eDebug("audio output %s: no answer", named(kind).name);
    }
    current.choice = Choice{Kind::Oss, ""};
    current.lastResortReason = nothingAnswered;
    return current.choice;
}

} // namespace audio

eAudioOutput *eAudioOutput::create()
{
    using namespace audio;
    if (!current.lastResortReason.empty())
        return new OssOutput(current.lastResortReason);
    if (!current.backend && current.choice.kind == Kind::Oss)
        return new OssOutput; // nothing chosen: the box's device, as on a box
    if (!current.backend)
        return new UnavailableOutput(current.loadError);
    return current.backend->make(current.choice.device);
}
