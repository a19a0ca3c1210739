// The segment demuxers (libquenlora-hls.so, libquenlora-hls-mp4.so) on segments ffmpeg made:
// the audio they take out is the stream ffmpeg's own extraction makes, the titles of ID3 tags
// come out in order, and what holds no audio the radio decodes says why.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

#include <esegmentdemuxer.h>

#include "radio.h"
#include "test_support.h"

using namespace testing_support;

namespace
{
eSegmentDemuxer &demuxer()
{
    static eSegmentDemuxer *loaded = [] {
        std::string error;
        eSegmentDemuxer *made = eSegmentDemuxer::create(error);
        if (!made)
            ADD_FAILURE() << error;
        return made;
    }();
    return *loaded;
}

std::string ffmpeg(const std::string &arguments)
{
    return commandOutput("ffmpeg -nostdin -v error " + arguments);
}

// An ID3v2.4 tag naming a song (TPE1, TIT2).
std::string id3Tag(const std::string &artist, const std::string &title)
{
    auto frame = [](const char *id, const std::string &text) {
        const std::string body = "\x03" + text;
        std::string out = id;
        out += std::string("\0\0\0", 3) + char(body.size()) + std::string("\0\0", 2) + body;
        return out;
    };
    const std::string frames = frame("TPE1", artist) + frame("TIT2", title);
    return std::string("ID3\x04\0\0\0\0\0", 9) + char(frames.size()) + frames;
}

// A transport stream of the ADTS file's audio with a timed ID3 stream beside it, a tag at each
// of the times given (seconds), made with libavformat's muxer.
void writeTsWithTimedId3(const std::string &adts, const std::string &path,
                         const std::vector<std::pair<double, std::string>> &tags)
{
    AVFormatContext *in = nullptr;
    ASSERT_GE(avformat_open_input(&in, adts.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(in, nullptr), 0);
    AVFormatContext *out = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&out, nullptr, "mpegts", path.c_str()), 0);
    AVStream *audio = avformat_new_stream(out, nullptr);
    avcodec_parameters_copy(audio->codecpar, in->streams[0]->codecpar);
    audio->time_base = in->streams[0]->time_base;
    AVStream *data = avformat_new_stream(out, nullptr);
    data->codecpar->codec_type = AVMEDIA_TYPE_DATA;
    data->codecpar->codec_id = AV_CODEC_ID_TIMED_ID3;
    data->time_base = {1, 90000};
    ASSERT_GE(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(out, nullptr), 0);
    AVPacket *packet = av_packet_alloc();
    size_t next = 0;
    while (av_read_frame(in, packet) >= 0) {
        const double at = packet->pts * av_q2d(in->streams[0]->time_base);
        while (next < tags.size() && tags[next].first <= at) {
            AVPacket *tag = av_packet_alloc();
            ASSERT_GE(av_new_packet(tag, (int)tags[next].second.size()), 0);
            memcpy(tag->data, tags[next].second.data(), tags[next].second.size());
            tag->stream_index = data->index;
            tag->pts = tag->dts = (int64_t)(tags[next].first * 90000);
            av_interleaved_write_frame(out, tag);
            av_packet_free(&tag);
            ++next;
        }
        packet->stream_index = audio->index;
        av_packet_rescale_ts(packet, in->streams[0]->time_base, audio->time_base);
        av_interleaved_write_frame(out, packet);
    }
    av_packet_free(&packet);
    av_write_trailer(out);
    avio_closep(&out->pb);
    avformat_free_context(out);
    avformat_close_input(&in);
}

class SegmentDemuxTest : public BoxTest
{
protected:
    eSegmentDemuxer::Result demux(const std::string &segment, const std::string &init = "")
    {
        eSegmentDemuxer::Result result;
        ok = demuxer().demux(init.empty() ? nullptr : init.data(), init.size(), segment.data(),
                             segment.size(), result);
        return result;
    }
    std::string tone(const std::string &options)
    {
        return "-f lavfi -i sine=frequency=440:duration=3 -ac 2 " + options;
    }
    bool ok = false;
};

// AAC from TS and from fragmented MP4 comes out as the ADTS stream ffmpeg extracts from them.
TEST_F(SegmentDemuxTest, AacComesOutAsFfmpegsAdtsOfTheSameSegment)
{
    ffmpeg(tone("-c:a aac -b:a 64k -f mpegts '" + box.file("a.ts") + "'"));
    ffmpeg(tone("-c:a aac -b:a 64k -f hls -hls_segment_type fmp4 -hls_time 10 "
                "-hls_fmp4_init_filename init.mp4 -hls_segment_filename '" +
                box.file("f%d.m4s") + "' '" + box.file("f.m3u8") + "'"));
    struct Case {
        const char *what;
        std::string segment, init, whole;
    };
    const Case cases[] = {
        {"TS", box.file("a.ts"), "", box.file("a.ts")},
        {"fMP4", box.file("f0.m4s"), box.file("init.mp4"), box.file("f.m3u8")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string expected = ffmpeg("-i '" + c.whole + "' -c copy -f adts -");
        const eSegmentDemuxer::Result result =
            demux(readFile(c.segment), c.init.empty() ? "" : readFile(c.init));
        ASSERT_TRUE(ok) << result.problem;
        EXPECT_EQ(result.contentType, "audio/aac");
        EXPECT_EQ(result.codec, "aac");
        EXPECT_GT(result.audio.size(), 10000u);
        EXPECT_TRUE(result.audio == expected)
            << result.audio.size() << " bytes, ffmpeg's " << expected.size();
    }
}

// The peak resident memory of this process since the last reset, in kB (Linux resets it when
// "5" is written to clear_refs).
long peakKbSinceReset(bool reset)
{
    if (reset) {
        FILE *refs = fopen("/proc/self/clear_refs", "w");
        if (refs) {
            fputs("5", refs);
            fclose(refs);
        }
    }
    long peak = 0;
    FILE *status = fopen("/proc/self/status", "r");
    char line[256];
    while (status && fgets(line, sizeof line, status))
        if (!strncmp(line, "VmHWM:", 6))
            peak = atol(line + 6);
    if (status)
        fclose(status);
    return peak;
}

// A fragment whose trun box claims 16.7 million samples in a few bytes: libavformat may not
// reserve room for them (hundreds of MB); the segment is read or refused, at little cost.
TEST_F(SegmentDemuxTest, AFragmentClaimingMillionsOfSamplesCostsLittle)
{
    ffmpeg(tone("-c:a aac -b:a 64k -f hls -hls_segment_type fmp4 -hls_time 10 "
                "-hls_fmp4_init_filename init.mp4 -hls_segment_filename '" +
                box.file("f%d.m4s") + "' '" + box.file("f.m3u8") + "'"));
    std::string segment = readFile(box.file("f0.m4s"));
    const size_t trun = segment.find("trun");
    ASSERT_NE(trun, std::string::npos);
    // After the box's type, its version and flags, the sample count.
    segment.replace(trun + 8, 4, std::string("\x00\xff\xff\xff", 4));
    const std::string init = readFile(box.file("init.mp4"));
    demux(readFile(box.file("f0.m4s")), init); // the module loaded, its pages in
    const long before = peakKbSinceReset(true);
    const eSegmentDemuxer::Result result = demux(segment, init);
    const long grown = peakKbSinceReset(false) - before;
    EXPECT_LT(grown, 32 * 1024) << "kB; " << (ok ? "read" : result.problem);
}

// MPEG audio in a TS, and packed behind an ID3 tag, comes out as its frames.
TEST_F(SegmentDemuxTest, MpegAudioComesOutAsItsFrames)
{
    ffmpeg(tone("-c:a mp2 -b:a 128k -f mpegts '" + box.file("m.ts") + "'"));
    ffmpeg(tone("-c:a libmp3lame -b:a 128k -id3v2_version 0 -f mp3 '" + box.file("m.mp3") + "'"));
    struct Case {
        const char *what;
        std::string segment, expected, codec;
    };
    const Case cases[] = {
        {"MP2 in TS", readFile(box.file("m.ts")),
         ffmpeg("-i '" + box.file("m.ts") + "' -c copy -f mp2 -"), "mp2"},
        {"packed MP3", id3Tag("Band", "Three") + readFile(box.file("m.mp3")),
         readFile(box.file("m.mp3")), "mp3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const eSegmentDemuxer::Result result = demux(c.segment);
        ASSERT_TRUE(ok) << result.problem;
        EXPECT_EQ(result.contentType, "audio/mpeg");
        EXPECT_EQ(result.codec, c.codec);
        EXPECT_EQ(result.sampleRate, 44100);
        EXPECT_EQ(result.channels, 2);
        EXPECT_GT(result.audio.size(), 10000u);
        EXPECT_TRUE(result.audio == c.expected)
            << result.audio.size() << " bytes, expected " << c.expected.size();
    }
}

// A TS packet lost on the way costs the audio packet it belonged to: what comes out is ffmpeg's
// ADTS with one piece cut out, whole frames on either side, never a broken frame.
TEST_F(SegmentDemuxTest, ALostTsPacketDropsItsAudioPacketAndNoMore)
{
    ffmpeg(tone("-c:a aac -b:a 64k -f mpegts '" + box.file("a.ts") + "'"));
    const std::string whole = readFile(box.file("a.ts"));
    const std::string expected = ffmpeg("-i '" + box.file("a.ts") + "' -c copy -f adts -");
    const size_t packet = 188;
    const int audioPid = 0x100; // ffmpeg's first elementary stream
    std::string lossy;
    int audioPackets = 0;
    bool lost = false;
    for (size_t at = 0; at + packet <= whole.size(); at += packet) {
        const auto *p = reinterpret_cast<const uint8_t *>(whole.data() + at);
        const bool unitStart = p[1] & 0x40;
        const bool audio = ((p[1] & 0x1f) << 8 | p[2]) == audioPid;
        if (audio && ++audioPackets > 40 && !unitStart && !lost) {
            lost = true; // this one, in the middle of an audio packet
            continue;
        }
        lossy.append(whole, at, packet);
    }
    ASSERT_TRUE(lost) << "no packet was left out";

    const eSegmentDemuxer::Result result = demux(lossy);
    ASSERT_TRUE(ok) << result.problem;
    ASSERT_LT(result.audio.size(), expected.size());
    EXPECT_LT(expected.size() - result.audio.size(), 8192u) << "more than one audio packet lost";
    size_t same = 0;
    while (same < result.audio.size() && result.audio[same] == expected[same])
        ++same;
    const size_t rest = result.audio.size() - same;
    EXPECT_EQ(result.audio.substr(same), expected.substr(expected.size() - rest))
        << "what follows the cut is not the rest of ffmpeg's stream";
    for (size_t at = 0; at < result.audio.size();) {
        const auto *frame = reinterpret_cast<const uint8_t *>(result.audio.data() + at);
        ASSERT_TRUE(frame[0] == 0xff && (frame[1] & 0xf6) == 0xf0) << "no frame at " << at;
        at += (frame[3] & 3) << 11 | frame[4] << 3 | frame[5] >> 5;
    }
}

// Packed audio's leading tag, and the timed ID3 packets of a TS, in order.
TEST_F(SegmentDemuxTest, TheSongsOfId3TagsComeOutInOrder)
{
    const std::string adts = box.file("p.aac");
    ffmpeg(tone("-c:a aac -b:a 64k -f adts '" + adts + "'"));
    eSegmentDemuxer::Result packed = demux(id3Tag("Band", "First") + readFile(adts));
    ASSERT_TRUE(ok) << packed.problem;
    EXPECT_EQ(packed.titles, std::vector<std::string>{"Band - First"});
    EXPECT_EQ(packed.audio, readFile(adts)) << "the tag is not audio";

    writeTsWithTimedId3(adts, box.file("id3.ts"),
                        {{0.5, id3Tag("Band", "One")}, {2.0, id3Tag("Other", "Two")}});
    const eSegmentDemuxer::Result timed = demux(readFile(box.file("id3.ts")));
    ASSERT_TRUE(ok) << timed.problem;
    EXPECT_EQ(timed.contentType, "audio/aac");
    EXPECT_EQ(timed.titles, (std::vector<std::string>{"Band - One", "Other - Two"}));
}

TEST_F(SegmentDemuxTest, WhatHoldsNoAudioTheRadioDecodesSaysWhy)
{
    ffmpeg("-f lavfi -i testsrc=duration=1:size=64x48 -c:v mpeg2video -f mpegts '" +
           box.file("v.ts") + "'");
    ffmpeg(tone("-c:a ac3 -f mpegts '" + box.file("ac3.ts") + "'"));
    ffmpeg(tone("-c:a ac3 -f mpegts -mpegts_flags system_b '" + box.file("dvb.ts") + "'"));
    struct Case {
        const char *what;
        std::string segment;
        const char *problem;
    };
    const Case cases[] = {
        {"an HTML page", "<!DOCTYPE html><html><body>404</body></html>\n",
         "the segment is none of the containers of HLS"},
        {"nothing", "", "the segment is none of the containers of HLS"},
        {"video alone", readFile(box.file("v.ts")), "the segment holds no audio"},
        {"AC-3", readFile(box.file("ac3.ts")),
         "the segment's audio is ac3, which the radio does not decode"},
        {"AC-3 as DVB marks it", readFile(box.file("dvb.ts")),
         "the segment's audio is ac3, which the radio does not decode"},
        {"TS cut to a few packets", readFile(box.file("ac3.ts")).substr(0, 188 * 2),
         "the segment holds no audio"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const eSegmentDemuxer::Result result = demux(c.segment);
        EXPECT_FALSE(ok);
        EXPECT_EQ(result.problem, c.problem);
    }
}
} // namespace
