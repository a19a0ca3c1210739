// The HLS playlist reader over any text: whatever it reads keeps its bounds and its promises
// (resolved web addresses of bounded length, segment numbers in order, a master's variants
// or a media playlist's segments, never both), and the variant choice stays within the list.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hls_playlist.h"
#include "hls_source.h"
#include "stream_address.h"

namespace
{
// Aborts so that libFuzzer reports the input that broke a promise as a crash, with the reason on
// standard error.
void fail(const char *what)
{
    fprintf(stderr, "hls playlist: %s\n", what);
    abort();
}

// An address passes only if isWebAddress accepts it and it is no longer than longestStreamAddress;
// one byte over that bound fails.
bool usable(const eString &address)
{
    return isWebAddress(address.c_str()) && address.size() <= (size_t)longestStreamAddress;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    HlsPlaylist playlist;
    // The same base address is passed with every input, so only the bytes decide the result.
    readHlsPlaylist(reinterpret_cast<const char *>(data), static_cast<int>(size),
                    "http://h/dir/live.m3u8", playlist);
    switch (playlist.kind) {
    case HlsPlaylist::notHls:
        // A text that is not a playlist must say why, and must hold neither variants nor segments.
        if (playlist.problem.empty() || !playlist.variants.empty() || !playlist.segments.empty())
            fail("no playlist, yet no problem said or something read");
        break;
    case HlsPlaylist::master:
        if (!playlist.segments.empty() || playlist.variants.size() > (size_t)mostHlsVariants)
            fail("a master with segments, or too many variants");
        for (const HlsVariant &variant : playlist.variants)
            if (!usable(variant.address) || variant.bandwidth < 0)
                fail("a variant without a usable address");
        {
            const int chosen = HlsStreamSource::chooseVariant(playlist.variants, 0);
            // A result of -1 passes, as does any index into the list; with no variants, only -1
            // passes.
            if (chosen < -1 || chosen >= (int)playlist.variants.size())
                fail("a variant chosen out of the list");
        }
        break;
    case HlsPlaylist::media:
        if (!playlist.variants.empty() || playlist.segments.size() > (size_t)mostHlsSegments ||
            !(playlist.targetDuration > 0))
            fail("a media playlist with variants, too many segments or no target duration");
        for (size_t i = 0; i < playlist.segments.size(); ++i) {
            const HlsSegment &segment = playlist.segments[i];
            if (!usable(segment.address) || segment.duration < 0 ||
                (!segment.initAddress.empty() && !usable(segment.initAddress)))
                fail("a segment without a usable address");
            // Segment numbers must strictly rise: 5 followed by 5 fails, just as 5 followed by 4
            // does.
            if (i && segment.sequence <= playlist.segments[i - 1].sequence)
                fail("segment numbers out of order");
            // Start and length must both be negative (no range) or both be at least 0, and a
            // length of 0 always fails: a start of 10 with a length of -1 fails.
            if ((segment.rangeStart < 0) != (segment.rangeLength < 0) || (segment.rangeLength == 0))
                fail("a byte range half given or empty");
        }
        // The start index may equal the segment count, one past the last segment, but never exceed
        // it.
        if (HlsStreamSource::startIndex(playlist) > playlist.segments.size())
            fail("a live start beyond the playlist");
        break;
    }
    return 0;
}
