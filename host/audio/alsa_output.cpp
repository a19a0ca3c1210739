// The ALSA backend: a PCM opened non-blocking, its poll descriptors watched by the main loop.
// On desktops the device "default" is PulseAudio or PipeWire through their ALSA plug-ins.
#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <vector>

#include "backend.h"
#include "eaudiooutput.h"
#include "edebug.h"
#include "emainloop.h"

namespace audio
{

namespace
{
const char *const defaultDevice = "default";
// What the device may hold: enough to ride out a busy main loop, little enough that Stop is
// heard at once and a volume change soon.
constexpr unsigned latencyUs = 400000;

class AlsaOutput : public eAudioOutput
{
public:
    explicit AlsaOutput(std::string device) : device(device.empty() ? defaultDevice : device) {}
    ~AlsaOutput() override
    {
        notifiers.clear();
        if (pcm)
            snd_pcm_close(pcm);
    }

private:
    bool openDevice() override
    {
        const int error =
            snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (error < 0) {
            pcm = nullptr;
            setError(eString("ALSA device ") + device + ": " + snd_strerror(error));
            return false;
        }
        return true;
    }

    void configureDevice(AudioFormat &format) override
    {
        // ALSA converts rate and channels where the card cannot take them (its plug layer).
        snd_pcm_drop(pcm);
        const int error = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                                             format.channels, format.sampleRate, 1, latencyUs);
        if (error < 0) {
            eDebug("ALSA device %s refuses %d Hz, %d channels: %s", device.c_str(),
                   format.sampleRate, format.channels, snd_strerror(error));
            lose(eString("the ALSA device refuses the stream's format: ") + snd_strerror(error));
            return;
        }
        setStartAndWakeUps();
        eDebug("ALSA device %s set up for %d Hz, %d channels", device.c_str(), format.sampleRate,
               format.channels);
        watchDescriptors();
    }

    // ALSA would wait for a full buffer before it plays: a stream shorter than that (or its
    // end) would never be heard. One period is enough to start. And it would wake the main
    // loop for every period that has played (a quarter of the buffer); half the buffer free is
    // soon enough, with the other half still playing.
    void setStartAndWakeUps()
    {
        snd_pcm_uframes_t buffer = 0, period = 0;
        snd_pcm_sw_params_t *software = nullptr;
        snd_pcm_sw_params_alloca(&software);
        if (snd_pcm_get_params(pcm, &buffer, &period) < 0 ||
            snd_pcm_sw_params_current(pcm, software) < 0)
            return;
        snd_pcm_sw_params_set_start_threshold(pcm, software, period ? period : 1);
        if (buffer / 2 > period)
            snd_pcm_sw_params_set_avail_min(pcm, software, buffer / 2);
        snd_pcm_sw_params(pcm, software);
    }

    // The descriptors can change with the set-up; notifiers follow them.
    void watchDescriptors()
    {
        const bool on = isStarted();
        notifiers.clear();
        const int count = snd_pcm_poll_descriptors_count(pcm);
        if (count <= 0)
            return;
        fds.resize(count);
        snd_pcm_poll_descriptors(pcm, fds.data(), count);
        for (const pollfd &fd : fds) {
            auto notifier = std::make_unique<eSocketNotifier>(eApp, fd.fd, fd.events, false);
            notifier->activated.connect(sigc::mem_fun(*this, &AlsaOutput::activity));
            notifiers.push_back(std::move(notifier));
        }
        watchDevice(on);
    }

    void watchDevice(bool on) override
    {
        for (auto &notifier : notifiers)
            on ? notifier->start() : notifier->stop();
    }

    void activity(int)
    {
        // The descriptors' events mean something only together, as ALSA reads them.
        for (size_t i = 0; i < fds.size(); ++i) {
            pollfd check{fds[i].fd, fds[i].events, 0};
            ::poll(&check, 1, 0);
            fds[i].revents = check.revents;
        }
        unsigned short events = 0;
        if (snd_pcm_poll_descriptors_revents(pcm, fds.data(), fds.size(), &events) < 0)
            return;
        if (events & (POLLERR | POLLNVAL)) {
            if (recover(snd_pcm_state(pcm) == SND_PCM_STATE_XRUN ? -EPIPE : -ENODEV) < 0)
                return;
        }
        const snd_pcm_sframes_t room = snd_pcm_avail_update(pcm);
        if (room < 0 && recover(static_cast<int>(room)) < 0)
            return;
        if (events & POLLOUT || room > 0)
            deviceReady();
    }

    // Brings the device back after an underrun or a suspend; loses it otherwise.
    int recover(int error)
    {
        if (error == -EPIPE || error == -ESTRPIPE) {
            const int again = snd_pcm_recover(pcm, error, 1);
            if (again == 0)
                return 0;
            error = again;
        }
        lose(eString("the ALSA device failed: ") + snd_strerror(error));
        return -1;
    }

    int writeDevice(const void *data, int bytes) override
    {
        const int frameBytes = configured().frameBytes();
        if (frameBytes <= 0)
            return -1;
        const snd_pcm_uframes_t frames = bytes / frameBytes;
        if (!frames)
            return 0;
        for (;;) {
            const snd_pcm_sframes_t done = snd_pcm_writei(pcm, data, frames);
            if (done >= 0)
                return static_cast<int>(done) * frameBytes;
            if (done == -EAGAIN)
                return 0;
            if (recover(static_cast<int>(done)) < 0) {
                setError(eString("ALSA write: ") + snd_strerror(static_cast<int>(done)));
                return -1;
            }
        }
    }

    int deviceDelayMs() override
    {
        snd_pcm_sframes_t frames = 0;
        if (snd_pcm_state(pcm) != SND_PCM_STATE_RUNNING || snd_pcm_delay(pcm, &frames) < 0)
            return 0;
        const int rate = configured().sampleRate;
        return rate > 0 && frames > 0 ? static_cast<int>(frames * 1000 / rate) : 0;
    }

    bool resetDevice() override
    {
        const int error = snd_pcm_drop(pcm);
        if (error < 0) {
            setError(eString("ALSA drop: ") + snd_strerror(error));
            return false;
        }
        snd_pcm_prepare(pcm);
        return true;
    }

    std::string device;
    snd_pcm_t *pcm = nullptr;
    std::vector<pollfd> fds;
    std::vector<std::unique_ptr<eSocketNotifier>> notifiers;
};

bool answers(const std::string &device)
{
    snd_pcm_t *pcm = nullptr;
    if (snd_pcm_open(&pcm, device.empty() ? defaultDevice : device.c_str(), SND_PCM_STREAM_PLAYBACK,
                     SND_PCM_NONBLOCK) < 0)
        return false;
    snd_pcm_close(pcm);
    return true;
}

eAudioOutput *make(const std::string &device)
{
    return new AlsaOutput(device);
}

const Backend backend{"alsa", answers, make};

// ALSA's library writes its complaints ("Unknown PCM default") to standard error, which may be
// the terminal the radio draws on: they go to the log instead.
void logAlsaMessage(const char *file, int line, const char *function, int error, const char *format,
                    ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    eDebug("ALSA lib %s:%d:(%s) %s%s%s", file, line, function, text, error ? ": " : "",
           error ? snd_strerror(error) : "");
}
} // namespace

} // namespace audio

extern "C" __attribute__((visibility("default"))) const audio::Backend *quenlora_audio_backend()
{
    snd_lib_error_set_handler(audio::logAlsaMessage);
    return &audio::backend;
}
