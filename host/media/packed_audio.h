// Packed audio, as HLS segments carry it: ADTS or MPEG audio frames after ID3 tags (the first
// of which holds the segment's timestamp, and may name the song).
#ifndef QUENLORA_MEDIA_PACKED_AUDIO_H
#define QUENLORA_MEDIA_PACKED_AUDIO_H

#include <cstddef>
#include <cstdint>

#include <esegmentdemuxer.h>

namespace media
{
// The frames after the leading tags, as they stand, and the songs the tags name; false, with
// result.problem, when no frames follow.
bool demuxPackedAudio(const uint8_t *data, size_t length, eSegmentDemuxer::Result &result);
} // namespace media

#endif
