// The choice of decoder under any input, after any Content-Type (see decoder_fuzz.h): the
// first byte picks the type the server names.
#include "decoder_fuzz.h"

namespace
{
const char *const types[] = {nullptr,      "audio/mpeg", "audio/aacp", "application/ogg",
                             "audio/opus", "text/plain", "video/mp4",  "audio/aac; x"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!size)
        return 0;
    const char *type = types[data[0] % (sizeof types / sizeof types[0])];
    return fuzz::decodeAnything(
        data + 1, size - 1, "format choice",
        [type](eIOBuffer &in, eIOBuffer &out) { return eAudioDecoder::create(type, in, out); });
}
