// The containers of HTTP Live Streaming segments (MPEG-TS, fragmented MP4 with its init
// section, packed audio with a leading ID3 tag), opened by a library loaded only when an HLS
// stream plays: what comes out is the audio's elementary stream, in a form the radio's own
// decoders take (ADTS for AAC, frames for MPEG audio), and the titles the segment carries.
#ifndef QUENLORA_ESEGMENTDEMUXER_H
#define QUENLORA_ESEGMENTDEMUXER_H

#pragma GCC visibility push(default)

#include <string>
#include <vector>

class eSegmentDemuxer
{
public:
    struct Result {
        std::string audio;       // the elementary stream
        std::string contentType; // "audio/aac" or "audio/mpeg"; empty when none came out
        std::string codec;       // the audio's codec as the container names it, for the log
        int sampleRate = 0;      // as the container tells them
        int channels = 0;
        // Songs the segment names in ID3 tags ("Artist - Title"), in order.
        std::vector<std::string> titles;
        std::string problem; // why no audio came out, in words
    };

    virtual ~eSegmentDemuxer() {}
    // A demuxer from the library, loaded at the first call; null with the reason in error.
    static eSegmentDemuxer *create(std::string &error);
    // Takes one whole segment (data, length), preceded by the init section of a fragmented
    // MP4 (init, initLength; 0 without one), and fills result. False, with result.problem,
    // when no audio came out.
    virtual bool demux(const char *init, size_t initLength, const char *data, size_t length,
                       Result &result) = 0;

    // The most audio one segment may give: a segment is a few seconds of sound.
    static constexpr size_t mostAudioPerSegment = 4 << 20;
};

// The library's entry point: a new demuxer.
#define QUENLORA_SEGMENT_DEMUXER_ENTRY "quenlora_segment_demuxer"
extern "C" {
typedef eSegmentDemuxer *(*QuenloraSegmentDemuxerEntry)();
}

#pragma GCC visibility pop

#endif
