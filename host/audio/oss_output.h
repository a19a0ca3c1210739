// The OSS backend: the box's device file (/dev/sound/dsp, or the path it maps to).
#ifndef QUENLORA_AUDIO_OSS_OUTPUT_H
#define QUENLORA_AUDIO_OSS_OUTPUT_H

#include <memory>
#include <string>
#include <vector>

#include "eaudiooutput.h"
#include "emainloop.h"
#include "pcm_converter.h"

namespace audio
{

class OssOutput : public eAudioOutput
{
public:
    // The device file chosen, or (with the reason others were not taken) the last resort of
    // the automatic choice, which then fails to open with that reason.
    OssOutput() { setBoxDevice(true); }
    explicit OssOutput(std::string lastResortBecause)
        : lastResortReason(std::move(lastResortBecause))
    {
    }
    ~OssOutput() override;

private:
    bool openDevice() override;
    void configureDevice(AudioFormat &format) override;
    void watchDevice(bool on) override;
    int writeDevice(const void *pcm, int bytes) override;
    int deviceDelayMs() override;
    bool resetDevice() override;

    void writable(int events);
    int writeSome(const void *data, size_t bytes);
    int writePending();

    std::string lastResortReason;
    int fd = -1;
    // What the device answered to the set-up; where its rate or channels are not the
    // stream's, the PCM is converted, and what the device has not taken of it waits here.
    AudioFormat deviceFormat{};
    std::unique_ptr<PcmConverter> converter;
    std::vector<char> pending;
    // Set once the device has said it cannot tell its delay (a file, a pipe): not asked again.
    bool delayUntold = false;
    std::unique_ptr<eSocketNotifier> notifier;
};

} // namespace audio

#endif
