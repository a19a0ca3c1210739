// eAudioDecoderOgg: pages are found with libogg; the first logical stream that carries Vorbis
// or Opus is decoded (libvorbis, libopus at 48 kHz), and when it ends the next one in the
// chain starts afresh, with its own headers, format and comments. Pages before the first
// headers (a listener who joined in the middle) and pages of other streams are passed over;
// a lost page or a CRC error costs its packets, nothing more. The PCM is 16-bit, native byte
// order, rounded and clipped as the Vorbis and Opus tools write it, without the encoder's
// priming samples and with the stream's end trimmed to its last granule position.
#include <ogg/ogg.h>
#include <opus/opus.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "decoders.h"
#include "edebug.h"
#include "eiobuffer.h"

namespace
{
// Input that yields no sound for this long is not an Ogg audio stream.
constexpr long junkLimit = 65536;
constexpr int opusRate = 48000;
// The longest Opus packet: 120 ms at 48 kHz.
constexpr int opusLongestFrame = 5760;

short toSample(float value)
{
    const float scaled = value * 32768.0f;
    if (scaled >= 32767.0f)
        return 32767;
    if (scaled <= -32768.0f)
        return -32768;
    return static_cast<short>(lrintf(scaled));
}

unsigned le16(const unsigned char *at)
{
    return at[0] | (unsigned(at[1]) << 8);
}

uint32_t le32(const unsigned char *at)
{
    return le16(at) | (uint32_t(le16(at + 2)) << 16);
}

// "ARTIST - TITLE" from comments as NAME=value pairs; empty without a title.
std::string songOf(const std::vector<std::string> &comments)
{
    std::string artist, title;
    for (const std::string &comment : comments) {
        const size_t equals = comment.find('=');
        if (equals == std::string::npos)
            continue;
        std::string name = comment.substr(0, equals);
        for (char &c : name)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        if (name == "ARTIST" && artist.empty())
            artist = comment.substr(equals + 1);
        else if (name == "TITLE" && title.empty())
            title = comment.substr(equals + 1);
    }
    if (title.empty())
        return artist;
    return artist.empty() ? title : artist + " - " + title;
}

// The comments of an OpusTags packet, each bounded by the packet.
std::vector<std::string> opusComments(const unsigned char *data, long bytes)
{
    std::vector<std::string> comments;
    if (bytes < 16)
        return comments;
    long at = 8;
    const uint32_t vendor = le32(data + at);
    if (vendor > static_cast<uint32_t>(bytes - at - 8))
        return comments;
    at += 4 + vendor;
    const uint32_t count = le32(data + at);
    at += 4;
    for (uint32_t i = 0; i < count && at + 4 <= bytes; ++i) {
        const uint32_t length = le32(data + at);
        at += 4;
        if (length > static_cast<uint32_t>(bytes - at))
            break;
        comments.emplace_back(reinterpret_cast<const char *>(data + at), length);
        at += length;
    }
    return comments;
}
} // namespace

struct eAudioDecoderOgg::Engine {
    enum Codec { None, Vorbis, Opus, Other };

    ogg_sync_state sync;
    ogg_stream_state stream;
    bool streamOpen = false;
    Codec codec = None;
    int headers = 0; // header packets read of the current stream

    vorbis_info vorbisInfo;
    vorbis_comment vorbisComment;
    bool vorbisHeadersOpen = false; // vorbisInfo and vorbisComment hold what is to be freed
    vorbis_dsp_state vorbisDsp;
    vorbis_block vorbisBlock;
    bool vorbisReady = false;

    OpusDecoder *opus = nullptr;
    int opusChannels = 0;
    long opusSkip = 0; // priming samples still to drop
    long opusPreSkip = 0;
    std::vector<float> opusPcm;

    // Samples (per channel) given out of the current stream, and the most it holds
    // (-1: not known yet; its last page tells).
    int64_t emitted = 0;
    int64_t lastSample = -1;
    long junk = 0;
    bool exhausted = false;
    std::vector<short> pcm;
    // The current stream's last page is in: it ends once its packets are decoded.
    bool endPending = false;
    // The format of a stream whose sound has not started yet, and whether a call stopped
    // early at it, leaving packets and pages for the next call.
    bool formatPending = false;
    AudioFormat nextFormat{};
    bool more = false;

    Engine() { ogg_sync_init(&sync); }
    void closeVorbisHeaders()
    {
        if (!vorbisHeadersOpen)
            return;
        vorbis_comment_clear(&vorbisComment);
        vorbis_info_clear(&vorbisInfo);
        vorbisHeadersOpen = false;
    }
    ~Engine()
    {
        endStream();
        ogg_sync_clear(&sync);
    }
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    void endStream()
    {
        if (vorbisReady) {
            vorbis_block_clear(&vorbisBlock);
            vorbis_dsp_clear(&vorbisDsp);
            vorbisReady = false;
        }
        closeVorbisHeaders();
        if (opus) {
            opus_decoder_destroy(opus);
            opus = nullptr;
        }
        if (streamOpen)
            ogg_stream_clear(&stream);
        streamOpen = false;
        endPending = false;
        codec = None;
        headers = 0;
        emitted = 0;
        lastSample = -1;
    }
};

eAudioDecoderOgg::eAudioDecoderOgg(eIOBuffer &input, eIOBuffer &output)
    : eAudioDecoder(input, output), engine(std::make_unique<Engine>())
{
}

eAudioDecoderOgg::~eAudioDecoderOgg() = default;

int eAudioDecoderOgg::minimumInput()
{
    return engine->more ? 0 : 1;
}

void eAudioDecoderOgg::resync()
{
    engine->endStream();
    ogg_sync_reset(&engine->sync);
    engine->junk = 0;
    engine->exhausted = false;
    engine->formatPending = false;
    engine->more = false;
}

namespace
{
// Appends count samples per channel of interleaved PCM, less what lies beyond the stream's
// last sample; the bytes appended.
int emit(eAudioDecoderOgg::Engine &e, eIOBuffer &output, const short *samples, long count,
         int channels, AudioFormat &format)
{
    if (e.formatPending) {
        format = e.nextFormat;
        e.formatPending = false;
    }
    if (e.lastSample >= 0)
        count = std::max<int64_t>(0, std::min<int64_t>(count, e.lastSample - e.emitted));
    if (count <= 0)
        return 0;
    e.emitted += count;
    const int bytes = static_cast<int>(count * channels * sizeof(short));
    output.write(samples, bytes);
    e.junk = 0;
    return bytes;
}
} // namespace

int eAudioDecoderOgg::decode(int, int limit)
{
    Engine &e = *engine;
    if (e.exhausted)
        return -1;
    // A call that stopped early left sound, packets or pages: they come before more input.
    const int take = e.more ? 0 : std::min(limit, input.size());
    if (take > 0) {
        char *buffer = ogg_sync_buffer(&e.sync, take);
        input.read(buffer, take);
        ogg_sync_wrote(&e.sync, take);
        e.junk += take;
    }

    e.more = false;
    int produced = vorbisSound(0);
    if (e.more)
        return produced;
    for (;;) {
        // The packets of the pages taken in so far, first.
        ogg_packet packet;
        int got;
        while (e.streamOpen && (got = ogg_stream_packetpeek(&e.stream, &packet)) != 0) {
            if (got > 0 && ((e.formatPending && produced > 0) || produced >= pcmPerCall)) {
                e.more = true; // the new format's sound, or the rest, starts the next call
                break;
            }
            ogg_stream_packetout(&e.stream, &packet);
            if (got > 0)
                produced +=
                    decodePacket(packet, produced); // (a gap: the packets of a lost page are gone)
        }
        if (e.more)
            break;
        if (e.endPending)
            e.endStream();

        ogg_page page;
        const int found = ogg_sync_pageout(&e.sync, &page);
        if (found == 0)
            break; // the rest of the page comes later
        if (found < 0)
            continue; // bytes skipped to the next page
        const int serial = ogg_page_serialno(&page);
        // A new logical stream: the first, the next in the chain, or one after a lost end.
        if (ogg_page_bos(&page) &&
            (!e.streamOpen || e.codec == Engine::None || e.codec == Engine::Other ||
             (serial != e.stream.serialno && e.emitted > 0))) {
            e.endStream();
            ogg_stream_init(&e.stream, serial);
            e.streamOpen = true;
        }
        if (!e.streamOpen || serial != e.stream.serialno)
            continue; // before the first headers, or another stream of a multiplex
        if (ogg_page_eos(&page)) {
            e.lastSample =
                ogg_page_granulepos(&page) - (e.codec == Engine::Opus ? e.opusPreSkip : 0);
            e.endPending = true;
        }
        ogg_stream_pagein(&e.stream, &page);
        if (e.codec != Engine::Other)
            e.junk = 0; // a page of the stream played: its headers may be long (comments)
    }

    if (e.junk > junkLimit) {
        eDebug("[Ogg] no sound in %ld bytes: giving up", e.junk);
        e.exhausted = true;
        return produced ? produced : -1;
    }
    return produced;
}

// A stream's format takes effect with its first sound (emit).
void eAudioDecoderOgg::setFormat(int rate, int channels)
{
    Engine &e = *engine;
    e.nextFormat = AudioFormat{rate, channels, AudioFormat::SampleS16, 0};
    e.formatPending = true;
    eDebug("[Ogg] format %d Hz, %d channel(s)", rate, channels);
}

// produced: the PCM the call has made before this packet.
int eAudioDecoderOgg::decodePacket(ogg_packet &packet, int produced)
{
    Engine &e = *engine;
    if (e.codec == Engine::None && !startStream(packet))
        return 0;
    if (e.codec == Engine::Vorbis)
        return vorbisPacket(packet, produced);
    if (e.codec == Engine::Opus)
        return opusPacket(packet);
    return 0; // a stream of another kind (Theora, FLAC, ...) plays nothing
}

// The first packet of a logical stream tells its codec.
bool eAudioDecoderOgg::startStream(ogg_packet &packet)
{
    Engine &e = *engine;
    const unsigned char *data = packet.packet;
    if (packet.bytes >= 7 && data[0] == 1 && std::memcmp(data + 1, "vorbis", 6) == 0) {
        e.codec = Engine::Vorbis;
        vorbis_info_init(&e.vorbisInfo);
        vorbis_comment_init(&e.vorbisComment);
        e.vorbisHeadersOpen = true;
        return true;
    }
    if (packet.bytes >= 19 && std::memcmp(data, "OpusHead", 8) == 0) {
        const int channels = data[9];
        const int family = data[18];
        if (family != 0 || channels < 1 || channels > 2) {
            eDebug("[Ogg] Opus with %d channels (mapping %d) is not decoded", channels, family);
            e.codec = Engine::Other;
            return false;
        }
        int error = OPUS_OK;
        e.opus = opus_decoder_create(opusRate, channels, &error);
        if (!e.opus) {
            eDebug("[Ogg] no Opus decoder: %s", opus_strerror(error));
            e.codec = Engine::Other;
            return false;
        }
        // The header's gain (Q7.8 dB) is part of the stream's level.
        const int gain = static_cast<int16_t>(le16(data + 16));
        if (gain)
            opus_decoder_ctl(e.opus, OPUS_SET_GAIN(gain));
        e.codec = Engine::Opus;
        e.opusChannels = channels;
        e.opusPreSkip = e.opusSkip = le16(data + 10);
        e.headers = 1;
        e.junk = 0;
        setFormat(opusRate, channels);
        return false; // the head is no sound
    }
    eDebug("[Ogg] a logical stream of another kind: passed over");
    e.codec = Engine::Other;
    return false;
}

int eAudioDecoderOgg::vorbisPacket(ogg_packet &packet, int produced)
{
    Engine &e = *engine;
    if (e.headers < 3) {
        if (vorbis_synthesis_headerin(&e.vorbisInfo, &e.vorbisComment, &packet) != 0) {
            eDebug("[Ogg] a Vorbis header that is none: the stream is passed over");
            e.codec = Engine::Other;
            e.closeVorbisHeaders();
            return 0;
        }
        if (e.vorbisInfo.channels > maxChannels) {
            eDebug("[Ogg] Vorbis with %d channels is not played", e.vorbisInfo.channels);
            refusedChannels = e.vorbisInfo.channels;
            e.codec = Engine::Other;
            e.closeVorbisHeaders();
            return 0;
        }
        if (!playableRate(e.vorbisInfo.rate)) {
            eDebug("[Ogg] Vorbis at %ld Hz is not played", e.vorbisInfo.rate);
            refusedRate = e.vorbisInfo.rate;
            e.codec = Engine::Other;
            e.closeVorbisHeaders();
            return 0;
        }
        e.junk = 0;
        if (++e.headers < 3)
            return 0;
        if (vorbis_synthesis_init(&e.vorbisDsp, &e.vorbisInfo) != 0) {
            eDebug("[Ogg] the Vorbis headers cannot be played: the stream is passed over");
            e.codec = Engine::Other;
            e.closeVorbisHeaders();
            return 0;
        }
        vorbis_block_init(&e.vorbisDsp, &e.vorbisBlock);
        e.vorbisReady = true;
        setFormat(static_cast<int>(e.vorbisInfo.rate), e.vorbisInfo.channels);
        std::vector<std::string> comments;
        for (int i = 0; i < e.vorbisComment.comments; ++i)
            comments.emplace_back(e.vorbisComment.user_comments[i],
                                  e.vorbisComment.comment_lengths[i]);
        const std::string song = songOf(comments);
        if (!song.empty())
            titleFound.emit(song.c_str());
        return 0;
    }
    if (vorbis_synthesis(&e.vorbisBlock, &packet) != 0 ||
        vorbis_synthesis_blockin(&e.vorbisDsp, &e.vorbisBlock) != 0)
        return 0; // a damaged packet: its sound is lost
    return vorbisSound(produced);
}

// The sound libvorbis holds, as far as the call's PCM reaches (produced: made so far); what is
// left waits in the library for the next call (more).
int eAudioDecoderOgg::vorbisSound(int produced)
{
    Engine &e = *engine;
    if (!e.vorbisReady)
        return 0;
    const int made = produced;
    float **channels = nullptr;
    int count;
    const int channelCount = e.vorbisInfo.channels;
    const int frameBytes = channelCount * static_cast<int>(sizeof(short));
    while ((count = vorbis_synthesis_pcmout(&e.vorbisDsp, &channels)) > 0) {
        if (produced >= pcmPerCall) {
            e.more = true;
            break;
        }
        count = std::min(count, std::max(1, (pcmPerCall - produced) / frameBytes));
        e.pcm.resize(static_cast<size_t>(count) * channelCount);
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < channelCount; ++c)
                e.pcm[static_cast<size_t>(i) * channelCount + c] = toSample(channels[c][i]);
        produced += emit(e, output, e.pcm.data(), count, channelCount, format);
        vorbis_synthesis_read(&e.vorbisDsp, count);
    }
    return produced - made;
}

int eAudioDecoderOgg::opusPacket(ogg_packet &packet)
{
    Engine &e = *engine;
    if (e.headers == 1) {
        e.headers = 2;
        if (packet.bytes >= 8 && std::memcmp(packet.packet, "OpusTags", 8) == 0) {
            e.junk = 0;
            const std::string song = songOf(opusComments(packet.packet, packet.bytes));
            if (!song.empty())
                titleFound.emit(song.c_str());
            return 0;
        }
    }
    e.opusPcm.resize(static_cast<size_t>(opusLongestFrame) * e.opusChannels);
    const int count =
        opus_decode_float(e.opus, packet.packet, static_cast<opus_int32>(packet.bytes),
                          e.opusPcm.data(), opusLongestFrame, 0);
    if (count <= 0)
        return 0; // a damaged packet
    const long skipped = std::min<long>(e.opusSkip, count);
    e.opusSkip -= skipped;
    const long left = count - skipped;
    e.pcm.resize(static_cast<size_t>(left) * e.opusChannels);
    for (long i = 0; i < left * e.opusChannels; ++i)
        e.pcm[static_cast<size_t>(i)] =
            toSample(e.opusPcm[static_cast<size_t>(skipped * e.opusChannels + i)]);
    return emit(e, output, e.pcm.data(), left, e.opusChannels, format);
}
