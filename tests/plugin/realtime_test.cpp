// A stream played at the real-time rate into a FIFO that a reader drains at the real-time rate,
// as a sound card would: the reader must never find it empty while the stream lasts.
#include <gmock/gmock.h>

#include "events.h"
#include "playback_fixture.h"
#include "realtime_reader.h"
#include "stream_probe.h"

using namespace testing_support;

namespace
{

TEST_F(PlaybackTest, AtTheRealTimeRateTheDeviceNeverRunsDryAndTheBufferStaysBounded)
{
    allowModalRunsFor(150000);
    const std::string mp3 = makeMp3({60});
    const std::string expected = mpg123Pcm(mp3);
    // 128 kbit/s: 16000 bytes a second after a 64 KB burst.
    station(playlistFor(streamOf(mp3, "metaint=16000&titles=A|B&title_every=300000"
                                      "&burst=65536&rate=16000&chunk=1460")));
    RealTimeReader reader(useFifoDevice(), cdBytesPerSecond, expected.size());
    reader.watchLevelBetween(10 * cdBytesPerSecond, 50 * cdBytesPerSecond);
    makeDialog();
    play();

    int largestOutput = 0;
    int underrunsWhilePlaying = -1;
    const bool ended = driver.runUntil(
        [&] {
            if (StreamDecoder *run = StreamDecoderProbe::runOf(*dialog))
                largestOutput = std::max(largestOutput, StreamDecoderProbe(*run).outputSize());
            if (underrunsWhilePlaying < 0 && status() == "Playing...")
                underrunsWhilePlaying = reader.underruns();
            return log.contains("ok, everything played..");
        },
        std::chrono::seconds(100));
    ASSERT_TRUE(ended) << status();
    EXPECT_TRUE(log.contains("streaming ended"));
    // The FIFO still holds what the device had not taken at the end.
    EXPECT_TRUE(driver.runUntil([&] { return reader.consumed() >= expected.size(); },
                                std::chrono::seconds(5)));
    ASSERT_GE(underrunsWhilePlaying, 0);
    EXPECT_EQ(reader.underruns(), underrunsWhilePlaying)
        << "the reader found the device empty while the stream lasted";
    // The full FIFO (a third of a second) is left alone until it is down to about a fifth of
    // one: the radio wakes a few times a second to fill it, not for every page the card takes.
    EXPECT_LT(reader.lowestLevel(), 0.3 * cdBytesPerSecond);
    // The mark plus one decode call: 16384 bytes of input, 40 frames of 4608 PCM bytes at most.
    EXPECT_LE(largestOutput, StreamDecoder::outputHighWater + 40 * 4608);
    EXPECT_GT(largestOutput, 0);
    EXPECT_TRUE(samePcm(reader.pcm(), expected));
}

// A stream of varying bit rate sent as a live encoder makes it, a page every 100 ms: Opus
// music at about 100 kbit/s, then silence at about 1 kbit/s, in turn. The connection's
// wake-ups were sized for the music: they must shrink as the sound ahead runs low, or the
// device runs dry waiting for bytes that come a hundred times slower.
TEST_F(PlaybackTest, MusicAndSilenceInTurnAtTheirOwnBitRatesNeverRunTheDeviceDry)
{
    allowModalRunsFor(60000);
    const std::string ogg = box.file("turns.opus");
    commandOutput("cd '" + box.path() +
                  "' && sox -q -n -r 44100 -c 2 -b 16 music.wav synth 3 sine 300-900 "
                  "sine 500-1200 gain -3 && sox -D -q -n -r 44100 -c 2 -b 16 quiet.wav trim 0 6 && "
                  "sox music.wav quiet.wav music.wav quiet.wav turns.wav && "
                  "opusenc --quiet --bitrate 96 --max-delay 100 turns.wav turns.opus");
    const std::string expected = referencePcm(ogg, Codec::Opus);
    station(playlistFor(streamOf(ogg, "type=audio/ogg&ogg_time=1&burst=65536")));
    RealTimeReader reader(useFifoDevice(), 48000 * 4, expected.size());
    makeDialog();
    play();

    int underrunsWhilePlaying = -1;
    const bool ended = driver.runUntil(
        [&] {
            if (underrunsWhilePlaying < 0 && status() == "Playing...")
                underrunsWhilePlaying = reader.underruns();
            return log.contains("ok, everything played..");
        },
        std::chrono::seconds(50));
    ASSERT_TRUE(ended) << status();
    EXPECT_TRUE(driver.runUntil([&] { return reader.consumed() >= expected.size(); },
                                std::chrono::seconds(5)));
    ASSERT_GE(underrunsWhilePlaying, 0);
    EXPECT_EQ(reader.underruns(), underrunsWhilePlaying)
        << "the reader found the device empty " << reader.silentMs() << " ms in all";
    EXPECT_TRUE(samePcm(reader.pcm(), expected));
}

// While the device still plays what it holds, a turn of the regulator into buffering is no news
// for the listener: the status line says "Buffering..." before the first sound and when the
// device has really run dry (the server stalls for longer than what is buffered), and
// "Playing..." all the rest of the time.
TEST_F(PlaybackTest, TheStatusLineSaysBufferingOnlyWhileNothingIsHeard)
{
    allowModalRunsFor(150000);
    const std::string mp3 = makeMp3({5});
    const std::string expected = mpg123Pcm(mp3);
    // 128 kbit/s: one second at once, one more at the real-time rate, then three seconds of
    // silence from the server, the three seconds it owes at once, and the rest at the
    // real-time rate.
    station(playlistFor(streamOf(mp3, "burst=16000&rate=16000&chunk=1460&pause_at=32000&pause=3")));
    RealTimeReader reader(useFifoDevice(), cdBytesPerSecond, expected.size());
    makeDialog();
    std::string statusAtFirstSound;
    const ScopedConnection started =
        audio::events().playbackStarted.connect([&] { statusAtFirstSound = status(); });
    play();
    const bool ended = driver.runUntil([&] { return log.contains("ok, everything played.."); },
                                       std::chrono::seconds(60));
    ASSERT_TRUE(ended) << status();
    EXPECT_EQ(statusAtFirstSound, "Playing...");
    EXPECT_THAT(statusTexts(),
                testing::ElementsAre("Locating Server...", "Connecting...", "Buffering...",
                                     "Playing...", "Buffering...", "Playing...", "Stream ended."));
    EXPECT_TRUE(driver.runUntil([&] { return reader.consumed() >= expected.size(); },
                                std::chrono::seconds(5)));
    // The device did run dry while the server was silent.
    EXPECT_GT(reader.underruns(), 0);
    EXPECT_TRUE(samePcm(reader.pcm(), expected));
}
} // namespace
