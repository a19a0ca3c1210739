// The OSS converter with the rates and channel counts decoders give and cards answer, and PCM
// of any length: every call appends at most its bound, takes at least one frame, and all the
// frames given are taken.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "eaudiodecoder.h"
#include "pcm_converter.h"

namespace
{
const int rates[] = {8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000, 192000};
const int rateCount = sizeof rates / sizeof rates[0];
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const int from = rates[data[0] % rateCount], to = rates[data[1] % rateCount];
    const int fromChannels = 1 + data[2] % eAudioDecoder::maxChannels;
    const int toChannels = 1 + data[3] % 2;
    data += 4;
    size -= 4;
    const size_t frameBytes = sizeof(int16_t) * fromChannels;
    const long frames = (long)(size / frameBytes);
    std::vector<int16_t> pcm(frames * fromChannels);
    if (frames)
        memcpy(pcm.data(), data, frames * frameBytes);
    audio::PcmConverter converter(from, fromChannels, to, toChannels);
    if (!converter.ok())
        return 0;
    long given = 0;
    while (given < frames) {
        std::vector<char> out;
        const long taken =
            converter.convert(pcm.data() + given * fromChannels, frames - given, out);
        if (taken <= 0 || taken > frames - given ||
            out.size() > (size_t)(audio::PcmConverter::mostFramesOut + 256) * toChannels * 2)
            abort();
        given += taken;
    }
    return 0;
}
