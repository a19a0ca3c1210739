// A decoder under any input: damaged and truncated frames or pages, in pieces of any size,
// decoded with any limit. Every call must end, take no more input than its limit, append
// exactly the PCM it reports and no more than one call may make, and leave a format the
// device can be set up for; sound it holds back comes out in the calls that follow.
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
// The most one frame or block makes beyond the bound of a call: 2048 samples of the most
// channels played.
constexpr int largestFrame = 2048 * eAudioDecoder::maxChannels * 2;
// The calls one piece of input may take before the decoder says it needs more: held sound
// comes out in pieces of pcmPerCall, and no piece makes more than this many.
constexpr int callsPerPiece = 8192;

using Maker = std::function<eAudioDecoder *(eIOBuffer &input, eIOBuffer &output)>;

// One call: false when it made nothing (the rest waits for more input).
inline bool decodeOnce(eAudioDecoder &decoder, eIOBuffer &compressed, eIOBuffer &pcm, int limit,
                       const char *name, bool &gaveUp)
{
    const int before = compressed.size();
    const int pcmBefore = pcm.size();
    const int result = decoder.decode(0, limit);
    const int taken = before - compressed.size();
    check(taken >= 0 && taken <= limit, name, "took more input than the limit");
    check(pcm.size() - pcmBefore == (result > 0 ? result : 0), name,
          "the PCM differs from the result");
    check(result <= eAudioDecoder::pcmPerCall + largestFrame, name,
          "more PCM than one call may make");
    const AudioFormat &format = decoder.format;
    if (result > 0 && result % (2 * format.channels) != 0)
        fprintf(stderr, "%s: %d bytes at %d Hz on %d channel(s)\n", name, result, format.sampleRate,
                format.channels);
    check(result <= 0 || result % (2 * format.channels) == 0, name, "a result of part of a frame");
    check(!gaveUp || result < 0, name, "decoded again after giving up");
    gaveUp = gaveUp || result < 0;
    check(decoder.minimumInput() >= 0, name, "a negative minimum input");
    check(format.sampleRate > 0 && format.sampleRate <= highestRate, name,
          "a sample rate no device has");
    check(format.channels >= 1 && format.channels <= eAudioDecoder::maxChannels, name,
          "a channel count no output plays");
    check(format.sampleFormat == AudioFormat::SampleS16, name,
          "a sample format other than native 16-bit");
    check(format.setupPending == 0, name, "a set-up flag");
    pcm.clear();
    return result > 0;
}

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
        // Once as the player calls it for a delivery, then again while it says it holds sound.
        for (int call = 0; call == 0 || (!decoder->minimumInput() && !gaveUp); ++call) {
            check(call < callsPerPiece, name, "held sound that never comes out");
            if (!decodeOnce(*decoder, compressed, pcm, limit, name, gaveUp))
                break;
        }
    }
    return 0;
}

} // namespace fuzz

#endif
