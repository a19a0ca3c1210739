// HLS stations played in process from the loopback HLS server (tests/servers/hls_server.py),
// with material made by ffmpeg's own HLS muxer (MPEG-TS and fragmented MP4 segments) and its
// segment muxer (packed ADTS audio, to which the server adds ID3 tags).
#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <regex>

#include <eaudiodecoder.h>
#include <econfig.h>
#include <eiobuffer.h>

#include "config_keys.h"
#include "hls_source.h"
#include "playback_fixture.h"
#include "realtime_reader.h"

using namespace testing_support;

namespace
{
const double segmentSeconds = 2;

enum class Kind { Ts, Fmp4, Packed };

struct Material {
    Kind kind;
    const char *name;      // of the playlist, and the segments' prefix
    const char *extension; // of the segments
};

class HlsTest : public PlaybackTest
{
protected:
    // ffmpeg's HLS material of a tone, seconds long, at the rate and channels given: the media
    // playlist NAME.m3u8 in the box (a recording: the server makes it live).
    void make(const Material &m, double seconds, int rate = 44100, int channels = 2,
              const std::string &frequency = "440")
    {
        std::string command = "cd '" + box.path() +
                              "' && ffmpeg -nostdin -v error -f lavfi -i "
                              "'sine=frequency=" +
                              frequency + ":duration=" + std::to_string(seconds) +
                              ":sample_rate=" + std::to_string(rate) + "' -ac " +
                              std::to_string(channels) + " -c:a aac -b:a 64k ";
        const std::string name = m.name;
        const std::string time = std::to_string((int)segmentSeconds);
        switch (m.kind) {
        case Kind::Ts:
            command += "-f hls -hls_time " + time +
                       " -hls_playlist_type vod -hls_segment_filename '" + name + "%03d.ts' " +
                       name + ".m3u8";
            break;
        case Kind::Fmp4:
            command += "-f hls -hls_time " + time +
                       " -hls_playlist_type vod -hls_segment_type fmp4 -hls_fmp4_init_filename " +
                       name + "-init.mp4 -hls_segment_filename '" + name + "%03d.m4s' " + name +
                       ".m3u8";
            break;
        case Kind::Packed:
            command += "-f segment -segment_time " + time +
                       " -segment_format adts -segment_list_type m3u8 -segment_list " + name +
                       ".m3u8 '" + name + "%03d.aac' && echo '#EXT-X-ENDLIST' >> " + name + ".m3u8";
            break;
        }
        commandOutput(command);
    }

    // The numbers of the segments asked for, in order.
    static std::vector<int> segmentNumbers(const std::vector<std::string> &targets,
                                           const std::string &name, const std::string &extension)
    {
        std::vector<int> numbers;
        const std::regex segment(name + "([0-9]+)\\." + extension + "$");
        for (const std::string &target : targets) {
            std::smatch match;
            if (std::regex_search(target, match, segment))
                numbers.push_back(std::stoi(match[1]));
        }
        return numbers;
    }
};

class LiveHlsTest : public HlsTest, public testing::WithParamInterface<Material>
{
};

// A minute of a live stream into a device drained at the real-time rate: it never runs dry
// once it plays, and every segment is asked for once, in order. The packed audio's ID3 titles
// show as the song when its sound is heard, within one segment.
TEST_P(LiveHlsTest, PlaysAMinuteAtTheRealTimeRateEachSegmentOnceInOrder)
{
    const Material m = GetParam();
    allowModalRunsFor(150000);
    make(m, 90);
    HlsServer hls(box.path(), {"--id3-titles", "--title-every", "3"});
    station(hls.url("live/" + std::string(m.name) + ".m3u8"));
    const size_t minute = (size_t)(60 * cdBytesPerSecond);
    RealTimeReader reader(useFifoDevice(), cdBytesPerSecond, minute);
    makeDialog();
    play();

    int underrunsWhilePlaying = -1;
    // Each title change, and how much sound had been heard by then.
    std::vector<std::pair<std::string, double>> titles;
    const bool played = driver.runUntil(
        [&] {
            if (underrunsWhilePlaying < 0 && status() == "Playing...")
                underrunsWhilePlaying = reader.underruns();
            const std::string song = nowPlaying()[2];
            if (!song.empty() && (titles.empty() || titles.back().first != song))
                titles.emplace_back(song, reader.consumed() / cdBytesPerSecond);
            return reader.consumed() >= minute;
        },
        std::chrono::seconds(100));
    ASSERT_TRUE(played) << status() << ", " << reader.consumed() << " bytes heard";
    ASSERT_GE(underrunsWhilePlaying, 0);
    EXPECT_EQ(reader.underruns(), underrunsWhilePlaying)
        << "the reader found the device empty " << reader.silentMs() << " ms in all";

    const std::vector<int> numbers = segmentNumbers(hls.targets(), m.name, m.extension);
    ASSERT_GE(numbers.size(), 30u);
    for (size_t i = 1; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << "request " << i;
    if (m.kind == Kind::Fmp4) {
        const auto targets = hls.targets();
        EXPECT_EQ(std::count_if(targets.begin(), targets.end(),
                                [](const std::string &t) {
                                    return t.find("-init.mp4") != std::string::npos;
                                }),
                  1);
    }
    EXPECT_GE(log.indexOf("HLS: playlist 1000 to"), 0);
    EXPECT_EQ(log.indexOf("left the playlist"), -1);

    if (m.kind != Kind::Packed)
        return;
    // "Song K" begins with segment 3K; the first segment played began the sound. (The line
    // says "None" before the first title.)
    const std::regex songNumber("Song ([0-9]+)");
    int checked = 0;
    for (const auto &[title, heard] : titles) {
        std::smatch match;
        if (!std::regex_search(title, match, songNumber))
            continue;
        const int song = std::stoi(match[1]);
        const int begins = 3 * song - numbers.front();
        if (begins <= 0)
            continue; // it began before the first segment played
        const double due = begins * segmentSeconds;
        std::cout << title << ": shown after " << heard << " s of sound, due at " << due << " s\n";
        EXPECT_NEAR(heard, due, segmentSeconds) << title;
        ++checked;
    }
    EXPECT_GE(checked, 8);
}

INSTANTIATE_TEST_SUITE_P(Segments, LiveHlsTest,
                         testing::Values(Material{Kind::Ts, "ts", "ts"},
                                         Material{Kind::Fmp4, "fmp4", "m4s"},
                                         Material{Kind::Packed, "packed", "aac"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A master with two variants, reached through a redirect: the higher plays, and the variant's
// relative address is taken against the address the master came from. A ceiling set lower
// chooses the other.
TEST_F(HlsTest, AMasterPlaysItsHighestVariantOrTheHighestUnderTheCeiling)
{
    make(Material{Kind::Ts, "low", "ts"}, 10);
    make(Material{Kind::Ts, "high", "ts"}, 10);
    box.write("hls/master.m3u8",
              "#EXTM3U\n"
              "#EXT-X-STREAM-INF:BANDWIDTH=64000,CODECS=\"mp4a.40.2\"\n"
              "../../live/low.m3u8\n"
              "#EXT-X-STREAM-INF:BANDWIDTH=128000,CODECS=\"mp4a.40.2\"\n"
              "../../live/high.m3u8\n"
              "#EXT-X-STREAM-INF:BANDWIDTH=2000000,CODECS=\"avc1.64001f,mp4a.40.2\"\n"
              "../../live/video.m3u8\n");
    HlsServer hls(box.path());
    for (const long long ceiling : {0LL, 100000LL}) {
        SCOPED_TRACE("ceiling " + std::to_string(ceiling));
        eConfig::instance()->setKey(HLS_BANDWIDTH_CEILING_KEY, (int)ceiling);
        const std::string wanted = ceiling ? "low" : "high";
        const std::string other = ceiling ? "high" : "low";
        const size_t before = hls.targets().size();
        station(hls.url("redirect/files/hls/master.m3u8"));
        makeDialog();
        play();
        ASSERT_TRUE(driver.runUntil(
            [&] {
                return !segmentNumbers(hls.targets(), wanted, "ts").empty() &&
                       status() == "Playing...";
            },
            std::chrono::seconds(20)))
            << status();
        EXPECT_GE(log.indexOf("HLS: variant " + std::string(ceiling ? "1" : "2") + " of 3"), 0);
        stop();
        dialog.reset();
        auto targets = hls.targets();
        targets.erase(targets.begin(), targets.begin() + before);
        EXPECT_THAT(targets, testing::Contains("/live/" + wanted + ".m3u8"));
        EXPECT_THAT(targets, testing::Not(testing::Contains("/live/" + other + ".m3u8")));
        EXPECT_THAT(targets, testing::Not(testing::Contains("/live/video.m3u8")));
    }
}

// The PCM the radio's own AAC decoder makes of an ADTS stream.
std::string radioDecodes(const std::string &adts)
{
    eIOBuffer input(8192), output(65536);
    input.write(adts.data(), (int)adts.size());
    eAudioDecoder *decoder = eAudioDecoder::create("audio/aac", input, output);
    std::string pcm;
    for (int calls = 0; calls < 100000; ++calls) {
        const int made = decoder->decode(0, 16384);
        std::string piece(output.size(), '\0');
        output.read(piece.data(), (int)piece.size());
        pcm += piece;
        if (made < 0 || (made == 0 && input.size() == 0))
            break;
        if (made == 0 && input.size() < decoder->minimumInput())
            break;
    }
    delete decoder;
    return pcm;
}

// A recording (its playlist ends) plays to its end: as long as ffmpeg's decode of it, and
// the same PCM as the radio's decoder makes of the ADTS frames ffmpeg takes out of it.
TEST_F(HlsTest, ARecordingPlaysWholeAsTheSameFramesDecodedDirectly)
{
    make(Material{Kind::Ts, "vod", "ts"}, 12);
    const std::string playlist = box.file("vod.m3u8");
    const std::string ffmpegPcm =
        commandOutput("ffmpeg -nostdin -v error -i '" + playlist + "' -f s16le -ac 2 -ar 44100 -");
    commandOutput("ffmpeg -nostdin -v error -i '" + playlist + "' -c copy -f adts '" +
                  box.file("frames.aac") + "'");
    const std::string expected = radioDecodes(readFile(box.file("frames.aac")));
    HlsServer hls(box.path());
    station(hls.url("files/vod.m3u8"));
    makeDialog();
    play();
    ASSERT_TRUE(waitForLog("ok, everything played..", 30)) << status();
    EXPECT_TRUE(log.contains("HLS: the playlist's last segment is in"));
    const std::string pcm = captured();
    EXPECT_NEAR((double)pcm.size(), (double)ffmpegPcm.size(), ffmpegPcm.size() * 0.01);
    EXPECT_TRUE(samePcm(pcm, expected)) << pcm.size() << " bytes, expected " << expected.size();
}

// A discontinuity from stereo at 44.1 kHz to mono at 22.05 kHz: the decoder is set up again,
// the device follows, and both parts play whole.
TEST_F(HlsTest, ADiscontinuityToAnotherFormatPlaysBothParts)
{
    make(Material{Kind::Ts, "one", "ts"}, 6, 44100, 2);
    make(Material{Kind::Ts, "two", "ts"}, 6, 22050, 1, "880");
    std::string joined = readFile(box.file("one.m3u8"));
    joined = joined.substr(0, joined.find("#EXT-X-ENDLIST"));
    const std::string second = readFile(box.file("two.m3u8"));
    joined += "#EXT-X-DISCONTINUITY\n" + second.substr(second.find("#EXTINF"));
    box.write("joined.m3u8", joined);
    const std::string onePcm =
        commandOutput("ffmpeg -nostdin -v error -i '" + box.file("one.m3u8") + "' -f s16le -");
    const std::string twoPcm =
        commandOutput("ffmpeg -nostdin -v error -i '" + box.file("two.m3u8") + "' -f s16le -");
    HlsServer hls(box.path());
    station(hls.url("files/joined.m3u8"));
    DeviceFormats formats;
    makeDialog();
    play();
    ASSERT_TRUE(waitForLog("ok, everything played..", 30)) << status();
    EXPECT_GE(log.indexOf("begins a new stream"), 0);
    // faad takes AAC below 24 kHz for HE-AAC whose extensions it may find, and makes 44.1 kHz
    // stereo of it: the length in sound is what counts, whatever the formats.
    ASSERT_FALSE(formats.seen.empty());
    EXPECT_EQ(formats.seen.front(), std::make_pair(44100, 2));
    const double expectedSeconds = onePcm.size() / (44100.0 * 4) + twoPcm.size() / (22050.0 * 2);
    const double seconds = captured().size() / (44100.0 * 4);
    EXPECT_NEAR(seconds, expectedSeconds, expectedSeconds * 0.01);
}

struct Hostile {
    const char *name;
    const char *station; // path on the HLS server
    const char *status;  // the status line's text at the end
};

void PrintTo(const Hostile &value, std::ostream *out)
{
    *out << value.name;
}

class HostileHlsTest : public HlsTest, public testing::WithParamInterface<Hostile>
{
};

// Playlists and segments that cannot be played end the run with the reason in words in an
// error box (the reconnect setting is off), whatever they hold.
TEST_P(HostileHlsTest, EndsTheRunWithTheReason)
{
    const Hostile h = GetParam();
    make(Material{Kind::Ts, "ts", "ts"}, 4);
    commandOutput("cd '" + box.path() +
                  "' && ffmpeg -nostdin -v error -f lavfi -i testsrc=duration=2:size=64x48 "
                  "-c:v mpeg2video -f mpegts video.ts");
    const std::string media = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n";
    box.write("html.m3u8", media + "page.ts\n#EXT-X-ENDLIST\n");
    box.write("page.ts", "<!DOCTYPE html><html><body>Not found</body></html>\n");
    box.write("video-only.m3u8", media + "video.ts\n#EXT-X-ENDLIST\n");
    box.write("stall.m3u8", media + "../stall/s.ts\n");
    box.write("encrypted.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n"
                                "#EXT-X-KEY:METHOD=AES-128,URI=\"k.bin\"\n#EXTINF:2,\nts000.ts\n");
    box.write("all-video.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1,CODECS=\"avc1.64001f\"\n"
                                "ts.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=2,CODECS=\"hvc1.1.6.L93\"\n"
                                "ts.m3u8\n");
    box.write("nested.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nnested.m3u8\n");
    box.write("missing.m3u8", media + "gone.ts\n#EXT-X-ENDLIST\n");
    box.write("empty.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-ENDLIST\n");
    HlsServer hls(box.path());
    station(hls.url(h.station));
    makeDialog();
    driver.press({"ok"});
    play();
    ASSERT_TRUE(
        driver.runUntil([&] { return !driver.modalRuns().empty() && !driver.keysPending(); },
                        std::chrono::seconds(40)))
        << status();
    const auto &box = driver.modalRuns().back();
    EXPECT_EQ(box.title, "Error!");
    EXPECT_EQ(box.message, h.status);
    EXPECT_EQ(status(), h.status);
    stop();
    EXPECT_EQ(status(), "Stopped.");
}
INSTANTIATE_TEST_SUITE_P(
    Inputs, HostileHlsTest,
    testing::Values(
        Hostile{"html_segment", "files/html.m3u8",
                "HLS segment: the segment is none of the containers of HLS"},
        Hostile{"ts_without_audio", "files/video-only.m3u8",
                "HLS segment: the segment holds no audio"},
        Hostile{"stalled_segment", "files/stall.m3u8", "HLS segment: no answer in time"},
        Hostile{"encrypted", "files/encrypted.m3u8", "Encrypted HLS streams are not supported"},
        Hostile{"all_variants_video", "files/all-video.m3u8",
                "no variant of the HLS stream is audio the radio decodes"},
        Hostile{"master_naming_a_master", "files/nested.m3u8",
                "the HLS variant is a master playlist again"},
        Hostile{"no_segment", "files/empty.m3u8", "the HLS playlist names no segment"},
        Hostile{"missing_segment", "files/missing.m3u8", "HLS segment: HTTP 404 (Not Found)"}),
    [](const auto &info) { return std::string(info.param.name); });

// With the reconnect setting, a segment that fails is a drop: the stream is joined again at its
// live end and plays on.
TEST_F(HlsTest, WithReconnectionASegmentThatFailsIsADropAndTheStreamPlaysOn)
{
    allowModalRunsFor(60000);
    make(Material{Kind::Ts, "ts", "ts"}, 40);
    std::remove(box.file("ts006.ts").c_str());
    eConfig::instance()->setKey(RECONNECT_KEY, 1);
    HlsServer hls(box.path());
    station(hls.url("live/ts.m3u8"));
    makeDialog();
    play();
    ASSERT_TRUE(driver.runUntil(
        [&] {
            const std::vector<int> numbers = segmentNumbers(hls.targets(), "ts", "ts");
            return !numbers.empty() && numbers.back() >= 8;
        },
        std::chrono::seconds(30)))
        << status();
    EXPECT_GE(log.indexOf("HLS: reloading"), 0);
    EXPECT_GE(log.indexOf("HLS segment: HTTP 404 (Not Found)"), 0);
    EXPECT_TRUE(driver.modalRuns().empty()) << "a drop is no error";
    EXPECT_TRUE(button("Stop")->isShown());
}

// An encoder that restarts: the media sequence goes back, and the radio joins the stream
// again at its live end and plays on.
TEST_F(HlsTest, AMediaSequenceThatGoesBackIsJoinedAgain)
{
    allowModalRunsFor(60000);
    make(Material{Kind::Ts, "ts", "ts"}, 40);
    HlsServer hls(box.path(), {"--backwards-after", "4"});
    station(hls.url("backwards/ts.m3u8"));
    makeDialog();
    play();
    ASSERT_TRUE(
        driver.runUntil([&] { return log.indexOf("HLS: the media sequence went back") >= 0; },
                        std::chrono::seconds(30)))
        << status();
    const size_t before = hls.targets().size();
    EXPECT_TRUE(driver.runUntil([&] { return hls.targets().size() > before + 2; },
                                std::chrono::seconds(20)));
    // The device file takes the sound at once: the run waits for segments, in no error.
    EXPECT_THAT(status(), testing::AnyOf("Playing...", "Buffering..."));
    EXPECT_TRUE(driver.modalRuns().empty());
}

// The timing of reloads and fetches stays within bounds whatever the playlist claims.
TEST(HlsTimingTest, TheTargetDurationIsTakenWithinBounds)
{
    const struct {
        double declared, taken;
    } cases[] = {{0.001, 1}, {0, 1}, {-3, 1}, {1, 1}, {6, 6}, {60, 60}, {86400, 60}};
    for (const auto &c : cases) {
        EXPECT_EQ(HlsStreamSource::timingTarget(c.declared), c.taken) << c.declared;
        EXPECT_EQ(HlsStreamSource::fetchTimeLimitMs(c.declared), int(2000 * c.taken) + 10000)
            << c.declared;
    }
}

// A live playlist that claims a target duration of a millisecond, and changes at every
// reload: it is reloaded at most once a second (a target of one second at least), and plays.
TEST_F(HlsTest, AFarTooShortTargetDurationReloadsAtMostOnceASecond)
{
    allowModalRunsFor(60000);
    make(Material{Kind::Ts, "ts", "ts"}, 4);
    box.write("fast.m3u8", std::regex_replace(readFile(box.file("ts.m3u8")),
                                              std::regex("#EXT-X-TARGETDURATION:[0-9]+"),
                                              "#EXT-X-TARGETDURATION:0.001"));
    HlsServer hls(box.path(), {"--leap-segments", "3"});
    station(hls.url("leaping/fast.m3u8"));
    makeDialog();
    play();
    const auto reloads = [&] {
        const auto targets = hls.targets();
        return (long)std::count_if(targets.begin(), targets.end(), [](const std::string &target) {
            return target.find("fast.m3u8") != std::string::npos;
        });
    };
    ASSERT_TRUE(driver.runUntil([&] { return reloads() >= 2; }, std::chrono::seconds(20)));
    const auto began = std::chrono::steady_clock::now();
    const long before = reloads();
    ASSERT_TRUE(driver.runUntil([&] { return reloads() >= before + 4; }, std::chrono::seconds(30)))
        << status();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_LE(reloads() - before, 2 * seconds + 1) << "in " << seconds << " s";
    EXPECT_TRUE(driver.modalRuns().empty());
}

// A live playlist whose media sequence leaps by 10,000 at each reload, naming 2,000 segments
// each time: the segments the radio has not fetched yet never pile up; it joins the stream
// again at its live end, and fetches from there.
TEST_F(HlsTest, ABacklogBeyondTheLiveEndIsJoinedAgainThere)
{
    allowModalRunsFor(60000);
    make(Material{Kind::Ts, "ts", "ts"}, 4);
    HlsServer hls(box.path());
    station(hls.url("leaping/ts.m3u8"));
    makeDialog();
    play();
    // The segments fetched, by their number in the playlist that named them.
    const auto fetched = [&] {
        std::vector<long> numbers;
        for (const std::string &target : hls.targets()) {
            const size_t at = target.find("?n=");
            if (at != std::string::npos)
                numbers.push_back(std::stol(target.substr(at + 3)));
        }
        return numbers;
    };
    ASSERT_TRUE(driver.runUntil(
        [&] {
            const auto numbers = fetched();
            return !numbers.empty() && numbers.back() >= 30000;
        },
        std::chrono::seconds(40)))
        << status();
    EXPECT_GE(log.indexOf("behind the live end; joining it again"), 0);
    // Every segment fetched after the first playlist is one of the last few of its own: none
    // of the thousands before them was queued for fetching.
    for (const long number : fetched()) {
        if (number >= 10000) {
            EXPECT_GE(number % 10000, 2000 - 10) << number;
        }
    }
}

} // namespace
