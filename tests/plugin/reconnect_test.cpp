// Reconnection after a drop: the stream comes back by itself while the buffer plays on, with
// growing waits between failed tries, and the run stays stoppable throughout.
#include <gmock/gmock.h>

#include <regex>

#include "events.h"
#include "playback_fixture.h"
#include "realtime_reader.h"
#include "store.h"
#include "stream_probe.h"

using testing::Contains;
using testing::HasSubstr;
using namespace testing_support;

namespace
{

class ReconnectTest : public PlaybackTest
{
protected:
    void reconnectSetting(bool on)
    {
        box.write("var/etc/quenlora.conf", on ? "/quenlora/reconnect=1\n" : "");
        config::useFile(box.file("var/etc/quenlora.conf"));
    }
    int streamRequests() const
    {
        int count = 0;
        for (const auto &request : server.requests())
            count += request.find("/stream?") != std::string::npos;
        return count;
    }
    std::vector<std::string> songTexts() const
    {
        return driver.textsOf(driver.findAll("eLabel", dialog.get()).at(5));
    }
    std::vector<std::string> nameTexts() const
    {
        return driver.textsOf(driver.findAll("eLabel", dialog.get()).at(1));
    }
    // Plays a station whose stream has these options, with reconnection on.
    void playReconnecting(const std::string &file, const std::string &options)
    {
        reconnectSetting(true);
        station(playlistFor(streamOf(file, options)));
        makeDialog();
        play();
    }
    // Plays, with reconnection on, a one-second stream whose later tries all fail this way,
    // until it has dropped.
    void playUntilTheDrop(const char *later)
    {
        playReconnecting(makeMp3({1}), std::string("later=") + later);
        ASSERT_TRUE(driver.runUntil([&] { return log.indexOf("the stream dropped") >= 0; },
                                    std::chrono::seconds(10)));
    }
    // Turns the loop for this long.
    void runFor(std::chrono::milliseconds time)
    {
        driver.runUntil([] { return false; }, time);
    }
};

// The silence a listener must accept: for each drop, the time the reconnection took beyond
// the sound that was buffered when the stream dropped (both logged), and a little for the
// first decode of the new stream.
int allowedSilenceMs(const std::vector<std::string> &lines, int *drops)
{
    const std::regex dropped("the stream dropped .* with (-?[0-9]+) ms of sound buffered");
    const std::regex back("reconnected in ([0-9]+) ms");
    const int slackMs = 250;
    int buffered = 0;
    int allowed = 0;
    *drops = 0;
    for (const auto &line : lines) {
        std::smatch match;
        if (std::regex_search(line, match, dropped)) {
            buffered = std::stoi(match[1]);
            ++*drops;
        } else if (std::regex_search(line, match, back)) {
            allowed += std::max(0, std::stoi(match[1]) - buffered) + slackMs;
        }
    }
    return allowed;
}

TEST_F(ReconnectTest, AStreamThatDropsEveryEightSecondsPlaysOnWithEachConnectionsTitles)
{
    allowModalRunsFor(150000);
    reconnectSetting(true);
    const std::string mp3 = makeMp3({10});
    // Two seconds at once, then the real-time rate, closed eight seconds later, every time.
    station(playlistFor(streamOf(mp3, "repeat=7&metaint=16000&titles=Song&numbered=1&name=Loop"
                                      "&burst=32000&rate=16000&chunk=1460&close_after=160000")));
    RealTimeReader reader(useFifoDevice(), cdBytesPerSecond, 1u << 30);
    makeDialog();
    play();
    runFor(std::chrono::seconds(60));

    EXPECT_TRUE(driver.modalRuns().empty()) << "no error box";
    const int requests = streamRequests();
    EXPECT_GE(requests, 7) << "the server saw the reconnections";
    int drops = 0;
    const int allowed = allowedSilenceMs(log.lines(), &drops);
    EXPECT_EQ(drops, requests - 1);
    EXPECT_THAT(statusTexts(), Contains("Reconnecting..."));
    for (int connection = 1; connection < requests; ++connection) {
        const std::string number = " #" + std::to_string(connection);
        EXPECT_THAT(songTexts(), Contains("'Song" + number + "'"));
        EXPECT_THAT(nameTexts(), Contains("Loop" + number));
    }
    EXPECT_LE(reader.silentMs(), allowed) << reader.underruns() << " empty reads";
    EXPECT_GT(reader.consumed(), 50 * cdBytesPerSecond) << "sound for most of the minute";
    EXPECT_GE(log.indexOf("(try 1)"), 0);
    EXPECT_EQ(log.indexOf("(try 2)"), -1) << "each drop of a steady stream is tried at once";
}

TEST_F(ReconnectTest, WithoutTheSettingTheEndOfTheStreamEndsTheRun)
{
    reconnectSetting(false);
    const std::string mp3 = makeMp3({2});
    station(playlistFor(streamOf(mp3, "close_after=20000")));
    makeDialog();
    play();
    ASSERT_TRUE(waitForLog("ok, everything played.."));
    runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(streamRequests(), 1);
    EXPECT_EQ(status(), "Stream ended.");
    EXPECT_TRUE(button("Stop")->isShown());
    stop();
    EXPECT_EQ(status(), "Stopped.");
}

TEST_F(ReconnectTest, AServerThatClosesEveryLaterTryAtOnceIsTriedAfterGrowingWaits)
{
    playUntilTheDrop("close");
    // Tries at once and after 1, 2 and 4 seconds: the fourth seven seconds after the drop.
    runFor(std::chrono::milliseconds(7600));
    EXPECT_EQ(streamRequests(), 5);
    EXPECT_GE(log.indexOf("(try 4)"), 0);
    EXPECT_GE(log.indexOf("next try in 8 s"), 0);
    EXPECT_TRUE(driver.modalRuns().empty());
    EXPECT_THAT(status(), HasSubstr("Reconnecting..."));
    stop();
    EXPECT_EQ(status(), "Stopped.");
    EXPECT_EQ(StreamDecoderProbe::runOf(*dialog), nullptr);
}

// The tries go on under the minimised bar, and closing the window between two tries (or
// during one) takes the run down with its timer and connection.
TEST_F(ReconnectTest, MinimiseAndCloseWorkWhileReconnecting)
{
    playUntilTheDrop("close");
    eTimer restore(eApp);
    restore.timeout.connect([&] { driver.press({"ok"}); });
    restore.start(3500);
    button("Minimise")->selected.emit();
    EXPECT_GE(log.indexOf("(try 3)"), 0) << "tried on under the bar";
    EXPECT_THAT(status(), HasSubstr("Reconnecting..."));
    EXPECT_TRUE(button("Stop")->isShown());

    dialog.reset();
    EXPECT_GE(log.indexOf("StreamDecoder::~StreamDecoder - start/end"), 0);
    const int requests = streamRequests();
    runFor(std::chrono::milliseconds(4500));
    EXPECT_EQ(streamRequests(), requests) << "a try after the window closed";
}

TEST_F(ReconnectTest, ARefusalOfALaterTryIsShownAndTriedAgain)
{
    playUntilTheDrop("404");
    ASSERT_TRUE(waitForLog("reconnection answered 404 (Not Found)"));
    ASSERT_TRUE(driver.runUntil([&] { return streamRequests() >= 3; }, std::chrono::seconds(5)));
    EXPECT_THAT(statusTexts(), Contains("Reconnecting... (error: 404 (Not Found))"));
    EXPECT_TRUE(driver.modalRuns().empty()) << "no error box";
    EXPECT_TRUE(button("Stop")->isShown());
}

// A refusal whose body never ends (filler that looks like MP3 frames) is not read on: the
// connection ends and the address is tried again.
TEST_F(ReconnectTest, ARefusalWithAnEndlessBodyIsEndedAndTriedAgain)
{
    playUntilTheDrop("404&later_endless=1");
    ASSERT_TRUE(waitForLog("reconnection answered 404 (Not Found)"));
    ASSERT_TRUE(driver.runUntil([&] { return streamRequests() >= 3; }, std::chrono::seconds(5)));
    EXPECT_THAT(statusTexts(), Contains("Reconnecting... (error: 404 (Not Found))"));
    EXPECT_TRUE(driver.modalRuns().empty()) << "no error box";
}

TEST_F(ReconnectTest, ADropInsideAMetadataBlockLeavesNoPartOfItBehind)
{
    const std::string mp3 = makeMp3({3});
    // The first connection ends ten bytes into its first metadata block; the second plays the
    // whole file, and its end is a drop too.
    playReconnecting(mp3, "metaint=16000&titles=Song&numbered=1&close_first_after=16011");
    ASSERT_TRUE(driver.runUntil([&] { return streamRequests() >= 3; }, std::chrono::seconds(20)));
    stop();
    for (const auto &title : songTexts())
        EXPECT_TRUE(title == "" || title == "None" || title == "'Song #2'" || title == "'Song #3'")
            << title;
    EXPECT_THAT(songTexts(), Contains("'Song #2'"));
    EXPECT_EQ(log.indexOf("unknown tag"), -1);
    // The second connection is decoded from its first frame on: the whole file plays, after
    // the whole frames of the first.
    EXPECT_TRUE(containsPcm(captured(), mpg123Pcm(mp3)));
}

TEST_F(ReconnectTest, AStreamInAnotherFormatAfterTheDropSetsTheOutputUpAgain)
{
    const std::string later = makeMp3({2, 22050, 1, 64});
    const DeviceFormats formats;
    playReconnecting(makeMp3({2}), "close_first_after=16000&later_mp3=" + urlEncoded(later));
    ASSERT_TRUE(driver.runUntil([&] { return streamRequests() >= 3; }, std::chrono::seconds(20)));
    stop();
    EXPECT_THAT(formats.seen,
                testing::ElementsAre(std::make_pair(44100, 2), std::make_pair(22050, 1)));
    EXPECT_TRUE(containsPcm(captured(), mpg123Pcm(later)));
    EXPECT_TRUE(driver.modalRuns().empty());
}
} // namespace
