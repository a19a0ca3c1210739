// Stations in every common format: AAC, Ogg Vorbis and Ogg Opus play as the reference decoders
// decode them, with their titles, whatever the server says the stream is; a stream of another
// format says so and plays nothing.
#include <gmock/gmock.h>

#include "events.h"
#include "playback_fixture.h"
#include "stream_probe.h"

using testing::Contains;
using namespace testing_support;

namespace
{
struct Station {
    const char *name;
    Codec codec;
    const char *options; // the stream's, on the server
    const char *song;    // the song line once it has played
    const char *station; // the station line then
};

void PrintTo(const Station &value, std::ostream *out)
{
    *out << value.name;
}

class FormatTest : public PlaybackTest, public testing::WithParamInterface<Station>
{
};

TEST_P(FormatTest, PlaysAsTheReferenceDecoderDecodesItWithItsTitle)
{
    const Station &s = GetParam();
    const std::string file = makeEncoded({3, 44100, 2, 96}, s.codec, "Nina Simone - Sinnerman");
    station(playlistFor(streamOf(file, s.options)));
    makeDialog();
    play();
    ASSERT_TRUE(waitForLog("ok, everything played.."));
    EXPECT_TRUE(samePcm(captured(), referencePcm(file, s.codec)));
    EXPECT_EQ(nowPlaying()[2], s.song);
    EXPECT_EQ(nowPlaying()[0], s.station);
    EXPECT_EQ(status(), "Stream ended.");
}

INSTANTIATE_TEST_SUITE_P(
    Stations, FormatTest,
    testing::Values(Station{"aac_with_icy_titles", Codec::Aac,
                            "type=audio/aacp&name=Loop%20FM&metaint=4000&titles=Live&chunk=1460",
                            "'Live'", "Loop FM"},
                    // Without metadata blocks the now-playing lines are never refreshed.
                    Station{"aac_without_a_type", Codec::Aac, "type=none&name=Loop%20FM&chunk=700",
                            "None", "None"},
                    Station{"vorbis_titles_from_its_comments", Codec::Vorbis,
                            "type=application/ogg&name=Loop%20FM&chunk=1460",
                            "'Nina Simone - Sinnerman'", "Loop FM"},
                    Station{"opus_said_to_be_mp3", Codec::Opus,
                            "type=audio/mpeg&name=Loop%20FM&chunk=999", "'Nina Simone - Sinnerman'",
                            "Loop FM"}),
    [](const auto &info) { return std::string(info.param.name); });

// Icecast starts a new logical stream at each track: new headers, comments and perhaps format.
TEST_F(PlaybackTest, AChainedOggStreamFollowsEachTracksFormatAndTitle)
{
    const std::string first = makeEncoded({2, 44100, 2, 96}, Codec::Vorbis, "A - One");
    const std::string second = makeEncoded({2, 22050, 1, 64}, Codec::Vorbis, "B - Two");
    const std::string third = makeEncoded({2, 48000, 2, 64}, Codec::Opus, "C - Three");
    const std::string chained = joinFiles({first, second, third});
    const DeviceFormats formats;
    station(playlistFor(streamOf(chained, "type=audio/ogg&chunk=1460")));
    makeDialog();
    play();
    ASSERT_TRUE(waitForLog("ok, everything played.."));
    EXPECT_THAT(formats.seen,
                testing::ElementsAre(std::make_pair(44100, 2), std::make_pair(22050, 1),
                                     std::make_pair(48000, 2)));
    const auto songs = driver.textsOf(driver.findAll("eLabel", dialog.get()).at(5));
    EXPECT_THAT(songs, Contains("'A - One'"));
    EXPECT_THAT(songs, Contains("'B - Two'"));
    EXPECT_THAT(songs, Contains("'C - Three'"));
    EXPECT_TRUE(samePcm(captured(), referencePcm(first, Codec::Vorbis) +
                                        referencePcm(second, Codec::Vorbis) +
                                        referencePcm(third, Codec::Opus)));
}

// The server closes once it has sent the whole chain, and the second link's title is mostly
// decoded after the transfer has ended (a call decodes a bounded amount of sound, and four
// seconds of the first link come before it): it shows with the station's name, which the run
// keeps once the connection and its receiver are gone (under the sanitizers, a read of the
// receiver would be caught).
TEST_F(PlaybackTest, ATitleDecodedAfterTheServerClosedShowsWithTheStationsName)
{
    const std::string first = makeEncoded({4, 48000, 2, 96}, Codec::Opus);
    const std::string second = makeEncoded({2, 48000, 2, 96}, Codec::Opus, "Late - Title");
    station(playlistFor(streamOf(joinFiles({first, second}), "type=audio/ogg&name=Loop%20FM")));
    makeDialog();
    play();
    ASSERT_TRUE(waitForLog("ok, everything played.."));
    EXPECT_EQ(nowPlaying()[2], "'Late - Title'");
    EXPECT_EQ(nowPlaying()[0], "Loop FM");
    EXPECT_EQ(status(), "Stream ended.");
}

TEST_F(PlaybackTest, AStreamOfAnotherFormatSaysSoAndPlaysNothing)
{
    // Bytes that are no frame of anything.
    std::string noise;
    for (int i = 0; i < 300000; ++i)
        noise += static_cast<char>((i * 7919LL % 251) & 0x7F);
    const std::string file = box.write("noise.bin", noise);
    const struct {
        std::string stream;
        const char *status;
    } cases[] = {
        {"junk?bytes=300000", "Unsupported stream format: none given"},
        {streamOf(file, "type=video/mp4"), "Unsupported stream format: video/mp4"},
        // What the server sent is shown, but no control character of it.
        {streamOf(file, "type=" + urlEncoded("audio/x-\x1b[31mred")),
         "Unsupported stream format: audio/x-?[31mred"},
        // A type the radio decodes, and no sound in the bytes: no "Stream ended." for a stream
        // that never played.
        {streamOf(file, "type=audio/mpeg"), "No audio found in the stream."},
        // A header that claims a rate no card plays: refused, with the rate named.
        {streamOf(withVorbisRate(makeEncoded({1, 8000, 1, 32}, Codec::Vorbis), 1),
                  "type=application/ogg"),
         "Unsupported stream format: 1 Hz"},
    };
    for (const auto &c : cases) {
        station(playlistFor(c.stream));
        makeDialog();
        play();
        ASSERT_TRUE(driver.runUntil([&] { return status() == c.status; }, std::chrono::seconds(10)))
            << status();
        EXPECT_EQ(status(), c.status);
        driver.runUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_EQ(captured().size(), 0u);
        EXPECT_FALSE(log.contains("ok, everything played.."));
        stop();
    }
}
} // namespace
