// The segment demuxer (libquenlora-hls.so) on segments ffmpeg made: the audio it takes out is
// the ADTS stream ffmpeg's own extraction makes, the titles of ID3 tags come out in order, and
// what holds no audio the radio decodes says why.
#include <gtest/gtest.h>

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

TEST_F(SegmentDemuxTest, MpegAudioInTsComesOutAsItsFrames)
{
    ffmpeg(tone("-c:a mp2 -b:a 128k -f mpegts '" + box.file("m.ts") + "'"));
    const std::string expected = ffmpeg("-i '" + box.file("m.ts") + "' -c copy -f mp2 -");
    const eSegmentDemuxer::Result result = demux(readFile(box.file("m.ts")));
    ASSERT_TRUE(ok) << result.problem;
    EXPECT_EQ(result.contentType, "audio/mpeg");
    EXPECT_TRUE(result.audio == expected);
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
