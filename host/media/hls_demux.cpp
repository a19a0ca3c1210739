// The segment demuxer's library for transport streams and packed audio, the forms of nearly
// every HLS radio stream: libdvbpsi and libbitstream for the first, libid3tag for the tags of
// both. Its libraries are small, and it is loaded only when an HLS stream plays. Fragmented MP4
// has a library of its own (libavformat's demultiplexer), which the host loads only for it.
#include <cstdint>
#include <string>

#include <esegmentdemuxer.h>

#include "packed_audio.h"
#include "ts_demux.h"

namespace
{
class TsAndPackedAudioDemuxer : public eSegmentDemuxer
{
public:
    bool demux(const char *init, size_t initLength, const char *data, size_t length,
               Result &result) override
    {
        result = Result();
        const auto *bytes = reinterpret_cast<const uint8_t *>(data);
        if (init && initLength) {
            // An init section of a transport stream holds its tables, which come first.
            const auto *tables = reinterpret_cast<const uint8_t *>(init);
            if (!media::looksLikeTransportStream(tables, initLength)) {
                result.problem = "the segment is none of the containers of HLS";
                return false;
            }
            std::string whole(init, initLength);
            whole.append(data, length);
            return media::demuxTransportStream(reinterpret_cast<const uint8_t *>(whole.data()),
                                               whole.size(), result);
        }
        if (media::looksLikeTransportStream(bytes, length))
            return media::demuxTransportStream(bytes, length, result);
        return media::demuxPackedAudio(bytes, length, result);
    }
};
} // namespace

extern "C" __attribute__((visibility("default"))) eSegmentDemuxer *quenlora_segment_demuxer()
{
    return new TsAndPackedAudioDemuxer();
}
