// MPEG transport streams, as HLS segments carry them: the audio of the first program and its
// timed ID3 tags.
#ifndef QUENLORA_MEDIA_TS_DEMUX_H
#define QUENLORA_MEDIA_TS_DEMUX_H

#include <cstddef>
#include <cstdint>

#include <esegmentdemuxer.h>

namespace media
{
// Whether data begins as a transport stream: a sync byte, and another a packet further on.
bool looksLikeTransportStream(const uint8_t *data, size_t length);

// Takes the audio (ADTS or MPEG audio frames as they stand) and the songs of the timed ID3
// tags out of a transport stream; false, with result.problem, when no audio came out.
bool demuxTransportStream(const uint8_t *data, size_t length, eSegmentDemuxer::Result &result);
} // namespace media

#endif
