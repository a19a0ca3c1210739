// Software volume for outputs whose device has none of its own.
#ifndef QUENLORA_AUDIO_GAIN_H
#define QUENLORA_AUDIO_GAIN_H

#include <cstddef>
#include <cstdint>

namespace audio
{

// Scales native-endian signed 16-bit samples by gain (0.0 to 1.0), rounding to the nearest.
void scaleS16(const int16_t *in, int16_t *out, size_t samples, double gain);

} // namespace audio

#endif
