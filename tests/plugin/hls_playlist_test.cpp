// Reading HLS playlists, choosing a master's variant and where a live playlist is joined.
#include <gtest/gtest.h>

#include <string>

#include "hls_playlist.h"
#include "hls_source.h"

namespace
{
// Relative addresses in the tests below resolve against this base's directory, and its query is
// not carried over, as the expected addresses show.
const char *const base = "http://radio.example/hls/live/master.m3u8?token=1";

// Hands the reader a pointer and an explicit length, so the text needs no terminator, and returns
// whatever readHlsPlaylist filled in; callers check kind, and problem when the reading failed.
HlsPlaylist read(const std::string &text, const char *from = base)
{
    HlsPlaylist playlist;
    readHlsPlaylist(text.data(), (int)text.size(), from, playlist);
    return playlist;
}

// Mixed CRLF and LF endings, attributes in either order, and three address forms are all read: a
// relative path under the base's directory, a rooted path on the base's host, and a full address
// kept as it is.
TEST(HlsPlaylist, AMastersVariantsWithTheirBandwidthCodecsAndResolvedAddresses)
{
    const HlsPlaylist playlist =
        read("#EXTM3U\n"
             "#EXT-X-STREAM-INF:BANDWIDTH=48000,CODECS=\"mp4a.40.5\",NAME=\"Low\"\r\n"
             "low/index.m3u8\r\n"
             "#EXT-X-STREAM-INF:CODECS=\"mp4a.40.2,avc1.4d401e\",BANDWIDTH=800000\n"
             "/video/index.m3u8\n"
             "#EXT-X-STREAM-INF:BANDWIDTH=128000\n"
             "https://cdn.example/high.m3u8\n");
    // Streaming problem prints the reader's own reason when the kind comes out wrong.
    ASSERT_EQ(playlist.kind, HlsPlaylist::master) << playlist.problem;
    ASSERT_EQ(playlist.variants.size(), 3u);
    EXPECT_EQ(playlist.variants[0].address, "http://radio.example/hls/live/low/index.m3u8");
    EXPECT_EQ(playlist.variants[0].bandwidth, 48000);
    EXPECT_EQ(playlist.variants[0].codecs, "mp4a.40.5");
    EXPECT_EQ(playlist.variants[0].name, "Low");
    // A quoted comma belongs to the value.
    EXPECT_EQ(playlist.variants[1].codecs, "mp4a.40.2,avc1.4d401e");
    EXPECT_EQ(playlist.variants[1].bandwidth, 800000);
    EXPECT_EQ(playlist.variants[1].address, "http://radio.example/video/index.m3u8");
    EXPECT_EQ(playlist.variants[2].address, "https://cdn.example/high.m3u8");
    // A variant without a CODECS attribute gets an empty string, not a guess.
    EXPECT_EQ(playlist.variants[2].codecs, "");
}

TEST(HlsPlaylist, AMediaPlaylistsSegmentsWithTheirSequenceTagsAndRanges)
{
    // The text starts with a UTF-8 byte order mark before the header, which the reader has to
    // skip.
    const HlsPlaylist playlist = read("\xef\xbb\xbf#EXTM3U\n"
                                      "#EXT-X-VERSION:7\n"
                                      "#EXT-X-TARGETDURATION:6\n"
                                      "#EXT-X-MEDIA-SEQUENCE:4711\n"
                                      "#EXT-X-MAP:URI=\"init.mp4\",BYTERANGE=\"720@0\"\n"
                                      "#EXTINF:5.97,Title\n"
                                      "#EXT-X-BYTERANGE:1000@720\n"
                                      "all.mp4\n"
                                      "#EXTINF:6.0,\n"
                                      "#EXT-X-BYTERANGE:500\n"
                                      "all.mp4\n"
                                      "#EXT-X-DISCONTINUITY\n"
                                      "#EXT-X-KEY:METHOD=NONE\n"
                                      "#EXTINF:4,\n"
                                      "../other/seg3.ts\n"
                                      "#EXT-X-ENDLIST\n");
    ASSERT_EQ(playlist.kind, HlsPlaylist::media) << playlist.problem;
    EXPECT_EQ(playlist.targetDuration, 6);
    EXPECT_TRUE(playlist.ended);
    EXPECT_FALSE(playlist.encrypted);
    ASSERT_EQ(playlist.segments.size(), 3u);
    const HlsSegment &first = playlist.segments[0];
    // The first segment takes the MEDIA-SEQUENCE value, and each later one counts on by one.
    EXPECT_EQ(first.sequence, 4711);
    EXPECT_DOUBLE_EQ(first.duration, 5.97);
    EXPECT_EQ(first.address, "http://radio.example/hls/live/all.mp4");
    // The init address and its range come from EXT-X-MAP; the range is written as length@offset,
    // here 720 bytes from 0.
    EXPECT_EQ(first.initAddress, "http://radio.example/hls/live/init.mp4");
    EXPECT_EQ(first.initRangeStart, 0);
    EXPECT_EQ(first.initRangeLength, 720);
    // The segment's range of 1000@720 starts right where the init section ends.
    EXPECT_EQ(first.rangeStart, 720);
    EXPECT_EQ(first.rangeLength, 1000);
    EXPECT_FALSE(first.discontinuity);
    // A range without offset follows the one before it.
    EXPECT_EQ(playlist.segments[1].rangeStart, 1720);
    EXPECT_EQ(playlist.segments[1].rangeLength, 500);
    // 4711 plus one, since it is the second segment.
    EXPECT_EQ(playlist.segments[1].sequence, 4712);
    const HlsSegment &third = playlist.segments[2];
    EXPECT_TRUE(third.discontinuity);
    // A segment with no range tag gets -1 for its start, and the "../" in its path climbs one
    // directory from the base.
    EXPECT_EQ(third.rangeStart, -1);
    EXPECT_EQ(third.address, "http://radio.example/hls/other/seg3.ts");
    // The map holds until another replaces it.
    EXPECT_EQ(third.initAddress, first.initAddress);
}

// isHlsPlaylist and the full reading can disagree: text with the HLS header can still be rejected,
// for example with a target duration of 0 or a master mixed with segments.
TEST(HlsPlaylist, WhatIsNoPlaylistTheRadioCanFollowSaysSo)
{
    struct Case {
        const char *what;
        const char *text;
        bool hls; // isHlsPlaylist
        HlsPlaylist::Kind kind;
    };
    const Case cases[] = {
        {"an extended M3U of streams", "#EXTM3U\n#EXTINF:-1,Radio\nhttp://a/stream\n", false,
         HlsPlaylist::notHls},
        {"HLS tags without the header", "#EXT-X-TARGETDURATION:6\n#EXTINF:6,\ns.ts\n", false,
         HlsPlaylist::notHls},
        {"a media playlist with a target duration of 0", "#EXTM3U\n#EXT-X-TARGETDURATION:0\n", true,
         HlsPlaylist::notHls},
        {"a master whose variant has no address", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n", true,
         HlsPlaylist::master},
        {"a variant whose address is no web address",
         "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\njavascript:alert(1)\n", true,
         HlsPlaylist::master},
        {"empty", "", false, HlsPlaylist::notHls},
        {"a master with segments",
         "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n#EXT-X-TARGETDURATION:6\n"
         "#EXTINF:6,\ns.ts\n",
         true, HlsPlaylist::notHls},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = c.text;
        EXPECT_EQ(isHlsPlaylist(text.data(), (int)text.size()), c.hls);
        const HlsPlaylist playlist = read(text);
        EXPECT_EQ(playlist.kind, c.kind);
        EXPECT_TRUE(playlist.variants.empty());
        EXPECT_TRUE(playlist.segments.empty());
        // A master with no usable variant keeps kind master with no variants, so problem text is
        // only required where the kind is notHls.
        if (c.kind == HlsPlaylist::notHls) {
            EXPECT_FALSE(playlist.problem.empty());
        }
    }
}

// Unlike METHOD=NONE in the media test, an AES-128 key sets encrypted and still leaves the kind as
// media.
TEST(HlsPlaylist, AnEncryptedPlaylistIsToldApart)
{
    const HlsPlaylist playlist = read("#EXTM3U\n#EXT-X-TARGETDURATION:6\n"
                                      "#EXT-X-KEY:METHOD=AES-128,URI=\"key.bin\"\n"
                                      "#EXTINF:6,\na.ts\n");
    EXPECT_EQ(playlist.kind, HlsPlaylist::media);
    EXPECT_TRUE(playlist.encrypted);
}

// 100,000 segments: of a live playlist the newest are followed, of a recording the first.
TEST(HlsPlaylist, AHundredThousandSegmentsAreBoundedKeepingWhatIsPlayed)
{
    // The media sequence starts at 7, so the kept segments' sequence numbers show which end of the
    // list survived the bound.
    std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:7\n";
    const int count = 100000;
    for (int i = 0; i < count; ++i)
        text += "#EXTINF:6.0,\nsegment" + std::to_string(i) + ".ts\n";
    const HlsPlaylist live = read(text);
    ASSERT_EQ(live.kind, HlsPlaylist::media);
    ASSERT_EQ(live.segments.size(), (size_t)mostHlsSegments);
    // The live list keeps the newest mostHlsSegments; segmentsLeftOut counts the dropped older
    // ones, which is count minus the bound.
    EXPECT_EQ(live.segmentsLeftOut, count - mostHlsSegments);
    EXPECT_EQ(live.segments.back().sequence, 7 + count - 1);
    EXPECT_EQ(live.segments.back().address,
              "http://radio.example/hls/live/segment" + std::to_string(count - 1) + ".ts");
    EXPECT_EQ(live.segments.front().sequence, 7 + count - mostHlsSegments);

    // The same text with EXT-X-ENDLIST counts as a recording, so the bound keeps the first
    // segments, starting again at sequence 7.
    const HlsPlaylist recording = read(text + "#EXT-X-ENDLIST\n");
    ASSERT_EQ(recording.segments.size(), (size_t)mostHlsSegments);
    EXPECT_EQ(recording.segments.front().sequence, 7);
    EXPECT_EQ(recording.segments.front().address, "http://radio.example/hls/live/segment0.ts");
}

// chooseVariant returns an index into the list, or -1 when nothing is playable; a ceiling of 0
// acts as no ceiling, since "the highest" picks 128000.
TEST(HlsVariantChoice, TheHighestBandwidthOfAudioTheRadioDecodesUpToTheCeiling)
{
    auto variant = [](long long bandwidth, const char *codecs) {
        HlsVariant v;
        v.address = "http://a/" + std::to_string(bandwidth);
        v.bandwidth = bandwidth;
        v.codecs = codecs;
        return v;
    };
    struct Case {
        const char *what;
        std::vector<HlsVariant> variants;
        long long ceiling;
        int chosen;
    };
    // Below the ceiling, the highest bandwidth wins. With every variant above it, the lowest wins
    // (64000 at index 1). Audio-only beats audio with video. Variants with no codecs listed still
    // count, while video-only and audio the radio doesn't decode are skipped.
    const Case cases[] = {
        {"the highest", {variant(48000, "mp4a.40.5"), variant(128000, "mp4a.40.2")}, 0, 1},
        {"up to the ceiling",
         {variant(48000, "mp4a.40.5"), variant(96000, "mp4a.40.2"), variant(128000, "mp4a.40.2")},
         100000,
         1},
        {"the lowest when all are above the ceiling",
         {variant(96000, "mp4a.40.2"), variant(64000, "mp4a.40.29")},
         32000,
         1},
        {"audio alone before audio with video",
         {variant(900000, "mp4a.40.2,avc1.64001f"), variant(64000, "mp4a.40.2")},
         0,
         1},
        {"audio with video when nothing else has audio",
         {variant(900000, "mp4a.40.2,avc1.64001f"), variant(64000, "avc1.64001f")},
         0,
         0},
        {"all video", {variant(900000, "avc1.64001f"), variant(1800000, "hvc1.1.6.L93.90")}, 0, -1},
        {"audio the radio does not decode",
         {variant(96000, "ac-3"), variant(64000, "fLaC")},
         0,
         -1},
        {"codecs untold", {variant(64000, ""), variant(128000, "")}, 0, 1},
        {"MP3", {variant(128000, "mp4a.40.34")}, 0, 0},
        {"none", {}, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HlsStreamSource::chooseVariant(c.variants, c.ceiling), c.chosen);
    }
}

// startIndex sums segment durations back from the end until they reach three target durations.
// With a target of 6 that is 18 s: 6, 12, 18 stops at index 7.
TEST(HlsLiveStart, ThreeTargetDurationsFromTheLiveEnd)
{
    // Builds a media playlist of equal segments numbered from 100, with a target duration of 6.
    auto playlistOf = [](int segments, double duration, bool ended) {
        HlsPlaylist playlist;
        playlist.kind = HlsPlaylist::media;
        playlist.targetDuration = 6;
        playlist.ended = ended;
        for (int i = 0; i < segments; ++i) {
            // Value-initialised, so the members not set here take their zero or default values.
            HlsSegment segment = HlsSegment();
            segment.duration = duration;
            segment.sequence = 100 + i;
            playlist.segments.push_back(segment);
        }
        return playlist;
    };
    // Ten segments of 6 s: the eighth (index 7) starts 18 s before the end.
    EXPECT_EQ(HlsStreamSource::startIndex(playlistOf(10, 6, false)), 7u);
    // Of 5.9 s: 17.7 s is not enough, the seventh starts 23.6 s before it.
    EXPECT_EQ(HlsStreamSource::startIndex(playlistOf(10, 5.9, false)), 6u);
    // Two segments hold only 12 s, so playback starts from the first; an ended playlist or an
    // empty one also starts at 0.
    EXPECT_EQ(HlsStreamSource::startIndex(playlistOf(2, 6, false)), 0u);
    EXPECT_EQ(HlsStreamSource::startIndex(playlistOf(10, 6, true)), 0u);
    EXPECT_EQ(HlsStreamSource::startIndex(playlistOf(0, 6, false)), 0u);
    // Segments that claim no sound at all: no more of them than the queue takes.
    EXPECT_EQ(HlsStreamSource::startIndex(playlistOf(5000, 0, false)),
              5000u - HlsStreamSource::mostQueuedSegments);
    EXPECT_EQ(HlsStreamSource::startIndex(playlistOf(5000, 0, true)), 0u);
}
} // namespace
