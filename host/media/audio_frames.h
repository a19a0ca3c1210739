// What the first frame of an elementary stream of ADTS or MPEG audio frames tells of it: the
// decoder it goes to and, for the log, its codec, sampling rate and channels.
#ifndef QUENLORA_MEDIA_AUDIO_FRAMES_H
#define QUENLORA_MEDIA_AUDIO_FRAMES_H

#include <cstddef>
#include <cstdint>

#include <esegmentdemuxer.h>

namespace media
{
// The fewest bytes a frame header is told from.
constexpr size_t frameHeaderBytes = 7;

// Fills result's content type ("audio/aac" or "audio/mpeg"), codec ("aac", "mp3", "mp2", "mp1"),
// sampling rate and channels from the frame that starts at data; false (result untouched) when
// no ADTS or MPEG audio frame starts there.
bool describeFirstFrame(const uint8_t *data, size_t length, eSegmentDemuxer::Result &result);
} // namespace media

#endif
