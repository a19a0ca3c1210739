// HTTP Live Streaming playlists (RFC 8216): a master playlist names the variants of one stream,
// a media playlist its segments, in order. Reading one takes the text as downloaded and the
// address it came from after redirects, against which its relative addresses are resolved.
#ifndef QUENLORA_HLS_HLS_PLAYLIST_H
#define QUENLORA_HLS_HLS_PLAYLIST_H

#include <vector>

#include <estring.h>

struct HlsVariant {
    eString address;     // resolved
    long long bandwidth; // bits per second; 0 when the playlist gives none
    eString codecs;      // as given ("mp4a.40.2,avc1.4d401e"); empty when none
    eString name;        // NAME or the EXT-X-MEDIA group's name, if any
};

struct HlsSegment {
    eString address;          // resolved
    double duration;          // seconds, from #EXTINF
    long long sequence;       // its media sequence number
    bool discontinuity;       // an EXT-X-DISCONTINUITY stands before it
    eString initAddress;      // the EXT-X-MAP in force (fragmented MP4), resolved; empty when none
    long long rangeStart;     // #EXT-X-BYTERANGE: the part of the resource, else -1
    long long rangeLength;    // with rangeStart
    long long initRangeStart; // the EXT-X-MAP's BYTERANGE, else -1
    long long initRangeLength;
};

struct HlsPlaylist {
    enum Kind { notHls, master, media };
    Kind kind = notHls;
    std::vector<HlsVariant> variants; // master
    std::vector<HlsSegment> segments; // media, in order
    double targetDuration = 0;        // seconds
    long long mediaSequence = 0;      // the first segment's sequence number
    bool ended = false;               // EXT-X-ENDLIST: no segment follows the last
    bool encrypted = false;           // an EXT-X-KEY whose METHOD is not NONE
    // Segments the playlist names beyond those kept (mostSegments): of a live playlist the
    // newest are kept, of one that has ended the first.
    long long segmentsLeftOut = 0;
    // Why the text is not a playlist the radio can follow; empty when it is.
    eString problem;
};

// The most segments kept of one playlist: a live window is a few dozen, and a recording of
// a week in six-second segments is a hundred thousand.
const int mostHlsSegments = 10000;
// The most variants kept of a master playlist.
const int mostHlsVariants = 64;

// Whether text is an HLS playlist: an M3U that carries #EXT-X-TARGETDURATION (media) or
// #EXT-X-STREAM-INF (master). Any other M3U8 is a plain list of streams.
bool isHlsPlaylist(const char *text, int length);

// Reads text (length bytes, from base). kind is notHls, with problem said, when text is no HLS
// playlist or one that cannot be followed (a media playlist without a target duration).
void readHlsPlaylist(const char *text, int length, const char *base, HlsPlaylist &playlist);

#endif
