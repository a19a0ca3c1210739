// The player plays any stream source: one of the tests' own, a file's bytes at a set rate,
// plays through it as a station's HTTP stream does, flow control and titles included.
#include <gmock/gmock.h>

#include "file_rate_source.h"
#include "playback_fixture.h"
#include "realtime_reader.h"

using testing::ElementsAre;
using namespace testing_support;

namespace
{

class StreamSourceTest : public PlaybackTest
{
protected:
    void playFrom(StreamSource *source)
    {
        writeStations("<stations><station name=\"File\" url=\"http://127.0.0.1:1/\"/></stations>");
        makeDialog();
        run = std::make_unique<StreamDecoder>(source, dialog.get(), 8192);
    }
    ~StreamSourceTest() override { run.reset(); }

    std::unique_ptr<StreamDecoder> run;
};

struct SourceCase {
    const char *name;
    std::string (*make)();                         // the file, made once per test run
    std::string (*reference)(const std::string &); // its PCM by the reference decoder
    const char *type;                              // the format hint the source gives
};

std::string mp3File()
{
    return makeMp3({});
}
std::string vorbisFile()
{
    return makeEncoded({}, Codec::Vorbis);
}
std::string vorbisReference(const std::string &path)
{
    return referencePcm(path, Codec::Vorbis);
}

void PrintTo(const SourceCase &value, std::ostream *out)
{
    *out << value.name;
}

class FileSourceTest : public StreamSourceTest, public testing::WithParamInterface<SourceCase>
{
};

// At four times its real-time rate the file fills the player faster than a sound card plays
// it: the player holds the source back (and lets it go on), and the card gets the reference
// decoder's PCM, byte for byte, to the stream's end.
TEST_P(FileSourceTest, PlaysAsTheReferenceDecoderDecodesItWithItsTitle)
{
    const SourceCase &c = GetParam();
    const std::string file = c.make();
    const std::string reference = c.reference(file);
    RealTimeReader card(useFifoDevice(), cdBytesPerSecond, reference.size());
    auto *source = new FileRateSource(file, 4 * 16000, c.type, "From a file");
    playFrom(source);
    ASSERT_TRUE(waitForLog("ok, everything played..")) << status();
    ASSERT_TRUE(driver.runUntil([&] { return card.consumed() >= reference.size(); }));
    EXPECT_TRUE(samePcm(card.pcm(), reference)) << card.pcm().size() << " of " << reference.size();
    EXPECT_GT(source->holds, 0) << "the player never held the source back";
    EXPECT_THAT(statusTexts(),
                ElementsAre("Connecting...", "Buffering...", "Playing...", "Stream ended."));
    EXPECT_THAT(nowPlaying(), ElementsAre("File Radio", "", "'From a file'"));
}

// One told its format, one left to its first bytes.
INSTANTIATE_TEST_SUITE_P(Files, FileSourceTest,
                         testing::Values(SourceCase{"mp3", mp3File, mpg123Pcm, "audio/mpeg"},
                                         SourceCase{"vorbis_told_nothing", vorbisFile,
                                                    vorbisReference, ""}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
