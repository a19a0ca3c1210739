// The Ogg Vorbis and Opus decoder under any input (see decoder_fuzz.h).
#include "decoder_fuzz.h"
#include "decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz::decodeAnything(data, size, "ogg decoder", [](eIOBuffer &in, eIOBuffer &out) {
        return new eAudioDecoderOgg(in, out);
    });
}
