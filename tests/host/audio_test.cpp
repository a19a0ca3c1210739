// The part of the audio outputs that is the host's: the software volume, the volume keys and
// their bar, and the choice of output.
#include <gmock/gmock.h>

#include <cmath>
#include <cstring>

#include "choice.h"
#include "eaudiooutput.h"
#include "econfig.h"
#include "ewindow.h"
#include "gain.h"
#include "key_feeder.h"
#include "keys.h"
#include "mainloop.h"
#include "pcm_converter.h"
#include "test_support.h"
#include "volume.h"
#include "volume_keys.h"

namespace
{

TEST(Gain, ScalesSamplesRoundingHalvesAwayFromZero)
{
    struct Case {
        double gain;
        int16_t in, out;
    };
    const Case cases[] = {
        {1.0, 32767, 32767}, {1.0, -32768, -32768}, {0.5, 3, 2},           {0.5, -3, -2},
        {0.5, 2, 1},         {0.5, 32767, 16384},   {0.5, -32768, -16384}, {0.0, -32768, 0},
        {0.25, 100, 25},     {0.05, 1000, 50},
    };
    for (const Case &c : cases) {
        int16_t got = 0;
        audio::scaleS16(&c.in, &got, 1, c.gain);
        EXPECT_EQ(got, c.out) << c.in << " at " << c.gain;
    }
}

// An output that takes at most `room` bytes a write (a device that cuts samples in two) and
// keeps what it took.
class RecordingOutput : public eAudioOutput
{
public:
    int room = 3;
    std::string taken;

private:
    bool openDevice() override { return true; }
    void configureDevice(AudioFormat &) override {}
    void watchDevice(bool) override {}
    int writeDevice(const void *pcm, int bytes) override
    {
        const int n = std::min(bytes, room);
        taken.append(static_cast<const char *>(pcm), n);
        return n;
    }
    bool resetDevice() override { return true; }
};

class VolumeTest : public testing_support::BoxTest
{
protected:
    VolumeTest() { audio::Volume::instance().reload(); }
    ~VolumeTest() override
    {
        // Stored now: no write of this test's may reach the next test's settings.
        audio::Volume::instance().set(audio::Volume::Full, false);
        audio::Volume::instance().store();
    }
};

TEST_F(VolumeTest, AtFullVolumeThePcmIsUntouchedAndBelowItEverySampleIsScaledOnce)
{
    std::vector<int16_t> pcm;
    for (int i = 0; i < 1000; ++i)
        pcm.push_back(static_cast<int16_t>((i * 7919) % 65536 - 32768));
    const char *bytes = reinterpret_cast<const char *>(pcm.data());
    const int total = static_cast<int>(pcm.size() * 2);
    for (int level : {100, 50, 35, 0}) {
        audio::Volume::instance().set(level, false);
        RecordingOutput output;
        ASSERT_TRUE(output.open());
        AudioFormat format{44100, 2, AudioFormat::SampleS16, 0};
        output.configure(format);
        // Pieces of odd sizes, written into a device that takes three bytes at a time.
        int at = 0;
        for (int piece = 1; at < total; piece = piece % 7 + 2) {
            const int took = output.write(bytes + at, std::min(piece, total - at));
            ASSERT_GE(took, 0);
            at += took;
        }
        std::vector<int16_t> expected(pcm.size());
        audio::scaleS16(pcm.data(), expected.data(), pcm.size(), audio::Volume::gainAt(level));
        ASSERT_EQ(output.taken.size(), static_cast<size_t>(total)) << level;
        EXPECT_EQ(std::memcmp(output.taken.data(), expected.data(), total), 0) << level;
    }
}

// Steps follow loudness: every step changes the level by the same number of decibels, the
// quietest step is still heard, and full volume leaves the PCM as it is.
TEST(VolumeLevels, EachStepIsTheSameNumberOfDecibels)
{
    using audio::Volume;
    EXPECT_EQ(Volume::gainAt(Volume::Full), 1.0);
    EXPECT_EQ(Volume::gainAt(0), 0.0);
    const double stepDb = Volume::rangeDb * Volume::Step / Volume::Full;
    for (int level = Volume::Step; level < Volume::Full; level += Volume::Step) {
        const double change =
            20 * std::log10(Volume::gainAt(level + Volume::Step) / Volume::gainAt(level));
        EXPECT_NEAR(change, stepDb, 1e-9) << level;
    }
    EXPECT_NEAR(20 * std::log10(Volume::gainAt(80)), -10.0, 1e-9);
    // The quietest step: well above a 16-bit sample's resolution (-96 dB).
    EXPECT_GT(Volume::gainAt(Volume::Step) * 32767, 100);
}

TEST_F(VolumeTest, TheKeysStepMuteAndKeepTheLevelAndTheBarShowsForTwoSeconds)
{
    // Through the one key feeder, as every screen's keys go: the volume needs no open window.
    const auto press = [](int key) {
        input::KeyFeeder::instance().push(key);
        ASSERT_TRUE(eApp->runUntil([] { return !input::KeyFeeder::instance().pending(); },
                                   std::chrono::seconds(2)));
    };
    press(gui::KeyVolumeDown);
    press(gui::KeyVolumeDown);
    EXPECT_EQ(audio::Volume::instance().level(), 90);
    const eWindow *bar = input::VolumeKeys::instance().bar();
    ASSERT_NE(bar, nullptr);
    const std::string text = bar->getChildren().front()->getText();
    EXPECT_THAT(text, testing::EndsWith(" 90 %"));
    press(gui::KeyMute);
    EXPECT_TRUE(audio::Volume::instance().muted());
    EXPECT_EQ(audio::Volume::instance().gain(), 0.0);
    EXPECT_EQ(bar->getChildren().front()->getText(), "Muted");
    press(gui::KeyVolumeUp); // unmutes, one step up
    EXPECT_FALSE(audio::Volume::instance().muted());
    EXPECT_EQ(audio::Volume::instance().level(), 95);
    for (int i = 0; i < 5; ++i)
        press(gui::KeyVolumeUp);
    EXPECT_EQ(audio::Volume::instance().level(), 100);
    press(gui::KeyVolumeDown);
    const auto shown = eMainloop::Clock::now(); // the bar's two seconds start again

    // The settings are written once the keys have settled, not at every press.
    const auto stored = [] {
        int level = -1;
        eConfig::instance()->getKey("/host/audio/volume", level);
        return level;
    };
    EXPECT_EQ(stored(), -1) << "written while the keys were still pressed";
    ASSERT_TRUE(eApp->runUntil([&] { return stored() == 95; }, std::chrono::seconds(3)));
    audio::Volume::instance().set(40, true);
    audio::Volume::instance().store(); // the way out stores at once
    audio::Volume::instance().reload();
    EXPECT_EQ(audio::Volume::instance().level(), 40);
    EXPECT_TRUE(audio::Volume::instance().muted());

    ASSERT_TRUE(eApp->runUntil([] { return !input::VolumeKeys::instance().bar(); },
                               std::chrono::seconds(5)));
    const auto after = eMainloop::Clock::now() - shown;
    EXPECT_GE(after, std::chrono::milliseconds(1900));
    EXPECT_LE(after, std::chrono::milliseconds(2500));
}

TEST(AudioChoice, ReadsTheCommandLinesValues)
{
    struct Case {
        const char *value;
        bool valid;
        audio::Kind kind;
        const char *device;
    };
    const Case cases[] = {
        {"auto", true, audio::Kind::Auto, ""},
        {"oss", true, audio::Kind::Oss, ""},
        {"oss:/tmp/dsp", true, audio::Kind::Oss, "/tmp/dsp"},
        {"alsa", true, audio::Kind::Alsa, ""},
        {"alsa:hw:0,0", true, audio::Kind::Alsa, "hw:0,0"},
        {"pulse:alsa_output.pci", true, audio::Kind::Pulse, "alsa_output.pci"},
        {"pulse:", false, audio::Kind::Pulse, ""},
        {"auto:x", false, audio::Kind::Auto, ""},
        {"jack", false, audio::Kind::Auto, ""},
        {"", false, audio::Kind::Auto, ""},
    };
    for (const Case &c : cases) {
        std::string error;
        const auto choice = audio::parseChoice(c.value, error);
        ASSERT_EQ(choice.has_value(), c.valid) << c.value;
        if (choice) {
            EXPECT_EQ(choice->kind, c.kind) << c.value;
            EXPECT_EQ(choice->device, c.device) << c.value;
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST(KeyNames, TheVolumeKeysHaveNamesForScripts)
{
    EXPECT_EQ(gui::keyFromName("volume+"), gui::KeyVolumeUp);
    EXPECT_EQ(gui::keyFromName("volume-"), gui::KeyVolumeDown);
    EXPECT_EQ(gui::keyFromName("mute"), gui::KeyMute);
}

} // namespace

namespace
{

// A call's output is bounded whatever the rates: 1 Hz to 48 kHz would otherwise make 48,000
// frames of every frame given. What a call does not take is handed over again, and all of it
// comes out in the end at the ratio of the rates.
TEST(PcmConverterTest, EachCallsOutputIsBoundedAndTheRestFollows)
{
    struct Case {
        int from, to, channelsFrom, channelsTo;
    } cases[] = {{1, 48000, 1, 2}, {8000, 192000, 2, 2}, {44100, 48000, 2, 1}, {48000, 8000, 2, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " Hz to " + std::to_string(c.to) + " Hz");
        audio::PcmConverter converter(c.from, c.channelsFrom, c.to, c.channelsTo);
        ASSERT_TRUE(converter.ok());
        // Enough that the filter's delay is small beside it; of 1 Hz, a few calls' worth.
        const long frames = c.from >= 8000 ? 200000 : 5;
        std::vector<int16_t> pcm(static_cast<size_t>(frames) * c.channelsFrom, 1000);
        const size_t frameBytes = sizeof(int16_t) * c.channelsTo;
        long given = 0;
        size_t madeInAll = 0;
        for (int call = 0; given < frames && call < 10000; ++call) {
            std::vector<char> out;
            const long taken =
                converter.convert(pcm.data() + given * c.channelsFrom, frames - given, out);
            ASSERT_GT(taken, 0);
            ASSERT_LE(out.size() / frameBytes, size_t(audio::PcmConverter::mostFramesOut) + 256);
            given += taken;
            madeInAll += out.size() / frameBytes;
        }
        EXPECT_EQ(given, frames);
        if (c.from >= 8000) {
            const double expected = double(frames) * c.to / c.from;
            EXPECT_NEAR(double(madeInAll), expected, expected * 0.05);
        }
    }
}

} // namespace
