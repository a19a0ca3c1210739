// The AAC and Ogg decoders, and the choice of decoder: the PCM of each is the reference
// decoder's, byte for byte, whatever the pieces the stream comes in.
#include <gtest/gtest.h>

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
        const int produced = decoder->decode(0, 16384, nullptr);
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
} // namespace
