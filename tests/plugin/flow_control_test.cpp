#include <gmock/gmock.h>

#include "playback_fixture.h"
#include "run_fixture.h"

using testing::ElementsAreArray;
using namespace testing_support;

namespace
{
// The engine's own playback states.
using Run = StreamDecoder;

struct Step {
    const char *name;
    int state;
    int in, out;
    int produce;
    bool readingBefore, notifierBefore;
    int expectState;
    std::vector<std::string> expectStatuses;
    int expectDecodes;
    bool expectReading, expectNotifier;
    int minimum = 1;
    int minBuffer = 8192;
};

void PrintTo(const Step &value, std::ostream *out)
{
    *out << value.name;
}

class RegulatorTest : public RunTest, public testing::WithParamInterface<Step>
{
};

TEST_P(RegulatorTest, OneRunOfTheRegulator)
{
    const Step &s = GetParam();
    start(s.minBuffer);
    decoder->produce = s.produce;
    decoder->minimum = s.minimum;
    probe->state() = s.state;
    if (s.state != Run::Starting && s.state != Run::Buffering)
        probe->markDecoded();
    probe->setInput(s.in);
    probe->setOutput(s.out);
    if (!s.readingBefore)
        probe->connection()->disableRead();
    if (s.notifierBefore)
        probe->output()->start();

    probe->checkFlow();

    EXPECT_EQ(probe->state(), s.expectState);
    EXPECT_THAT(statuses(), ElementsAreArray(s.expectStatuses));
    EXPECT_EQ(decoder->calls, s.expectDecodes);
    if (s.expectDecodes) {
        EXPECT_EQ(decoder->lastLimit, 16384);
    }
    EXPECT_EQ(probe->connection()->isReading(), s.expectReading);
    EXPECT_EQ(probe->output()->isStarted(), s.expectNotifier);
}

const int mark = Run::outputHighWater;

// One row per step: the run's state and buffers before it, what the decoder makes of a call
// (-1: it gives up), whether the connection reads and the output's notifier is on; then the
// state after it, the status lines shown, the decode calls made, and reading and notifier
// after it. A thirteenth column, where present, is the decoder's minimum input.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Steps, RegulatorTest, testing::Values(
    Step{"first_data_buffers_then_decodes",                Run::Starting,  500, 0,            5000,  true,  false, Run::Buffering, {"Buffering..."},  1, true,  false},
    Step{"exactly_the_minimum_does_not_start",             Run::Buffering, 500, 8192,         100,   true,  false, Run::Buffering, {},                1, true,  false},
    Step{"one_byte_more_starts_playing",                   Run::Buffering, 500, 8193,         100,   true,  false, Run::Playing,   {"Playing..."},    1, true,  true},
    Step{"what_a_call_decodes_counts_at_the_next",         Run::Buffering, 500, 0,            20000, true,  false, Run::Buffering, {},                1, true,  false},
    Step{"exactly_the_mark_neither_throttles_nor_decodes", Run::Playing,   500, mark,         100,   true,  true,  Run::Playing,   {},                0, true,  true},
    Step{"above_the_mark_throttles",                       Run::Playing,   500, mark + 1,     100,   true,  true,  Run::Throttled, {},                0, false, true},
    Step{"below_the_mark_with_room_plays_on",              Run::Throttled, 500, 100000,       1000,  false, true,  Run::Playing,   {},                1, true,  true},
    Step{"below_the_mark_without_room_stays",              Run::Throttled, 500, mark - 10,    1000,  false, true,  Run::Throttled, {},                1, false, true},
    Step{"too_little_input_decodes_nothing_but_reads",     Run::Playing,   10,  1000,         100,   false, true,  Run::Playing,   {},                0, true,  true,  20},
    Step{"empty_output_buffers_again",                     Run::Playing,   0,   0,            0,     true,  true,  Run::Buffering, {"Buffering..."},  0, true,  false},
    Step{"decoder_end_finishes_and_stops_reading",         Run::Playing,   500, 1000,         -1,    true,  true,  Run::Finished,  {},                1, false, true},
    Step{"decoder_end_while_buffering_plays_out",          Run::Buffering, 500, 5000,         -1,    true,  false, Run::Finished,  {"Playing..."},    1, false, true},
    Step{"decoder_end_with_nothing_decoded_ends_the_run",  Run::Buffering, 500, 0,            -1,    true,  false, Run::Finished,  {"No audio found in the stream."}, 1, false, false},
    Step{"finished_stays_finished_above_the_mark",         Run::Finished,  500, mark + 1,     0,     false, true,  Run::Finished,  {},                0, false, true},
    Step{"finished_never_reads_again",                     Run::Finished,  500, 1000,         100,   false, true,  Run::Finished,  {},                1, false, true},
    Step{"finished_and_empty_ends_the_output",             Run::Finished,  500, 0,            100,   false, true,  Run::Finished,  {"Stream ended."}, 0, false, false},
    Step{"buffering_past_the_mark_in_one_go_still_starts", Run::Buffering, 500, mark + 50000, 0,     true,  false, Run::Throttled, {"Playing..."},    0, false, true}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST_F(RunTest, EmptyOutputWhenFinishedLogsTheEndAndLeavesInputUndecoded)
{
    start(8192);
    probe->state() = Run::Finished;
    probe->markDecoded();
    probe->setInput(5000);
    probe->output()->start();
    probe->checkFlow();
    EXPECT_TRUE(log.contains("ok, everything played.."));
    EXPECT_EQ(decoder->calls, 0);
    EXPECT_THAT(statuses(), ElementsAreArray({"Stream ended."}));
    EXPECT_FALSE(probe->output()->isStarted());
    // A late event of the output ends nothing twice.
    probe->checkFlow();
    const int end = log.indexOf("ok, everything played..");
    EXPECT_EQ(log.indexOf("ok, everything played..", end + 1), -1);
    EXPECT_THAT(statuses(), ElementsAreArray({"Stream ended."}));
}

// A batch sized for a loud passage takes many seconds to fill in a quiet one, and no delivery
// comes meanwhile to lower it: the device's own events do, once the sound ahead runs low.
TEST_F(RunTest, TheDevicesEventsLowerTheReceiveBatchWhenTheSoundAheadRunsLow)
{
    start(8192);
    probe->state() = Run::Playing;
    probe->markDecoded();
    probe->setOutput(4096); // 23 ms of sound
    probe->receiveBatch() = 8000;
    probe->output()->start();
    probe->outputReady();
    EXPECT_EQ(probe->receiveBatch(), 0);
    EXPECT_NE(log.indexOf("ms ahead of the listener: reading 0 bytes at a time"), -1);
}

// Each decode call in a format of its own (a chain of very short tracks): the output's table
// of formats fills, and decoding waits while it is full, so that no PCM is played in
// another's format; the device starts however little is buffered, and frees the table.
TEST_F(RunTest, DecodingWaitsWhileTheTableOfFormatsIsFull)
{
    start(1000000);
    decoder->produce = 400;
    for (int i = 0; i < 10; ++i) {
        probe->decoderFormat().sampleRate = 8000 + 1000 * i;
        probe->setInput(100);
        probe->checkFlow();
    }
    EXPECT_EQ(decoder->calls, 8);
    EXPECT_EQ(probe->outputSize(), 8 * 400);
    EXPECT_TRUE(probe->output()->isStarted()) << "nothing would free the table";
    // The device takes the first format's PCM, and the next call may decode again.
    const DeviceFormats formats;
    probe->outputReady();
    ASSERT_FALSE(formats.seen.empty());
    EXPECT_EQ(formats.seen.front().first, 8000);
    probe->setInput(100);
    probe->checkFlow();
    EXPECT_EQ(decoder->calls, 9);
}

TEST_F(RunTest, WithoutADeviceTheErrorReplacesPlayingAtOnce)
{
    start(8192, false);
    EXPECT_EQ(probe->state(), Run::NoDevice);
    EXPECT_EQ(probe->output(), nullptr);
    probe->setInput(100);
    probe->state() = Run::Buffering;
    probe->setOutput(9000);
    probe->checkFlow();
    EXPECT_THAT(statuses(), ElementsAreArray({"Playing...", "Error /dev/sound/dsp not found..."}));
    EXPECT_EQ(probe->state(), Run::Playing);
}

TEST_F(RunTest, AMinimumAtOrAboveTheMarkIsClampedBelowIt)
{
    for (int stored : {mark, 1 << 30}) {
        start(stored);
        EXPECT_EQ(probe->minBuffer(), mark - 1);
        EXPECT_GE(log.indexOf("is not below 262144"), 0);
        probe.reset();
        run.reset();
    }
    start(65536);
    EXPECT_EQ(probe->minBuffer(), 65536);
}

TEST_F(RunTest, TheDeviceIsSetUpAgainOnlyWhenRateOrChannelsChange)
{
    start(8192);
    probe->setOutput(100000);
    auto setups = [&] {
        int count = 0;
        for (const auto &line : log.lines())
            count += line.rfind("SNDCTL_DSP_SPEED failed", 0) == 0;
        return count;
    };
    probe->decoderFormat() = AudioFormat{44100, 2, 16, 0};
    probe->outputReady(); // the first event: the set-up that construction asked for
    EXPECT_EQ(setups(), 1);
    EXPECT_EQ(probe->dspFormat().setupPending, 0);
    probe->outputReady();
    EXPECT_EQ(setups(), 1);
    probe->decoderFormat().sampleFormat = 8; // the sample format alone is not compared
    probe->outputReady();
    EXPECT_EQ(setups(), 1);
    probe->decoderFormat().sampleRate = 22050;
    probe->outputReady();
    EXPECT_EQ(setups(), 2);
    probe->decoderFormat().channels = 1;
    probe->outputReady();
    EXPECT_EQ(setups(), 3);
    // A pending flag, once copied with a set-up, repeats the set-up at every event.
    probe->decoderFormat().setupPending = 1;
    probe->decoderFormat().sampleRate = 48000;
    probe->outputReady();
    probe->outputReady();
    probe->outputReady();
    EXPECT_EQ(setups(), 6);
    // Each event wrote at most 65536 bytes to the capture file.
    EXPECT_EQ(readFile(box.file("dsp.pcm")).size(), 100000u); // what the output held
}

TEST_F(RunTest, ADeviceEventWritesAtMost65536Bytes)
{
    start(8192);
    probe->setOutput(200000);
    probe->state() = Run::Playing;
    probe->outputReady();
    EXPECT_EQ(readFile(box.file("dsp.pcm")).size(), 65536u);
    EXPECT_EQ(probe->outputSize(), 200000 - 65536 + decoder->produce);
}

TEST_F(RunTest, TransferEndsAreReportedInWords)
{
    struct Case {
        int result;
        std::string text;
    };
    // Every result a transfer ends with, and one no transfer gives: words, never a number.
    for (const Case &c : std::vector<Case>{{-1, "Stream failed: network error"},
                                           {-2, "Can't resolve hostname!"},
                                           {-3, "Can't connect!"},
                                           {-4, "Stream failed: not a web address"},
                                           {-5, "Stream failed: no answer"},
                                           {-6, "Stream failed: too many redirects"},
                                           {-7, "Stream failed: the connection broke off"},
                                           {-8, "Stream failed: the answer's headers are too long"},
                                           {-9, "Stream failed: secure connection failed"},
                                           {1, "Stream failed: network error"},
                                           {0, "unknown"}}) {
        start(8192, true, false);
        driver.press({"ok"});
        probe->streamingDone(c.result);
        ASSERT_FALSE(driver.modalRuns().empty()) << c.text;
        EXPECT_EQ(driver.modalRuns().back().title, "Error!");
        EXPECT_EQ(driver.modalRuns().back().message, c.text);
        EXPECT_EQ(status(), c.text);
        EXPECT_EQ(probe->connection(), nullptr);
        probe.reset();
        run.reset();
    }
}

TEST_F(RunTest, AStatusOtherThan200IsReportedWithItsReason)
{
    start(8192);
    eHTTPConnection *connection = probe->connection();
    connection->statusCode = 404;
    connection->reasonText = "Not Found";
    driver.press({"ok"});
    probe->streamingDone(0);
    EXPECT_EQ(status(), "error: 404 (Not Found)");
    EXPECT_EQ(probe->connection(), nullptr);
    delete connection; // its own transfer would dispose of it; this one was never started
}

TEST_F(RunTest, ASuccessfulEndFinishesAndStartsTheDeviceSilently)
{
    start(8192);
    eHTTPConnection *connection = probe->connection();
    connection->statusCode = 200;
    probe->state() = Run::Buffering;
    probe->streamingDone(0);
    EXPECT_EQ(probe->state(), Run::Finished);
    EXPECT_TRUE(probe->output()->isStarted());
    EXPECT_TRUE(log.contains("streaming ended"));
    EXPECT_TRUE(driver.modalRuns().empty());
    EXPECT_EQ(probe->connection(), nullptr);
    delete connection; // its own transfer would dispose of it; this one was never started
}
} // namespace
