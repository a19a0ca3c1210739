// The OSS backend: the box's device file (/dev/sound/dsp, or the path it maps to).
#ifndef QUENLORA_AUDIO_OSS_OUTPUT_H
#define QUENLORA_AUDIO_OSS_OUTPUT_H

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

    int fd = -1;
    // Set once the device has said it cannot tell its delay (a file, a pipe): not asked again.
    bool delayUntold = false;
    std::unique_ptr<eSocketNotifier> notifier;
};

} // namespace audio

#endif
