/*
 * Plays stations from the loopback radio server through the main window, then checks what the
 * device received against mpg123's own decoding of the same file, together with the status lines,
 * now-playing rows and log lines. Parameterised suites vary how metadata is framed, where a stream
 * is cut, and which fault must surface in an error box. The remaining tests cover title changes,
 * Stop, leaked descriptors, Play during a run, format changes, a full-size metadata block, junk
 * bodies and the stored minimum buffer. Each test writes a station, makes the window, presses
 * Play, then waits on the log or the status line.
 */
#include "playback_fixture.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "net_settings.h"
#include "store.h"

using testing::ElementsAre;
using testing::ElementsAreArray;
using namespace testing_support;

namespace
{
// One way of serving the same MP3: the server options differ in metadata interval, piece sizes,
// random seed and status line.
struct Framing {
    const char *name;
    std::string options; // of the server's stream
};

// Prints a parameter as its name only, so failures name the framing.
void PrintTo(const Framing &value, std::ostream *out)
{
    *out << value.name;
}

class FramingTest : public PlaybackTest, public testing::WithParamInterface<Framing>
{
};

// The device gets exactly what mpg123 makes of the file, whatever the framing and the cuts.
TEST_P(FramingTest, TheDeviceGetsWhatMpg123Decodes)
{
    const std::string mp3 = makeMp3({});
    // The titles alternate every 20000 bytes, so the last one shown is expected to be "'Second'".
    station(playlistFor(streamOf(mp3, GetParam().options + "&titles=First|Second&title_every=20000"
                                                           "&name=Loop%20FM&genre=Test%20Tones")));
    makeDialog();
    play();
    // On timeout the current status is printed to show where the run got stuck.
    ASSERT_TRUE(waitForLog("ok, everything played..")) << status();
    // The end of playback must be logged no earlier than the end of the transfer.
    EXPECT_GE(log.indexOf("ok, everything played.."), log.indexOf("streaming ended"));
    const std::string expected = mpg123Pcm(mp3);
    const std::string got = captured();
    // The sizes are compared first so that a truncated or padded capture is reported plainly.
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(samePcm(got, expected));
    const auto texts = statusTexts();
    // Later texts vary with the framing; only the first four steps are fixed.
    ASSERT_GE(texts.size(), 4u);
    EXPECT_THAT(std::vector<std::string>(texts.begin(), texts.begin() + 4),
                ElementsAre("Locating Server...", "Connecting...", "Buffering...", "Playing..."));
    // With metaint=0 no metadata reaches the run, so no name, genre or title is checked.
    if (GetParam().options.find("metaint=0") == std::string::npos) {
        EXPECT_THAT(nowPlaying(), ElementsAre("Loop FM", "Test Tones", "'Second'"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, FramingTest,
    testing::Values(Framing{"no_metadata", "metaint=0"}, Framing{"every_byte", "metaint=1"},
                    Framing{"interval_16", "metaint=16&chunk=700&seed=2"},
                    Framing{"interval_8192", "metaint=8192"},
                    Framing{"interval_16000_random_pieces", "metaint=16000&chunk=16384&seed=3"},
                    Framing{"small_random_pieces", "metaint=8192&chunk=300&seed=4"},
                    Framing{"http_status_line", "metaint=8192&status=HTTP"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PlaybackTest, ATitleChangedOnTheServerShowsWhenTheStreamReachesIt)
{
    const std::string mp3 = makeMp3({});
    // 48 KB at 24 KB a second: the second title comes about a second in.
    station(playlistFor(streamOf(mp3, "metaint=4000&titles=First|Second&title_every=24000"
                                      "&rate=24000&burst=8000&name=N&genre=G")));
    makeDialog();
    play();
    const auto labels = driver.findAll("eLabel", dialog.get());
    // labels[5] is the title label; the first title must show while the stream is still being
    // read.
    ASSERT_TRUE(driver.runUntil([&] { return labels[5]->getText() == "'First'"; },
                                std::chrono::seconds(5)));
    EXPECT_FALSE(log.contains("streaming ended"));
    ASSERT_TRUE(driver.runUntil([&] { return labels[5]->getText() == "'Second'"; },
                                std::chrono::seconds(5)));
    // The label's whole text history: exactly these three, with no other title in between.
    EXPECT_THAT(driver.textsOf(labels[5]), ElementsAre("None", "'First'", "'Second'"));
    ASSERT_TRUE(waitForLog("ok, everything played.."));
}

TEST_F(PlaybackTest, StopEndsTheRunAndResetsTheWindow)
{
    const std::string mp3 = makeMp3({});
    station(playlistFor(streamOf(mp3, "metaint=4000&titles=T&rate=16000&name=N&genre=G")));
    makeDialog();
    play();
    ASSERT_TRUE(driver.runUntil([&] { return status() == "Playing..."; }));
    // Waiting for the title as well means Stop meets a run that has parsed metadata.
    ASSERT_TRUE(driver.runUntil([&] { return nowPlaying()[2] == "'T'"; }));
    EXPECT_TRUE(button("Stop")->isShown());
    EXPECT_FALSE(button("Play")->isShown());
    stop();
    // Both lines are logged inside stop(), so the decoder and the sink are gone before it returns.
    EXPECT_TRUE(log.contains("StreamDecoder::~StreamDecoder - start/end"));
    EXPECT_TRUE(log.contains("HTTP stream sink deleted!"));
    EXPECT_THAT(nowPlaying(), ElementsAre("None", "None", "None"));
    EXPECT_EQ(status(), "Stopped.");
    EXPECT_TRUE(button("Play")->isShown());
    EXPECT_TRUE(button("Close")->isShown());
    EXPECT_FALSE(button("Stop")->isShown());
    EXPECT_FALSE(button("Minimise")->isShown());
    const size_t written = captured().size();
    // The predicate is never true, so this just turns the loop for 300 ms, giving any leftover
    // writer time to touch the device.
    driver.runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(captured().size(), written) << "the device was written after Stop";
}

// Counts the entries of /proc/self/fd; counts are only compared with each other, taken the same
// way.
int openDescriptors()
{
    int count = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

TEST_F(PlaybackTest, PlayAndStopLeaveNoDescriptorBehind)
{
    const std::string mp3 = makeMp3({});
    station(playlistFor(streamOf(mp3, "metaint=8192&titles=T&rate=16000&burst=20000")));
    makeDialog();
    // Counted after the window exists, so only what the runs open is measured.
    const int before = openDescriptors();
    for (int cycle = 0; cycle < 3; ++cycle) {
        play();
        ASSERT_TRUE(driver.runUntil([&] { return nowPlaying()[2] == "'T'"; })) << cycle;
        stop();
    }
    // One that ended by itself, whose connection went on its own.
    station(playlistFor(streamOf(mp3)));
    // The window is made again after the station list is rewritten, for a run whose stream has no
    // options and ends by itself.
    dialog.reset();
    makeDialog();
    play();
    ASSERT_TRUE(waitForLog("ok, everything played.."));
    stop();
    // Gives the closed connections 200 ms of loop time before counting.
    driver.runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(PlaybackTest, PlayWhilePlayingEndsTheOldRunBeforeTheDownload)
{
    const std::string mp3 = makeMp3({});
    station(playlistFor(streamOf(mp3, "rate=16000")));
    makeDialog();
    play();
    ASSERT_TRUE(driver.runUntil([&] { return status() == "Playing..."; }));
    // Marks the first command, so the search below finds the second one after it.
    const int before = log.indexOf("play stream command");
    play(); // the Play button is hidden, but the command may still come
    const int ended = log.indexOf("StreamDecoder::~StreamDecoder - start/end");
    ASSERT_GE(ended, 0);
    // The old decoder must be destroyed before the second play command is logged.
    EXPECT_LT(ended, log.indexOf("play stream command", before + 1));
}

TEST_F(PlaybackTest, AFormatChangeInMidStreamSetsTheDeviceUpAgain)
{
    // Two files made with different parameters and served back to back as one stream.
    const std::string joined = joinFiles({makeMp3({2, 44100, 2, 128}), makeMp3({2, 22050, 1, 64})});
    station(playlistFor(streamOf(joined, "metaint=8192")));
    makeDialog();
    play();
    ASSERT_TRUE(waitForLog("ok, everything played.."));
    EXPECT_TRUE(samePcm(captured(), mpg123Pcm(joined)));
    // The device is a plain file, so the OSS speed ioctl fails at each set-up; its failure lines
    // count the set-ups, and two or more mean the second format set the device up again.
    int setups = 0;
    for (const auto &line : log.lines())
        setups += line.rfind("SNDCTL_DSP_SPEED failed", 0) == 0;
    EXPECT_GE(setups, 2);
}

TEST_F(PlaybackTest, ABlockOf4080BytesWithoutNulIsTheWholeTitle)
{
    const std::string mp3 = makeMp3({});
    station(playlistFor(streamOf(mp3, "metaint=1000&long_meta=1")));
    makeDialog();
    play();
    ASSERT_TRUE(waitForLog("ok, everything played.."));
    // With long_meta the block is the largest a length byte allows, 255 × 16 = 4080 bytes, all 'x'
    // and with no NUL; all of it becomes the title.
    EXPECT_EQ(nowPlaying()[2], std::string(4080, 'x'));
    EXPECT_TRUE(samePcm(captured(), mpg123Pcm(mp3)));
}

// Streams that end early end the run like a complete one: what came is played.
class CutStreamTest : public PlaybackTest, public testing::WithParamInterface<int>
{
};

TEST_P(CutStreamTest, AServerClosingEarlyEndsTheRunAfterWhatCame)
{
    const std::string mp3 = makeMp3({});
    // The server closes the connection after this many bytes.
    station(playlistFor(
        streamOf(mp3, "metaint=8192&titles=T&close_after=" + std::to_string(GetParam()))));
    makeDialog();
    play();
    ASSERT_TRUE(waitForLog("ok, everything played.."));
    EXPECT_TRUE(log.contains("streaming ended"));
    const std::string pcm = captured();
    EXPECT_GT(pcm.size(), 0u);
    // The capture must be an exact prefix of mpg123's output, as long as what came.
    EXPECT_TRUE(samePcm(pcm, mpg123Pcm(mp3).substr(0, pcm.size())))
        << "what came is played as it was";
}

// In the audio, right after a length byte, and inside a metadata block.
INSTANTIATE_TEST_SUITE_P(Cuts, CutStreamTest, testing::Values(30000, 8193, 8195));

TEST_F(PlaybackTest, ABodyThatIsNotMp3EndsDecodingAndStopsReading)
{
    // The playlist points at a junk body of 2,000,000 bytes.
    station(playlistFor("junk?bytes=2000000"));
    makeDialog();
    play();
    ASSERT_TRUE(waitForLog("Stream ended"));
    driver.runUntil([] { return false; }, std::chrono::milliseconds(500));
    // After 500 more ms nothing has reached the device, and the transfer never reached its end.
    EXPECT_EQ(captured().size(), 0u);
    EXPECT_FALSE(log.contains("streaming ended")) << "read on to the end of a junk body";
    stop();
    EXPECT_EQ(status(), "Stopped.");
}

// A failing stream and the text it must produce; with whole set, stream is used as the address
// itself instead of a path on the server.
struct Fault {
    const char *name;
    std::string stream; // the path on the server, or a whole address
    std::string text;   // in the status line and the error box
    bool whole = false;
};

void PrintTo(const Fault &value, std::ostream *out)
{
    *out << value.name;
}

class FaultTest : public PlaybackTest, public testing::WithParamInterface<Fault>
{
protected:
    // Two-second limits make the silent and stalled cases fail well inside the 15 s wait below.
    FaultTest() : saved(net::settings())
    {
        net::settings().answerMs = 2000;
        net::settings().idleMs = 2000;
    }
    ~FaultTest() override { net::settings() = saved; }
    net::Settings saved;
};

TEST_P(FaultTest, IsReportedInAnErrorBox)
{
    const Fault &f = GetParam();
    const std::string address = f.whole ? f.stream : server.url(f.stream);
    // The station's playlist is a file served from the box, whose single entry is the faulty
    // address.
    box.write("list.pls", "[playlist]\nFile1=" + address + "\n");
    station(server.url("files/list.pls"));
    makeDialog();
    // Queued before Play so the error box finds its OK waiting; the wait below ends once a modal
    // run exists and that key has been taken.
    driver.press({"ok"});
    play();
    ASSERT_TRUE(
        driver.runUntil([&] { return !driver.modalRuns().empty() && !driver.keysPending(); },
                        std::chrono::seconds(15)));
    const auto &box = driver.modalRuns().back();
    EXPECT_EQ(box.title, "Error!");
    EXPECT_EQ(box.message, f.text);
    EXPECT_EQ(status(), f.text);
    // The error leaves Stop offered; pressing it still resets the status.
    EXPECT_TRUE(button("Stop")->isShown());
    stop();
    EXPECT_EQ(status(), "Stopped.");
}

// Each text must appear both as the error box's message and as the status line.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTest,
    testing::Values(
        Fault{"refused", "http://127.0.0.1:1/", "Can't connect!", true},
        Fault{"unresolvable", "http://no-such-host.invalid/x", "Can't resolve hostname!", true},
        Fault{"not_found", "status?code=404", "error: 404 (Not Found)"},
        Fault{"server_error", "status?code=500", "error: 500 (Internal Server Error)"},
        // Filler that looks like MP3 frames, without end: not played, and not read on.
        Fault{"not_found_with_an_endless_body", "status?code=404&endless=1",
              "error: 404 (Not Found)"},
        Fault{"redirect_loop", "loop", "Stream failed: too many redirects"},
        Fault{"file_address", "file:///etc/passwd", "Stream failed: not a web address", true},
        Fault{"redirect_to_a_file", "redirect_scheme?to=file:///etc/passwd",
              "Stream failed: not a web address"},
        Fault{"closed_in_the_headers", "cut_headers", "Stream failed: the connection broke off"},
        Fault{"shoutcast_not_found", "icy_status?code=404", "error: 404 (Resource Not Found)"},
        Fault{"shoutcast_full", "icy_status?code=401&reason=Service%20Unavailable",
              "error: 401 (Service Unavailable)"},
        Fault{"not_http", "not_http", "Stream failed: the connection broke off"},
        Fault{"headers_never_end", "endless_headers",
              "Stream failed: the answer's headers are too long"},
        Fault{"sends_nothing", "silent", "Stream failed: no answer"},
        Fault{"stalls_after_the_headers", "stall_body", "Stream failed: no answer"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PlaybackTest, TheStoredMinimumBufferIsPassedOn)
{
    // A short stream holds less PCM than the stored minimum: it plays out once the transfer
    // has ended, and the status line follows.
    box.write("var/etc/quenlora.conf", "/quenlora/minbuffersize=200000\n");
    config::useFile(box.file("var/etc/quenlora.conf"));
    const std::string mp3 = makeMp3({0.5});
    // The short stream must hold less PCM than the minimum, or it would fill the buffer by size
    // alone.
    ASSERT_LT(mpg123Pcm(mp3).size(), 200000u);
    station(playlistFor(streamOf(mp3)));
    makeDialog();
    play();
    ASSERT_TRUE(waitForLog("ok, everything played.."));
    // The exact sequence, ending in "Stream ended." once the short stream has played out.
    EXPECT_THAT(statusTexts(), ElementsAre("Locating Server...", "Connecting...", "Buffering...",
                                           "Playing...", "Stream ended."));
    EXPECT_TRUE(samePcm(captured(), mpg123Pcm(mp3)));
}
} // namespace
