// The decoder for a stream, chosen by what its server says it is.
#include "eaudiodecoder.h"

eAudioDecoder *eAudioDecoder::create(const char *, eIOBuffer &input, eIOBuffer &output)
{
    // MP3 is the one format decoded so far; the content type will choose among others.
    return new eAudioDecoderMP3(input, output);
}
