/*
 * Reads a packed-audio segment by skipping the ID3v2 tags at its front, collecting any song each
 * tag names, and then checking that an audio frame follows. The bytes from that frame to the end
 * are copied into result.audio as they stand.
 */
#include "packed_audio.h"

#include <id3tag.h>

#include "audio_frames.h"
#include "id3_song.h"

namespace media
{
namespace
{
// An ID3v2 header's length, the fewest bytes libid3tag tells a tag's size from.
const size_t tagHeaderBytes = 10;
} // namespace

bool demuxPackedAudio(const uint8_t *data, size_t length, eSegmentDemuxer::Result &result)
{
    size_t at = 0;
    // Each pass needs at least a full tag header left. A non-positive answer from id3_tag_query
    // means no tag starts here, and ends the loop with at pointing at the first byte that is not a
    // tag.
    while (length - at >= tagHeaderBytes) {
        const long tagSize = id3_tag_query(data + at, length - at);
        if (tagSize <= 0)
            break;
        // The tag's claimed size is capped at what is left. A tag that claims 5000 bytes with 3000
        // remaining takes the 3000, so at lands exactly on length.
        const size_t size = (size_t)tagSize < length - at ? (size_t)tagSize : length - at;
        const std::string song = songOfId3Tag(data + at, size);
        if (!song.empty())
            result.titles.push_back(song);
        at += size;
    }
    if (!describeFirstFrame(data + at, length - at, result)) {
        // If the tags used up the whole segment, it had something but no audio. An empty segment,
        // or one with no tags and no recognisable frame, gets the container message instead.
        result.problem = at == length && at > 0 ? "the segment holds no audio"
                                                : "the segment is none of the containers of HLS";
        return false;
    }
    if (length - at > eSegmentDemuxer::mostAudioPerSegment) {
        result.problem = "the segment holds more audio than a segment can";
        return false;
    }
    result.audio.assign(reinterpret_cast<const char *>(data + at), length - at);
    return true;
}
} // namespace media
