// The OSS backend: the box's device file (/dev/sound/dsp, or the path it maps to).
#ifndef QUENLORA_AUDIO_OSS_OUTPUT_H
#define QUENLORA_AUDIO_OSS_OUTPUT_H

#include <chrono>
#include <memory>

#include "eaudiooutput.h"
#include "emainloop.h"

namespace audio
{

class OssOutput : public eAudioOutput
{
public:
    OssOutput() = default;
    ~OssOutput() override;

private:
    bool openDevice() override;
    void configureDevice(AudioFormat &format) override;
    void watchDevice(bool on) override;
    int writeDevice(const void *pcm, int bytes) override;
    int deviceDelayMs() override;
    bool resetDevice() override;

    void writable(int events);
    // Moves on the moment when what was written will have been heard.
    void heard(int bytes);
    using Clock = std::chrono::steady_clock;

    int fd = -1;
    std::unique_ptr<eSocketNotifier> notifier;
    Clock::time_point heardUntil{};
};

} // namespace audio

#endif
