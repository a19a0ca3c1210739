// The fragmented-MP4 segment demuxer's library: libavformat's mov demultiplexer reads the init
// section and one segment from memory, and only it probes them (a segment is untrusted data,
// and libavformat otherwise tries every format it knows). The audio track's frames come out
// with ADTS headers made from its AudioSpecificConfig, as the radio's AAC decoder takes them.
// libavformat and the libraries it needs are many, so the host loads this only for a stream
// of fragmented MP4.
extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include <cstring>
#include <memory>

#include <esegmentdemuxer.h>

#include "id3_song.h"

namespace
{
const char *const containers = "mov";
// The largest block libavformat may allocate here: a segment's sample tables take kilobytes,
// and a few bytes of box that claim 16 million samples would reserve hundreds of megabytes.
const size_t mostAllocation = 8 << 20;
// What probing may read: a segment's container shows in its first packets.
const int probeBytes = 65536;
const int ioBlock = 16384;

// The init section and the segment, read as one stream.
struct MemoryInput {
    const char *parts[2];
    size_t lengths[2];
    size_t position = 0;

    size_t total() const { return lengths[0] + lengths[1]; }
};

int readMemory(void *opaque, uint8_t *buffer, int size)
{
    auto *input = static_cast<MemoryInput *>(opaque);
    int copied = 0;
    while (copied < size && input->position < input->total()) {
        const int part = input->position < input->lengths[0] ? 0 : 1;
        const size_t offset = part == 0 ? input->position : input->position - input->lengths[0];
        size_t piece = input->lengths[part] - offset;
        if (piece > (size_t)(size - copied))
            piece = size - copied;
        memcpy(buffer + copied, input->parts[part] + offset, piece);
        copied += (int)piece;
        input->position += piece;
    }
    return copied ? copied : AVERROR_EOF;
}

int64_t seekMemory(void *opaque, int64_t offset, int whence)
{
    auto *input = static_cast<MemoryInput *>(opaque);
    const int64_t total = (int64_t)input->total();
    int64_t target;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return total;
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = (int64_t)input->position + offset;
        break;
    case SEEK_END:
        target = total + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (target < 0 || target > total)
        return AVERROR(EINVAL);
    input->position = (size_t)target;
    return target;
}

struct ContextCloser {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct IoCloser {
    void operator()(AVIOContext *io) const
    {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
using Context = std::unique_ptr<AVFormatContext, ContextCloser>;
using Io = std::unique_ptr<AVIOContext, IoCloser>;

// An AVFormatContext over data, limited to the segment containers; null when none reads it.
Context openMemory(MemoryInput &input, const char *format, Io &io)
{
    auto *buffer = static_cast<unsigned char *>(av_malloc(ioBlock));
    if (!buffer)
        return nullptr;
    io.reset(avio_alloc_context(buffer, ioBlock, 0, &input, readMemory, nullptr, seekMemory));
    if (!io) {
        av_free(buffer);
        return nullptr;
    }
    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        return nullptr;
    context->pb = io.get();
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->probesize = probeBytes;
    context->format_whitelist = av_strdup(containers);
    const AVInputFormat *forced = format ? av_find_input_format(format) : nullptr;
    if (avformat_open_input(&context, nullptr, forced, nullptr) < 0)
        return nullptr; // avformat_open_input freed it
    return Context(context);
}

// "Artist - Title" from a tag's dictionary, or the title alone; "" without one.
std::string songOf(const AVDictionary *metadata)
{
    const AVDictionaryEntry *title = av_dict_get(metadata, "title", nullptr, 0);
    if (!title || !*title->value)
        return "";
    const AVDictionaryEntry *artist = av_dict_get(metadata, "artist", nullptr, 0);
    std::string song = artist && *artist->value ? std::string(artist->value) + " - " : "";
    song += title->value;
    return song.substr(0, media::longestSongTitle);
}

// An ADTS header for one raw AAC frame of length bytes, from the track's AudioSpecificConfig
// (the profile, the core's sampling frequency index and the channel configuration).
bool adtsHeader(const AVCodecParameters *codec, size_t length, uint8_t header[7])
{
    if (codec->extradata_size < 2)
        return false;
    const uint8_t *config = codec->extradata;
    int objectType = config[0] >> 3;
    int frequencyIndex = ((config[0] & 7) << 1) | (config[1] >> 7);
    const int channelConfig = (config[1] >> 3) & 15;
    if (objectType == 5 || objectType == 29) {
        // HE-AAC signalled explicitly: the core is AAC-LC at the first frequency, and the
        // decoder finds the SBR (and PS) in the frames.
        objectType = 2;
    }
    if (objectType < 1 || objectType > 4 || frequencyIndex > 12 || length + 7 > 8191)
        return false;
    const size_t frameLength = length + 7;
    header[0] = 0xff;
    header[1] = 0xf1; // MPEG-4, layer 0, no CRC
    header[2] = (uint8_t)(((objectType - 1) << 6) | (frequencyIndex << 2) | (channelConfig >> 2));
    header[3] = (uint8_t)(((channelConfig & 3) << 6) | (frameLength >> 11));
    header[4] = (uint8_t)((frameLength >> 3) & 0xff);
    header[5] = (uint8_t)(((frameLength & 7) << 5) | 0x1f);
    header[6] = 0xfc;
    return true;
}

const char *contentTypeOf(AVCodecID codec)
{
    switch (codec) {
    case AV_CODEC_ID_AAC:
        return "audio/aac";
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3:
        return "audio/mpeg";
    default:
        return nullptr;
    }
}

class AvSegmentDemuxer : public eSegmentDemuxer
{
public:
    AvSegmentDemuxer()
    {
        av_log_set_level(AV_LOG_QUIET);
        // libavutil is this library's alone in the radio: the bound is on its allocations.
        av_max_alloc(mostAllocation);
    }

    bool demux(const char *init, size_t initLength, const char *data, size_t length,
               Result &result) override
    {
        result = Result();
        MemoryInput input;
        input.parts[0] = init;
        input.lengths[0] = init ? initLength : 0;
        input.parts[1] = data;
        input.lengths[1] = length;
        Io io;
        Context context = openMemory(input, nullptr, io);
        if (!context) {
            result.problem = "the segment is no fragmented MP4";
            return false;
        }
        const std::string song = songOf(context->metadata);
        if (!song.empty())
            result.titles.push_back(song);

        int audioStream = -1;
        bool otherAudio = false;
        AVPacket *packet = av_packet_alloc();
        while (packet && av_read_frame(context.get(), packet) >= 0) {
            take(context.get(), packet, audioStream, otherAudio, result);
            av_packet_unref(packet);
            if (result.audio.size() > mostAudioPerSegment) {
                result.problem = "the segment holds more audio than a segment can";
                break;
            }
        }
        av_packet_free(&packet);
        if (!result.problem.empty())
            return false;
        if (audioStream < 0) {
            result.problem = otherAudio ? "the segment's audio is " + result.codec +
                                              ", which the radio does not decode"
                                        : "the segment holds no audio";
            return false;
        }
        return true;
    }

private:
    // One packet: the audio track's (the first track of a codec the radio decodes) is
    // appended, any other passed over.
    void take(AVFormatContext *context, const AVPacket *packet, int &audioStream, bool &otherAudio,
              Result &result)
    {
        const AVStream *stream = context->streams[packet->stream_index];
        const AVCodecParameters *codec = stream->codecpar;
        if (codec->codec_type != AVMEDIA_TYPE_AUDIO)
            return;
        if (audioStream < 0) {
            const char *type = contentTypeOf(codec->codec_id);
            result.codec = avcodec_get_name(codec->codec_id);
            if (!type) {
                otherAudio = true;
                return;
            }
            audioStream = packet->stream_index;
            result.contentType = type;
            result.sampleRate = codec->sample_rate;
            result.channels = codec->ch_layout.nb_channels;
        }
        if (packet->stream_index != audioStream || packet->size <= 0)
            return;
        const bool framed =
            codec->codec_id != AV_CODEC_ID_AAC ||
            (packet->size >= 2 && packet->data[0] == 0xff && (packet->data[1] & 0xf6) == 0xf0);
        if (!framed) {
            uint8_t header[7];
            if (!adtsHeader(codec, packet->size, header))
                return; // a frame no ADTS header can carry
            result.audio.append(reinterpret_cast<const char *>(header), sizeof header);
        }
        result.audio.append(reinterpret_cast<const char *>(packet->data), packet->size);
    }
};
} // namespace

extern "C" __attribute__((visibility("default"))) eSegmentDemuxer *quenlora_segment_demuxer()
{
    return new AvSegmentDemuxer();
}
