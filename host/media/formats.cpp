/*
 * Holds the formats the host decodes: content types, codec names, a maker for the decoder, and
 * either frame-header tests or a mark to find the format by. formatOfType and formatOfCodec find
 * an entry by name regardless of case.
 */
#include "formats.h"

#include <strings.h>

#include <string>

#include "decoders.h"

namespace media
{
namespace
{
// The length of the MPEG audio frame (layers II and III) whose header is at, or 0.
int mpegFrameLength(const unsigned char *at)
{
    static const int layer3Kbps[2][16] = {
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
    static const int layer2Kbps[16] = {0,   32,  48,  56,  64,  80,  96,  112,
                                       128, 160, 192, 224, 256, 320, 384, 0};
    static const int rates[3] = {44100, 48000, 32000};
    if (at[0] != 0xFF || (at[1] & 0xE0) != 0xE0)
        return 0;
    const int version = (at[1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (at[1] >> 1) & 3;   // 1: III, 2: II
    const int bitrateIndex = at[2] >> 4;
    const int rateIndex = (at[2] >> 2) & 3;
    if (version == 1 || (layer != 1 && layer != 2) || bitrateIndex == 0 || bitrateIndex == 15 ||
        rateIndex == 3)
        return 0;
    // MPEG-2 halves the rate and MPEG-2.5 quarters it: index 1 in MPEG-2 gives 48000 >> 1 = 24000.
    const int rate = rates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const int padding = (at[2] >> 1) & 1;
    if (layer == 2) // layer II: the same table for every version here
        return 144000 * layer2Kbps[bitrateIndex] / rate + padding;
    const int kbps = layer3Kbps[version == 3 ? 0 : 1][bitrateIndex];
    // MPEG-1 layer III at 128 kbps and 44100 Hz gives 144000 * 128 / 44100 = 417 in integers, 418
    // with padding; MPEG-2 and 2.5 take the second row and 72000.
    return (version == 3 ? 144000 : 72000) * kbps / rate + padding;
}

// The same version, layer and sampling rate.
bool sameMpegStream(const unsigned char *a, const unsigned char *b)
{
    // Masking bit 0 lets frames with and without a CRC match.
    return (a[1] & 0xFE) == (b[1] & 0xFE) && ((a[2] ^ b[2]) & 0x0C) == 0;
}

// The length of the ADTS frame whose header is at, or 0.
int adtsFrameLength(const unsigned char *at)
{
    if (at[0] != 0xFF || (at[1] & 0xF6) != 0xF0)
        return 0;
    const int length = ((at[3] & 0x03) << 11) | (at[4] << 3) | (at[5] >> 5);
    // A length of 9 or less, or a rate index of 12 and up, is not taken as a frame.
    return length > 9 && ((at[2] >> 2) & 0x0F) <= 11 ? length : 0;
}

// The same MPEG version and sampling rate.
bool sameAdtsStream(const unsigned char *a, const unsigned char *b)
{
    // Only the rate index is compared in the third byte, so profile and channel configuration may
    // differ between frames.
    return (a[1] & 0xFE) == (b[1] & 0xFE) && ((a[2] ^ b[2]) & 0x3C) == 0;
}

template <class Decoder> eAudioDecoder *make(eIOBuffer &input, eIOBuffer &output)
{
    return new Decoder(input, output);
}

// Each list ends in nullptr, where named stops.
const char *const mp3Types[] = {"audio/mpeg", "audio/mp3", "audio/mpeg3", "audio/x-mpeg", nullptr};
const char *const aacTypes[] = {"audio/aac",    "audio/aacp",       "audio/x-aac",
                                "audio/x-aacp", "application/aacp", nullptr};
const char *const oggTypes[] = {"application/ogg",    "audio/ogg",  "audio/x-ogg",
                                "video/ogg",          "audio/opus", "audio/vorbis",
                                "audio/x-vorbis+ogg", nullptr};
const char *const mp3Codecs[] = {"MP3", nullptr};
const char *const aacCodecs[] = {"AAC", "AAC+", "HE-AAC", nullptr};
const char *const oggCodecs[] = {"OGG", "OPUS", "VORBIS", nullptr};

bool named(const char *const *names, const char *name)
{
    for (; *names; ++names)
        if (strcasecmp(name, *names) == 0)
            return true;
    return false;
}
} // namespace

// Order counts: the factory takes formats[0] as MP3 for ID3 tags and tries frame formats in this
// order after the named one. Ogg has no frame tests and is found only by its mark.
const Format formats[] = {
    {"MP3", mp3Types, mp3Codecs, mpegFrameLength, sameMpegStream, nullptr, make<eAudioDecoderMP3>},
    {"AAC", aacTypes, aacCodecs, adtsFrameLength, sameAdtsStream, nullptr, make<eAudioDecoderAAC>},
    {"Ogg", oggTypes, oggCodecs, nullptr, nullptr, "OggS", make<eAudioDecoderOgg>},
};
const int formatCount = sizeof formats / sizeof formats[0];

const Format *formatOfType(const char *contentType)
{
    if (!contentType)
        return nullptr;
    std::string type(contentType);
    // Parameters after ';' are dropped, then trailing blanks, so "audio/aacp; charset=x" looks up
    // "audio/aacp".
    type = type.substr(0, type.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t'))
        type.pop_back();
    for (const Format &format : formats)
        if (named(format.contentTypes, type.c_str()))
            return &format;
    return nullptr;
}

const Format *formatOfCodec(const char *codecName)
{
    if (!codecName)
        return nullptr;
    for (const Format &format : formats)
        if (named(format.codecNames, codecName))
            return &format;
    return nullptr;
}

} // namespace media
