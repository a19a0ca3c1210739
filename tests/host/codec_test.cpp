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
        EXPECT_TRUE(decoded.pcm == expected) << "pieces up to " << largest;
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
    return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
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
                   EXPECT_TRUE(d.pcm == referencePcm(vorbis(2, "B - b"), Codec::Vorbis));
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
                   EXPECT_TRUE(d.pcm == referencePcm(vorbis(2, "Long - " + std::string(65000, 'x')),
                                                     Codec::Vorbis));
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
} // namespace
