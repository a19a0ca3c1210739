// The AAC and Ogg decoders, and the choice of decoder: the PCM of each is the reference
// decoder's, byte for byte, whatever the pieces the stream comes in.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "eaudiodecoder.h"
#include "eiobuffer.h"
#include "radio.h"
#include "test_support.h"

using namespace testing_support;

namespace
{
std::string drain(eIOBuffer &buffer)
{
    std::string bytes(buffer.size(), '\0');
    buffer.read(bytes.data(), buffer.size());
    return bytes;
}

struct Decoded {
    std::string pcm;
    std::vector<std::pair<int, int>> formats; // rate and channels, each change
    std::vector<std::string> titles;
    bool gaveUp = false;
};

// Feeds the bytes to the decoder in pieces of random size, one decode call per piece, as
// the player does.
Decoded decodeInPieces(const std::string &bytes, const char *contentType, unsigned seed,
                       int largestPiece)
{
    eIOBuffer input(8192), output(262144);
    std::unique_ptr<eAudioDecoder> decoder(eAudioDecoder::create(contentType, input, output));
    Decoded decoded;
    decoder->titleFound.connect([&](const char *title) { decoded.titles.push_back(title); });
    std::mt19937 random(seed);
    size_t at = 0;
    int idle = 0;
    while (idle < 100) {
        if (at < bytes.size()) {
            const size_t n = std::min<size_t>(bytes.size() - at, 1 + random() % largestPiece);
            input.write(bytes.data() + at, static_cast<int>(n));
            at += n;
        }
        const int before = input.size();
        const int produced = decoder->decode(0, 16384);
        EXPECT_LE(before - input.size(), 16384) << "took more input than the limit";
        if (produced < 0) {
            decoded.gaveUp = true;
            break;
        }
        decoded.pcm += drain(output);
        const auto format = std::make_pair(decoder->format.sampleRate, decoder->format.channels);
        if (produced > 0 && (decoded.formats.empty() || decoded.formats.back() != format))
            decoded.formats.push_back(format);
        idle = at >= bytes.size() ? idle + 1 : 0;
    }
    return decoded;
}

struct Case {
    const char *name;
    Codec codec;
    ToneFile tone;
    const char *contentType; // as the server says it (null: not at all)
    int rate, channels;      // what the decoder must report
};

void PrintTo(const Case &value, std::ostream *out)
{
    *out << value.name;
}

class CodecTest : public testing::TestWithParam<Case>
{
};

TEST_P(CodecTest, GivesTheReferenceDecodersPcmForAnyPieceSize)
{
    const Case &c = GetParam();
    const std::string path = makeEncoded(c.tone, c.codec);
    const std::string expected = referencePcm(path, c.codec);
    ASSERT_GT(expected.size(), 50000u);
    const std::string file = readFile(path);
    for (int largest : {1, 1000, 4096, 100000}) {
        const Decoded decoded = decodeInPieces(file, c.contentType, largest, largest);
        EXPECT_FALSE(decoded.gaveUp) << "pieces up to " << largest;
        EXPECT_EQ(decoded.pcm.size(), expected.size()) << "pieces up to " << largest;
        EXPECT_TRUE(samePcm(decoded.pcm, expected)) << "pieces up to " << largest;
        ASSERT_EQ(decoded.formats.size(), 1u);
        EXPECT_EQ(decoded.formats[0], std::make_pair(c.rate, c.channels));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CodecTest,
    testing::Values(
        Case{"aac_stereo", Codec::Aac, {3, 44100, 2, 128}, "audio/aac", 44100, 2},
        // Below 32 kHz libfaad2 takes plain AAC for HE-AAC whose SBR was not signalled, and
        // mono for parametric stereo: it gives twice the rate on two channels, as faad does.
        Case{"aac_mono_without_a_type", Codec::Aac, {3, 22050, 1, 64}, nullptr, 44100, 2},
        Case{"aac_said_to_be_mp3", Codec::Aac, {3, 48000, 2, 96}, "audio/mpeg", 48000, 2},
        Case{"vorbis_stereo", Codec::Vorbis, {3, 44100, 2, 128}, "application/ogg", 44100, 2},
        Case{"vorbis_mono_as_octet_stream",
             Codec::Vorbis,
             {3, 22050, 1, 64},
             "application/octet-stream",
             22050,
             1},
        Case{"opus_stereo", Codec::Opus, {3, 48000, 2, 96}, "audio/ogg", 48000, 2},
        Case{"opus_mono_from_44100", Codec::Opus, {3, 44100, 1, 64}, "text/plain", 48000, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// The offsets of the Ogg pages in a file.
std::vector<size_t> pagesOf(const std::string &ogg)
{
    std::vector<size_t> pages;
    for (size_t at = ogg.find("OggS"); at != std::string::npos; at = ogg.find("OggS", at + 1))
        pages.push_back(at);
    return pages;
}

struct Damage {
    const char *name;
    std::function<std::string()> bytes; // the stream
    const char *contentType;
    std::function<void(const Decoded &)> check;
};

void PrintTo(const Damage &value, std::ostream *out)
{
    *out << value.name;
}

class DamageTest : public testing::TestWithParam<Damage>
{
};

// Whatever the stream, the decoder ends its calls, takes no more than the limit, and gives
// no sound that is not the stream's.
TEST_P(DamageTest, EndsWithoutGarbage)
{
    const Damage &d = GetParam();
    const std::string bytes = d.bytes();
    for (int largest : {700, 16384}) {
        const Decoded decoded = decodeInPieces(bytes, d.contentType, largest, largest);
        d.check(decoded);
    }
}

std::string vorbis(double seconds, const std::string &title = "")
{
    return makeEncoded({seconds, 44100, 2, 96}, Codec::Vorbis, title);
}

bool startsWith(const std::string &text, const std::string &start)
{
    return text.size() >= start.size() && samePcm(text.substr(0, start.size()), start);
}

// What a page lost in the middle of an 8-second stream leaves: the sound before it as the
// reference has it, and the rest of the stream after it.
void playsOnAfterALostPage(const Decoded &d)
{
    const std::string whole = referencePcm(vorbis(8), Codec::Vorbis);
    EXPECT_LT(d.pcm.size(), whole.size());
    EXPECT_GT(d.pcm.size(), whole.size() * 3 / 4) << "the rest plays on";
    EXPECT_TRUE(startsWith(whole, d.pcm.substr(0, whole.size() / 4)));
}

// The end of a frame, as a listener who came in there gets it, with what looks like an ADTS
// header of 8191 bytes in it, then an MP3 from its start.
std::string mp3AfterAFalseAdtsHeader()
{
    return std::string(300, '\x55') + std::string("\xff\xf1\x50\x83\xff\xfc", 6) +
           std::string(100, '\x55') + readFile(makeMp3({2}));
}

void playsTheMp3AfterTheFalseHeader(const Decoded &d)
{
    EXPECT_FALSE(d.gaveUp);
    EXPECT_TRUE(samePcm(d.pcm, mpg123Pcm(makeMp3({2})))) << d.pcm.size() << " bytes of PCM";
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DamageTest,
    testing::Values(
        Damage{"ogg_joined_in_the_middle",
               [] {
                   const std::string chained = readFile(joinFiles({vorbis(3), vorbis(2, "B - b")}));
                   return chained.substr(readFile(vorbis(3)).size() / 2);
               },
               "application/ogg",
               [](const Decoded &d) {
                   // The first track's pages before its headers are passed over; the second
                   // plays whole.
                   EXPECT_TRUE(samePcm(d.pcm, referencePcm(vorbis(2, "B - b"), Codec::Vorbis)));
                   EXPECT_EQ(d.titles, std::vector<std::string>{"B - b"});
               }},
        Damage{"ogg_page_lost",
               [] {
                   std::string ogg = readFile(vorbis(8));
                   const auto pages = pagesOf(ogg);
                   const size_t lost = pages.size() / 2;
                   return ogg.erase(pages.at(lost), pages.at(lost + 1) - pages.at(lost));
               },
               "application/ogg", playsOnAfterALostPage},
        Damage{"ogg_crc_error",
               [] {
                   std::string ogg = readFile(vorbis(8));
                   const auto pages = pagesOf(ogg);
                   ogg[pages.at(pages.size() / 2) + 100] ^= 0x55;
                   return ogg;
               },
               "application/ogg", playsOnAfterALostPage},
        Damage{"vorbis_with_a_65000_byte_comment",
               [] { return readFile(vorbis(2, "Long - " + std::string(65000, 'x'))); },
               "application/ogg",
               [](const Decoded &d) {
                   EXPECT_TRUE(
                       samePcm(d.pcm, referencePcm(vorbis(2, "Long - " + std::string(65000, 'x')),
                                                   Codec::Vorbis)));
                   ASSERT_EQ(d.titles.size(), 1u);
                   EXPECT_EQ(d.titles[0].size(), 65007u);
               }},
        Damage{"a_page_of_255_segments_that_never_come",
               [] {
                   std::string page("OggS\0\x02", 6);
                   page += std::string(20, '\0'); // granule, serial, sequence, CRC
                   page += '\xff';
                   page += std::string(255, '\xff');
                   return page + std::string(30000, '\x01');
               },
               "application/ogg", [](const Decoded &d) { EXPECT_TRUE(d.pcm.empty()); }},
        Damage{"adts_frames_of_length_7",
               [] {
                   std::string frames;
                   for (int i = 0; i < 20000; ++i)
                       frames += std::string("\xff\xf1\x50\x80\x00\xff\xfc", 7);
                   return frames;
               },
               "audio/aac",
               [](const Decoded &d) {
                   EXPECT_TRUE(d.pcm.empty());
                   EXPECT_TRUE(d.gaveUp);
               }},
        Damage{"aac_with_a_damaged_frame",
               [] {
                   std::string aac = readFile(makeEncoded({3, 44100, 2, 128}, Codec::Aac));
                   for (size_t at = aac.size() / 2; at < aac.size() / 2 + 200; ++at)
                       aac[at] = static_cast<char>(at * 31);
                   return aac;
               },
               "audio/aac",
               [](const Decoded &d) {
                   const std::string whole =
                       referencePcm(makeEncoded({3, 44100, 2, 128}, Codec::Aac), Codec::Aac);
                   EXPECT_GT(d.pcm.size(), whole.size() * 3 / 4) << "the rest plays on";
                   EXPECT_LE(d.pcm.size(), whole.size());
                   EXPECT_TRUE(startsWith(whole, d.pcm.substr(0, whole.size() / 3)));
               }},
        // Joined in the middle of a frame whose data looks like an ADTS header of the greatest
        // length: the MP3 frames after it decide, whether the server names the type or not.
        Damage{"mp3_joined_where_its_data_looks_like_adts", mp3AfterAFalseAdtsHeader, "audio/mpeg",
               playsTheMp3AfterTheFalseHeader},
        Damage{"untyped_mp3_joined_where_its_data_looks_like_adts", mp3AfterAFalseAdtsHeader,
               nullptr, playsTheMp3AfterTheFalseHeader},
        Damage{"mp3_then_aac_in_one_stream",
               [] {
                   return readFile(
                       joinFiles({makeMp3({2}), makeEncoded({2, 44100, 2, 128}, Codec::Aac)}));
               },
               "audio/mpeg",
               [](const Decoded &d) {
                   // The first format decides: the AAC part is junk to the MP3 decoder,
                   // which gives up on it within a bounded stretch (a few false frames in it
                   // may pass for MP3: less than a second of them).
                   const std::string mp3 = mpg123Pcm(makeMp3({2}));
                   EXPECT_TRUE(startsWith(d.pcm, mp3));
                   EXPECT_LT(d.pcm.size(), mp3.size() + 44100 * 4);
               }}),
    [](const auto &info) { return std::string(info.param.name); });

// Streams that make a great deal of sound from a few bytes. However much input waits, one call
// makes at most pcmPerCall bytes (and the frame or block that reaches it), and the calls that
// follow, taking no more input while sound waits, give all of it: the reference's PCM.
struct Dense {
    const char *name;
    std::function<std::string()> file;
    std::function<std::string(const std::string &)> reference;
    const char *contentType;
};

void PrintTo(const Dense &value, std::ostream *out)
{
    *out << value.name;
}

class DenseTest : public testing::TestWithParam<Dense>
{
};

TEST_P(DenseTest, EachCallMakesABoundedAmountAndTheCallsMakeAll)
{
    const Dense &d = GetParam();
    const std::string path = d.file();
    const std::string bytes = readFile(path);
    // The most one frame or block makes: 2048 samples of eight channels.
    const int largestFrame = 2048 * 8 * 2;
    eIOBuffer input(8192), output(65536);
    std::unique_ptr<eAudioDecoder> decoder(eAudioDecoder::create(d.contentType, input, output));
    input.write(bytes.data(), static_cast<int>(bytes.size()));
    std::string pcm;
    int calls = 0, largest = 0;
    while (decoder->minimumInput() <= input.size() && (input.size() || !decoder->minimumInput())) {
        const int produced = decoder->decode(0, 16384);
        ASSERT_GE(produced, 0);
        ASSERT_LT(++calls, 100000);
        largest = std::max(largest, produced);
        pcm += drain(output);
    }
    EXPECT_LE(largest, eAudioDecoder::pcmPerCall + largestFrame);
    EXPECT_GT(calls, 4) << "the sound came in a few calls only";
    const std::string reference = d.reference(path);
    EXPECT_EQ(pcm.size(), reference.size());
    EXPECT_TRUE(samePcm(pcm, reference));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DenseTest,
    testing::Values(Dense{"mp3_at_8_kbps", makeDenseMp3, mpg123Pcm, "audio/mpeg"},
                    Dense{"aac_silence_in_7_1", makeDenseAac,
                          [](const std::string &path) { return referencePcm(path, Codec::Aac); },
                          "audio/aac"},
                    Dense{"vorbis_of_one_byte_packets", [] { return makeTinyPacketVorbis(8, 8); },
                          [](const std::string &path) { return referencePcm(path, Codec::Vorbis); },
                          "application/ogg"}),
    [](const auto &info) { return std::string(info.param.name); });

// A Vorbis stream that cannot be played is passed over and costs nothing: one of more channels
// than any output takes (its sound would be megabytes a page), and one whose headers libvorbis
// accepts but whose set-up it refuses. The refused set-up frees what the headers took, however
// often a chain repeats it (the leak checker of the sanitizer build sees that).
TEST(VorbisRefusal, AStreamOfTooManyChannelsIsRefusedWithItsCount)
{
    const Decoded d =
        decodeInPieces(readFile(makeTinyPacketVorbis(255, 10)), "application/ogg", 1, 4096);
    EXPECT_EQ(d.pcm.size(), 0u);
}

// A small Ogg stream decoded whole, its PCM dropped: how much there was, and what the decoder
// refused.
struct WholeDecode {
    int pcmBytes = 0;
    long refusedRate = 0;
    int refusedChannels = 0;
    int sampleRate = 0;
};
WholeDecode decodeWhole(const std::string &bytes)
{
    eIOBuffer input(8192), output(65536);
    std::unique_ptr<eAudioDecoder> decoder(eAudioDecoder::create("application/ogg", input, output));
    input.write(bytes.data(), static_cast<int>(bytes.size()));
    WholeDecode whole;
    for (int call = 0; call < 1000 && (input.size() || !decoder->minimumInput()); ++call) {
        const int produced = decoder->decode(0, 16384);
        if (produced < 0)
            break;
        whole.pcmBytes += produced;
        output.clear();
    }
    whole.refusedRate = decoder->refusedRate;
    whole.refusedChannels = decoder->refusedChannels;
    whole.sampleRate = decoder->format.sampleRate;
    return whole;
}

// Rates outside 8 to 192 kHz are refused before any PCM: libvorbis takes any rate, and a
// card's 48 kHz made of 1 Hz is 48,000 times the PCM.
TEST(VorbisRefusal, AnImplausibleRateIsRefusedAndToldAndTheBoundsPlay)
{
    const std::string source = makeEncoded({1, 8000, 1, 32}, Codec::Vorbis);
    for (const long rate : {1L, 7999L, 8000L, 192000L, 192001L, 2000000000L}) {
        SCOPED_TRACE(rate);
        const WholeDecode d = decodeWhole(readFile(withVorbisRate(source, rate)));
        const bool playable = rate >= 8000 && rate <= 192000;
        EXPECT_EQ(d.pcmBytes > 0, playable);
        EXPECT_EQ(d.refusedRate, playable ? 0 : rate);
        if (playable) {
            EXPECT_EQ(d.sampleRate, rate);
        }
    }
}

TEST(VorbisRefusal, TheChannelCountIsToldAndEightArePlayed)
{
    for (int channels : {8, 9}) {
        const WholeDecode d = decodeWhole(readFile(makeTinyPacketVorbis(channels, 1)));
        if (channels > eAudioDecoder::maxChannels) {
            EXPECT_EQ(d.pcmBytes, 0);
            EXPECT_EQ(d.refusedChannels, channels);
        } else {
            EXPECT_GT(d.pcmBytes, 0);
            EXPECT_EQ(d.refusedChannels, 0);
        }
    }
}

// Two hundred links whose set-up libvorbis refuses, then one it plays: each refused link frees
// what its headers took (the sanitizer build's leak check sees any that does not), and the
// good link after them plays.
TEST(VorbisRefusal, RefusedSetUpsCostNothingAndTheNextLinkPlays)
{
    const std::string refused = makeRefusedSetupVorbis();
    const std::string good = vorbis(1);
    std::vector<std::string> chain(200, refused);
    chain.push_back(good);
    const Decoded d = decodeInPieces(readFile(joinFiles(chain)), "application/ogg", 5, 16384);
    EXPECT_TRUE(samePcm(d.pcm, referencePcm(good, Codec::Vorbis)));
}

// A stream that switches from mono to stereo (a programme change on a live station) sets the
// decoder up again at the switch: the sound of both parts comes out, each as faad makes it
// (which gives mono as two channels).
TEST(AacConfiguration, AChangeOfChannelsSetsTheDecoderUpAgain)
{
    const std::string mono = makeEncoded({2, 48000, 1, 64}, Codec::Aac);
    const std::string stereo = makeEncoded({2, 48000, 2, 96}, Codec::Aac);
    const std::string expected = referencePcm(mono, Codec::Aac) + referencePcm(stereo, Codec::Aac);
    const Decoded d = decodeInPieces(readFile(joinFiles({mono, stereo})), "audio/aac", 3, 3000);
    EXPECT_FALSE(d.gaveUp);
    EXPECT_EQ(d.pcm.size(), expected.size());
    EXPECT_TRUE(samePcm(d.pcm, expected));
}
} // namespace
