// The host's decoders beside MP3 (whose class the plug-in's header declares), made by the
// factory in decoder_factory.cpp.
#ifndef QUENLORA_MEDIA_DECODERS_H
#define QUENLORA_MEDIA_DECODERS_H

#include <ogg/ogg.h>

#include <memory>

#include "eaudiodecoder.h"

// AAC and HE-AAC v1/v2 (SBR, PS) in ADTS frames, with libfaad2.
class eAudioDecoderAAC : public eAudioDecoder
{
public:
    eAudioDecoderAAC(eIOBuffer &input, eIOBuffer &output);
    ~eAudioDecoderAAC() override;
    int decode(int flags, int limit) override;
    void resync() override;
    int minimumInput() override;

    struct Engine;

private:
    std::unique_ptr<Engine> engine;
};

// Ogg Vorbis and Ogg Opus, chained streams included (each logical stream may be either).
class eAudioDecoderOgg : public eAudioDecoder
{
public:
    eAudioDecoderOgg(eIOBuffer &input, eIOBuffer &output);
    ~eAudioDecoderOgg() override;
    int decode(int flags, int limit) override;
    void resync() override;
    int minimumInput() override;

    struct Engine;

private:
    int decodePacket(ogg_packet &packet, int produced);
    bool startStream(ogg_packet &packet);
    int vorbisPacket(ogg_packet &packet, int produced);
    int vorbisSound(int produced);
    int opusPacket(ogg_packet &packet);
    void setFormat(int rate, int channels);

    std::unique_ptr<Engine> engine;
};

#endif
