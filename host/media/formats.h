// The stream formats the radio decodes, each once: its name, the content types servers give
// it, how its first bytes are told, and its decoder's maker. The decoder factory, the station
// lookup (through eAudioDecoder::looksLikeAudio) and the directory (eAudioDecoder::decodes) ask
// this table; a new format is one entry here and its decoder's files.
#ifndef QUENLORA_MEDIA_FORMATS_H
#define QUENLORA_MEDIA_FORMATS_H

#include "eaudiodecoder.h"

namespace media
{

struct Format {
    const char *name; // as the log says it: "MP3"
    // The content types that name it (compared in any letter case, parameters dropped),
    // ending with null.
    const char *const *contentTypes;
    // The names station directories give its codec ("MP3", "AAC+"), in any letter case,
    // ending with null.
    const char *const *codecNames;
    // For formats of frames in a row: the length of the frame whose header is at (at least
    // six bytes readable), or 0 where none starts; and whether two headers are of one stream.
    // Null for a format told by a mark (Ogg's "OggS").
    int (*frameLength)(const unsigned char *at);
    bool (*sameStream)(const unsigned char *a, const unsigned char *b);
    // A mark anywhere in the first bytes that tells the format (null: none).
    const char *mark;
    eAudioDecoder *(*make)(eIOBuffer &input, eIOBuffer &output);
};

// Every format, the one streams are taken for when nothing else tells first.
extern const Format formats[];
extern const int formatCount;

// The format a content type names ("audio/aacp; charset=..." counts as "audio/aacp"), or null.
const Format *formatOfType(const char *contentType);
// The format a directory's codec name names, or null.
const Format *formatOfCodec(const char *codecName);

} // namespace media

#endif
