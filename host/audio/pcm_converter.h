// Converts 16-bit interleaved PCM to another rate and channel count, for a device that takes
// neither the stream's rate nor its channels (an OSS device answers the set-up with what it
// plays). The rate with libsoxr: high quality at little CPU, which a box's processor needs,
// and a small library; its OpenMP threads are not used (one thread). The library is loaded at
// the first conversion.
#ifndef QUENLORA_AUDIO_PCM_CONVERTER_H
#define QUENLORA_AUDIO_PCM_CONVERTER_H

#include <cstdint>
#include <vector>

struct soxr;

namespace audio
{

class PcmConverter
{
public:
    PcmConverter(int fromRate, int fromChannels, int toRate, int toChannels);
    ~PcmConverter();
    PcmConverter(const PcmConverter &) = delete;
    PcmConverter &operator=(const PcmConverter &) = delete;

    // False when the resampler could not be made (the device then gets the PCM as it is).
    bool ok() const { return resampler != nullptr || fromRate == toRate; }
    // The most frames one call appends, whatever the ratio of the rates.
    static constexpr long mostFramesOut = 16384;
    // Converts whole frames of pcm, at most frames of them, appending the result to out;
    // returns the frames taken. A call takes no more than makes mostFramesOut (but always one
    // frame at least): the caller hands over the rest again.
    long convert(const int16_t *pcm, long frames, std::vector<char> &out);
    // Forgets what the resampler holds (after a reset of the device).
    void clear();

private:
    int fromRate, fromChannels, toRate, toChannels;
    soxr *resampler = nullptr;
    std::vector<int16_t> mapped; // the frames in the device's channel count
    std::vector<int16_t> resampled;
};

} // namespace audio

#endif
