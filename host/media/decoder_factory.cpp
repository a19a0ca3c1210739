// The decoder for a stream, chosen by what its server says it is.
#include "eaudiodecoder.h"

#include <strings.h>

eAudioDecoder *eAudioDecoder::create(const char *, eIOBuffer &input, eIOBuffer &output)
{
    // MP3 is the one format decoded so far; the content type will choose among others.
    return new eAudioDecoderMP3(input, output);
}

bool eAudioDecoder::decodes(const char *contentType)
{
    static const char *const mp3Types[] = {"audio/mpeg", "audio/mp3", "audio/mpeg3",
                                           "audio/x-mpeg"};
    if (!contentType)
        return false;
    for (const char *type : mp3Types)
        if (strcasecmp(contentType, type) == 0)
            return true;
    return false;
}
