// The part of every audio output that does not depend on the device: the host's volume where
// the device has none, the drain watch, and the events that tests and scripts follow.
#include "eaudiooutput.h"

#include <algorithm>
#include <cstring>

#include "edebug.h"
#include "events.h"
#include "gain.h"
#include "mainloop.h"
#include "timer.h"
#include "volume.h"

namespace audio
{
Events &events()
{
    static Events instance;
    return instance;
}
} // namespace audio

namespace
{
// How often a drain watch looks again at most, when the device's delay is below this.
constexpr int shortestDrainCheckMs = 5;
// A full device that holds at least paceAboveMs of sound is not watched until it is down to
// refillAtMs: each wake-up then fills a good part of its buffer, where a device with room for a
// page every few milliseconds (a pipe, a card of short periods) would wake the box for each
// page. refillAtMs is what the device plays while the box is late to refill it.
constexpr int paceAboveMs = 320;
constexpr int refillAtMs = 220;
} // namespace

eAudioOutput::eAudioOutput() = default;

eAudioOutput::~eAudioOutput()
{
    audio::events().closed.emit();
}

bool eAudioOutput::open()
{
    if (!openDevice())
        return false;
    audio::Volume::instance().changed.connect(sigc::mem_fun(*this, &eAudioOutput::volumeChanged));
    volumeChanged();
    return true;
}

void eAudioOutput::configure(AudioFormat &wanted)
{
    configureDevice(wanted);
    format = wanted;
    phase = 0;
    if (!isConfigured) {
        isConfigured = true;
        setUpTimer.reset();
        if (started)
            watchDevice(true);
    }
    audio::events().configured.emit(format);
}

void eAudioOutput::start()
{
    if (started || lost)
        return;
    started = true;
    if (isConfigured) {
        watchDevice(true);
        return;
    }
    if (!setUpTimer) {
        setUpTimer = std::make_unique<eTimer>(eApp);
        setUpTimer->timeout.connect(sigc::mem_fun(*this, &eAudioOutput::deviceReady));
    }
    setUpTimer->start(0);
}

void eAudioOutput::stop()
{
    if (!started)
        return;
    started = false;
    if (paceTimer)
        paceTimer->stop();
    if (isConfigured)
        watchDevice(false);
    else if (setUpTimer)
        setUpTimer->stop();
}

void eAudioOutput::deviceReady()
{
    // Nothing of this output is touched after ready: its owner may end it there.
    if (started && !paced())
        ready.emit(0);
}

// Whether the device, full, holds enough for the watch to pause (and the timer that resumes it
// runs). A device that takes all it is given (a file) is never paced.
bool eAudioOutput::paced()
{
    if (!pacing || !isConfigured || lost || !deviceFull)
        return false;
    const int queued = delayMs();
    if (queued < paceAboveMs)
        return false;
    if (!paceTimer) {
        paceTimer = std::make_unique<eTimer>(eApp);
        paceTimer->timeout.connect(sigc::mem_fun(*this, &eAudioOutput::resumeWatch));
    }
    watchDevice(false);
    paceTimer->start(queued - refillAtMs, true);
    return true;
}

void eAudioOutput::resumeWatch()
{
    if (started && !lost)
        watchDevice(true);
}

int eAudioOutput::write(const void *pcm, int bytes)
{
    if (lost)
        return -1;
    const bool scale =
        !gainInDevice && gain != 1.0 && format.sampleFormat == AudioFormat::SampleS16;
    if (bytes <= 0)
        return 0;
    const void *data = pcm;
    if (scale) {
        // Whole samples only, after the half of one a device may have taken last time.
        bytes = phase + (bytes - phase) / 2 * 2;
        if (bytes <= 0)
            return 0;
        scaled.resize(bytes + 1);
        const auto *in = static_cast<const char *>(pcm);
        if (phase)
            scaled[0] = static_cast<char>(pendingHigh);
        const size_t samples = (bytes - phase) / 2;
        work.resize(samples);
        std::memcpy(work.data(), in + phase, samples * 2);
        audio::scaleS16(work.data(), work.data(), samples, gain);
        std::memcpy(scaled.data() + phase, work.data(), samples * 2);
        data = scaled.data();
    }
    const int took = writeDevice(data, bytes);
    deviceFull = took < bytes;
    if (took <= 0)
        return took;
    if (scale && (phase + took) % 2)
        pendingHigh = static_cast<unsigned char>(scaled[took]);
    phase = (phase + took) % 2;
    const double perSecond = double(format.sampleRate) * format.frameBytes();
    if (perSecond > 0) {
        const auto now = std::chrono::steady_clock::now();
        heardUntil = std::max(heardUntil, now) +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(took / perSecond));
    }
    if (!anyWritten) {
        anyWritten = true;
        eDebug("playback started: the output took its first %d bytes", took);
        audio::events().playbackStarted.emit();
    }
    return took;
}

int eAudioOutput::estimatedDelayMs() const
{
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(heardUntil - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long>(0, left.count()));
}

int eAudioOutput::delayMs()
{
    return lost ? 0 : std::max(deviceDelayMs(), estimatedDelayMs());
}

bool eAudioOutput::reset()
{
    phase = 0;
    heardUntil = {};
    deviceFull = false;
    if (drainTimer)
        drainTimer->stop();
    return lost || resetDevice();
}

void eAudioOutput::setTitle(const char *title)
{
    if (!lost)
        titleDevice(title ? title : "");
}

void eAudioOutput::watchDrain()
{
    if (!drainTimer) {
        drainTimer = std::make_unique<eTimer>(eApp);
        drainTimer->timeout.connect(sigc::mem_fun(*this, &eAudioOutput::checkDrain));
    }
    // Looked at again when what the device holds now should have been heard.
    drainTimer->start(delayMs());
}

void eAudioOutput::checkDrain()
{
    const int left = delayMs();
    if (left > 0) {
        drainTimer->start(std::max(left, shortestDrainCheckMs));
        return;
    }
    drained.emit();
}

void eAudioOutput::lose(const eString &reason)
{
    if (lost)
        return;
    errorText = reason;
    eDebug("audio output lost: %s", reason.c_str());
    stop();
    lost = true;
    audio::events().lost.emit(reason);
    failed.emit(errorText.c_str());
}

void eAudioOutput::volumeChanged()
{
    gain = audio::Volume::instance().gain();
    gainInDevice = applyVolume(gain);
}
