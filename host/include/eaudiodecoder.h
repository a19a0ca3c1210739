// Audio decoders: compressed bytes from one buffer, PCM into another.
#ifndef QUENLORA_EAUDIODECODER_H
#define QUENLORA_EAUDIODECODER_H

// The plug-in is built with hidden visibility; what it uses of the host stays visible.
#pragma GCC visibility push(default)

#include <cstdint>
#include <memory>

#include "eaudioformat.h"
#include "sigc_compat.h"

class eIOBuffer;

class eAudioDecoder : public SigC::Object
{
public:
    eAudioDecoder(eIOBuffer &input, eIOBuffer &output);
    virtual ~eAudioDecoder();
    // A decoder for a stream of this content type (null or "" when the server named none).
    static eAudioDecoder *create(const char *contentType, eIOBuffer &input, eIOBuffer &output);
    // Whether streams of this content type can be decoded.
    static bool decodes(const char *contentType);
    // Whether streams of the codec a station directory names ("MP3", "AAC+", "OPUS") can be.
    static bool decodesCodec(const char *codecName);
    // Whether a body's first bytes (at least looksLikeAudioBytes of them) start a stream of a
    // format the radio decodes (an ID3 tag, an Ogg page, an MPEG audio or ADTS frame header),
    // which no playlist does.
    static bool looksLikeAudio(const char *data, int length);
    static constexpr int looksLikeAudioBytes = 6;
    // The PCM one decode call appends at most, give or take one frame (a Vorbis packet is
    // cut to it too): a few bytes of a stream can make a great deal of sound, and a call must
    // give the loop back soon whatever the bytes say.
    static constexpr int pcmPerCall = 65536;
    // The most channels a stream may have; one of more is refused (refusedChannels).
    static constexpr int maxChannels = 8;
    // The sample rates a stream may have; one outside them is refused (refusedRate): a header
    // that claims 1 Hz would have a card's 48 kHz made of it by the thousandfold.
    static constexpr int minSampleRate = 8000;
    static constexpr int maxSampleRate = 192000;
    static bool playableRate(long rate) { return rate >= minSampleRate && rate <= maxSampleRate; }

    // Consumes at most limit bytes of input (whole frames) and appends their PCM to output,
    // stopping once it has made pcmPerCall bytes; then minimumInput() is 0 and the next call
    // goes on with what was taken, before it takes more input. Returns the PCM bytes produced,
    // or a negative value when it can go no further. All PCM of one call is in one format, the
    // one format tells after the call: at a change of format a call ends early, and the next
    // goes on in the new one.
    virtual int decode(int flags, int limit) = 0;
    // Forgets partial input (after a seek or a change of stream).
    virtual void resync() = 0;
    // The input needed before decode can make progress.
    virtual int minimumInput() = 0;
    // What the server says the stream is (its Content-Type), where it says it in time: before
    // the first decode.
    virtual void setContentType(const char *) {}

    AudioFormat format;
    // Set when decode gave up because the stream is of no format decoded here.
    bool unsupportedStream = false;
    // The channel count of a stream refused for having more than maxChannels (0: none was).
    int refusedChannels = 0;
    // The sample rate of a stream refused for being outside the playable ones (0: none was).
    long refusedRate = 0;
    // The song a stream names in itself (Ogg comments: "Artist - Title"); ICY streams name it
    // in their metadata instead.
    SigC::Signal1<void, const char *> titleFound;

protected:
    eIOBuffer &input;
    eIOBuffer &output;
};

class eAudioDecoderMP3 : public eAudioDecoder
{
public:
    eAudioDecoderMP3(eIOBuffer &input, eIOBuffer &output);
    ~eAudioDecoderMP3() override;
    int decode(int flags, int limit) override;
    void resync() override;
    int minimumInput() override;

    struct Engine;

private:
    std::unique_ptr<Engine> engine;
};

#pragma GCC visibility pop

#endif
