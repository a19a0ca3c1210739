// Audio outputs: where a playback run's PCM goes. The host chooses the backend (the box's OSS
// device file, ALSA, PulseAudio; `--audio`), never the plug-in, which only sees the calls in
// the public section. The protected section is the contract every backend fills in, in the
// manner of a driver table: what is mandatory, and what a backend may leave to this base.
#ifndef QUENLORA_EAUDIOOUTPUT_H
#define QUENLORA_EAUDIOOUTPUT_H

// The plug-in is built with hidden visibility; what it uses of the host stays visible.
#pragma GCC visibility push(default)

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "eaudioformat.h"
#include "estring.h"
#include "sigc_compat.h"

class eTimer;

class eAudioOutput : public SigC::Object
{
public:
    // The output the host was told to use, not yet open. Never null.
    static eAudioOutput *create();
    virtual ~eAudioOutput(); // closes the device

    // Opens the device for playback. False when it cannot; error() says why.
    bool open();
    // Sets the device up for format and writes back what it accepted (rate, channels, sample
    // format); the set-up is logged by the backend.
    void configure(AudioFormat &format);
    // While started, `ready` fires from the main loop whenever write would take more; once
    // the device was full with plenty of sound (a good part of a second), not until it is
    // down to less.
    void start();
    void stop();
    bool isStarted() const { return started; }
    // Takes at most bytes of PCM in the configured format; returns what it took (0: full for
    // now), or -1 on an error.
    int write(const void *pcm, int bytes);
    // Milliseconds of audio written but not yet heard.
    int delayMs();
    // Drops what the device holds. False (with error()) when the device refused.
    bool reset();
    // What the device calls this stream (the station's name).
    void setTitle(const char *title);
    // Emits `drained` once the device holds nothing more to play (at once when it is empty).
    void watchDrain();

    // Why open, write or reset failed, or why the device was lost.
    const eString &error() const { return errorText; }
    // Whether this is the box's own device file, whose failure to open the radio reports in
    // the box's words rather than with error().
    bool isBoxDevice() const { return boxDevice; }

    // Fires whenever write would take more, while started (the argument is unused).
    SigC::Signal1<void, int> ready;
    // Fires once when the device is lost for good (the sound server ended, the card went
    // away), with the reason; the output is stopped and every later write fails.
    SigC::Signal1<void, const char *> failed;
    // Fires after watchDrain, once the device has played out.
    SigC::Signal0<void> drained;

protected:
    eAudioOutput();

    // --- The backend's part ---
    // Mandatory: open the device without blocking the main loop for long; false with
    // setError(reason) when it cannot.
    virtual bool openDevice() = 0;
    // Mandatory: set the device up for format, writing back what it will play. A device that
    // cannot play the format converts it, or answers another format (which the caller sees).
    virtual void configureDevice(AudioFormat &format) = 0;
    // Mandatory: begin and end calling deviceReady() from the main loop whenever the device
    // has room. Level-triggered: while it has room, deviceReady() comes again and again.
    // Called only once the device is set up: before that, this base calls ready once itself,
    // for the owner to set the device up.
    virtual void watchDevice(bool on) = 0;
    // Mandatory: write at most bytes; what was taken, 0 when full, -1 with setError on an error.
    virtual int writeDevice(const void *pcm, int bytes) = 0;
    // Optional: milliseconds the device says it holds and are not yet heard (default: it
    // cannot tell, 0). delayMs never reports less than the base's estimate (what was written
    // is heard at the configured rate, one piece after the other, from its write on): some
    // devices cannot tell, others take PCM faster than it plays and then say they hold none.
    virtual int deviceDelayMs() { return 0; }
    // Mandatory: drop what the device holds; false with setError when it refused.
    virtual bool resetDevice() = 0;
    // Optional: the stream's name (default: ignored).
    virtual void titleDevice(const char *) {}
    // Optional: apply the volume (0.0 to 1.0, already 0 when muted) in the device and return
    // true; the default returns false and the PCM is scaled here before writeDevice.
    virtual bool applyVolume(double) { return false; }

    // For backends.
    void deviceReady();
    void setError(const eString &reason) { errorText = reason; }
    void setBoxDevice(bool isBox) { boxDevice = isBox; }
    // Whether the watch pauses while the device, full, holds plenty (the default): off for a
    // device that asks for sound in batches of its own.
    void setPaced(bool on) { pacing = on; }
    // The device is gone for good: logs, stops and tells the owner once.
    void lose(const eString &reason);
    const AudioFormat &configured() const { return format; }

private:
    void volumeChanged();
    void checkDrain();
    bool paced();
    void resumeWatch();

    eString errorText;
    bool boxDevice = false;
    AudioFormat format{};
    bool started = false;
    bool lost = false;
    bool anyWritten = false;
    double gain = 1.0;         // the host's volume, where this base applies it
    bool gainInDevice = false; // the backend applies it itself
    std::vector<char> scaled;  // the PCM at the host's volume, for writeDevice
    std::vector<int16_t> work; // its samples, aligned
    unsigned phase = 0;        // bytes written into the current sample (devices may cut one)
    unsigned char pendingHigh = 0;
    bool pacing = true;
    bool deviceFull = false; // the last write took less than it was given
    std::chrono::steady_clock::time_point heardUntil{}; // the delay estimate's end
    int estimatedDelayMs() const;
    bool isConfigured = false;
    std::unique_ptr<eTimer> drainTimer;
    std::unique_ptr<eTimer> setUpTimer; // ready before the set-up
    std::unique_ptr<eTimer> paceTimer;  // watching again once the device is down to less
};

#pragma GCC visibility pop

#endif
