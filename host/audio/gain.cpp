#include "gain.h"

#include <cmath>

namespace audio
{

void scaleS16(const int16_t *in, int16_t *out, size_t samples, double gain)
{
    // In fixed point: 16 fractional bits are exact for every 5 % step.
    const int64_t factor = std::lround(gain * 65536.0);
    for (size_t i = 0; i < samples; ++i) {
        const int64_t product = in[i] * factor;
        // Halves round away from zero, so that the scale is the same for both signs.
        const int64_t rounded =
            product >= 0 ? (product + 32768) >> 16 : -((-product + 32768) >> 16);
        out[i] = static_cast<int16_t>(rounded);
    }
}

} // namespace audio
