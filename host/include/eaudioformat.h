// The PCM a decoder produces and an audio output plays.
#ifndef QUENLORA_EAUDIOFORMAT_H
#define QUENLORA_EAUDIOFORMAT_H

#include <cstdint>

struct AudioFormat {
    // Sample formats, in the decoders' own terms.
    enum Sample : int32_t {
        SampleUnknown = 0, // none yet, or one the device answered that is none of these
        SampleS16 = 1,     // signed 16-bit, native byte order, channels interleaved
    };

    int32_t sampleRate;   // samples per second
    int32_t channels;     // channel count
    int32_t sampleFormat; // one of Sample
    int32_t setupPending; // always 0 from a decoder: the device needs no set-up at every write

    // Bytes of one sample of one channel, 0 for an unknown format.
    int sampleBytes() const { return sampleFormat == SampleS16 ? 2 : 0; }
    // Bytes of one frame (a sample of every channel).
    int frameBytes() const { return sampleBytes() * channels; }
};

#endif
