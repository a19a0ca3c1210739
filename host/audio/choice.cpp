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
struct KindName {
    Kind kind;
    const char *name;
    const char *library; // the backend's own library, or null when it is in the host
};
constexpr KindName kinds[] = {
    {Kind::Auto, "auto", nullptr},
    {Kind::Oss, "oss", nullptr},
    {Kind::Alsa, "alsa", "libquenlora-alsa.so"},
    {Kind::Pulse, "pulse", "libquenlora-pulse.so"},
};

const KindName &named(Kind kind)
{
    for (const auto &k : kinds)
        if (k.kind == kind)
            return k;
    return kinds[1];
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

// The backend in its library, loaded once and never unloaded (its outputs may outlive a
// change of choice); null with the reason in error.
const Backend *load(const KindName &kind, const std::string &moduleDir, std::string &error)
{
    const std::string path = moduleDir + "/" + kind.library;
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        error = std::string("cannot load the ") + kind.name + " output: " + (why ? why : path);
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

bool boxDeviceExists()
{
    struct stat st {
    };
    return stat(boxPath(boxpaths::audioDevice).c_str(), &st) == 0;
}
} // namespace

std::optional<Choice> parseChoice(const std::string &value, std::string &error)
{
    const size_t colon = value.find(':');
    const std::string name = value.substr(0, colon);
    for (const auto &k : kinds) {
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
    if (choice.kind == Kind::Oss) {
        current.choice = choice;
        if (!choice.device.empty())
            boxpaths::setAudioDevice(choice.device);
        return choice;
    }
    if (choice.kind != Kind::Auto) {
        current.choice = choice;
        current.backend = load(named(choice.kind), moduleDir, current.loadError);
        if (!current.backend)
            eDebug("%s", current.loadError.c_str());
        return choice;
    }
    // Auto: a box has its device file; a desktop its sound server, or at least ALSA.
    if (!boxDeviceExists()) {
        for (Kind kind : {Kind::Pulse, Kind::Alsa}) {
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
        current.lastResortReason =
            "no sound output found: no PulseAudio server answers, ALSA's default device does not "
            "open, and there is no OSS device";
    }
    current.choice = Choice{Kind::Oss, ""};
    return current.choice;
}

} // namespace audio

eAudioOutput *eAudioOutput::create()
{
    using namespace audio;
    if (current.choice.kind == Kind::Oss)
        return current.lastResortReason.empty() ? new OssOutput
                                                : new OssOutput(current.lastResortReason);
    if (!current.backend)
        return new UnavailableOutput(current.loadError);
    return current.backend->make(current.choice.device);
}
