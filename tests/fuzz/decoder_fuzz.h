// A decoder under any input: damaged and truncated frames or pages, in pieces of any size,
// decoded with any limit. Every call must end, take no more input than its limit, append
// exactly the PCM it reports, and leave a format the device can be set up for.
#ifndef QUENLORA_FUZZ_DECODER_FUZZ_H
#define QUENLORA_FUZZ_DECODER_FUZZ_H

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "eaudiodecoder.h"
#include "eiobuffer.h"

namespace fuzz
{
inline void check(bool holds, const char *decoder, const char *what)
{
    if (!holds) {
        fprintf(stderr, "%s: %s\n", decoder, what);
        abort();
    }
}

// The highest rate any of the decoders gives (AAC at 48 kHz with SBR: 96 kHz).
constexpr int highestRate = 192000;

using Maker = std::function<eAudioDecoder *(eIOBuffer &input, eIOBuffer &output)>;

inline int decodeAnything(const uint8_t *data, size_t size, const char *name, const Maker &make)
{
    FuzzedDataProvider input(data, size);
    eIOBuffer compressed(4096), pcm(65536);
    std::unique_ptr<eAudioDecoder> decoder(make(compressed, pcm));
    bool gaveUp = false;

    while (input.remaining_bytes() > 0) {
        const size_t piece = input.ConsumeIntegralInRange<size_t>(0, 16384);
        const int limit = input.ConsumeIntegralInRange(1, 65536);
        if (input.ConsumeIntegralInRange(0, 63) == 0) {
            decoder->resync();
            gaveUp = false;
        }
        const std::string bytes = input.ConsumeBytesAsString(piece);
        compressed.write(bytes.data(), static_cast<int>(bytes.size()));

        const int before = compressed.size();
        const int pcmBefore = pcm.size();
        const int result = decoder->decode(0, limit);
        const int taken = before - compressed.size();
        check(taken >= 0 && taken <= limit, name, "took more input than the limit");
        check(pcm.size() - pcmBefore == (result > 0 ? result : 0), name,
              "the PCM differs from the result");
        const AudioFormat &format = decoder->format;
        if (result > 0 && result % (2 * format.channels) != 0)
            fprintf(stderr, "%s: %d bytes at %d Hz on %d channel(s)\n", name, result,
                    format.sampleRate, format.channels);
        check(result <= 0 || result % (2 * format.channels) == 0, name,
              "a result of part of a frame");
        check(!gaveUp || result < 0, name, "decoded again after giving up");
        gaveUp = gaveUp || result < 0;
        check(decoder->minimumInput() >= 0, name, "a negative minimum input");
        check(format.sampleRate > 0 && format.sampleRate <= highestRate, name,
              "a sample rate no device has");
        check(format.channels >= 1 && format.channels <= 255, name, "a channel count of none");
        check(format.sampleFormat == AudioFormat::SampleS16, name,
              "a sample format other than native 16-bit");
        check(format.setupPending == 0, name, "a set-up flag");
        pcm.clear();
    }
    return 0;
}
} // namespace fuzz

#endif
