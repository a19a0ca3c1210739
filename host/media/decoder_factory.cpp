// The decoder for a stream, chosen by what it is: its first bytes where they tell (an Ogg page,
// ADTS or MPEG audio frames in a row, an ID3 tag), else what its server says.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "decoders.h"
#include "edebug.h"
#include "eiobuffer.h"

namespace
{
enum class Kind { Undecided, Mp3, Aac, Ogg, Unknown };

// The bytes looked at before the server's type decides alone.
constexpr int sniffBytes = 8192;

struct TypeName {
    const char *type;
    Kind kind;
};
const TypeName typeNames[] = {
    {"audio/mpeg", Kind::Mp3},   {"audio/mp3", Kind::Mp3},          {"audio/mpeg3", Kind::Mp3},
    {"audio/x-mpeg", Kind::Mp3}, {"audio/aac", Kind::Aac},          {"audio/aacp", Kind::Aac},
    {"audio/x-aac", Kind::Aac},  {"audio/x-aacp", Kind::Aac},       {"application/ogg", Kind::Ogg},
    {"audio/ogg", Kind::Ogg},    {"audio/x-ogg", Kind::Ogg},        {"audio/opus", Kind::Ogg},
    {"audio/vorbis", Kind::Ogg}, {"audio/x-vorbis+ogg", Kind::Ogg},
};

// The kind a content type names ("audio/aacp; charset=..." counts as "audio/aacp").
Kind kindOfType(const char *contentType)
{
    if (!contentType)
        return Kind::Unknown;
    std::string type(contentType);
    type = type.substr(0, type.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t'))
        type.pop_back();
    for (const TypeName &name : typeNames)
        if (strcasecmp(type.c_str(), name.type) == 0)
            return name.kind;
    return Kind::Unknown;
}

// The length of the MPEG audio frame (layers II and III) whose header is at, or 0.
int mpegFrameLength(const unsigned char *at)
{
    static const int layer3Kbps[2][16] = {
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
    static const int layer2Kbps[16] = {0,   32,  48,  56,  64,  80,  96,  112,
                                       128, 160, 192, 224, 256, 320, 384, 0};
    static const int rates[3] = {44100, 48000, 32000};
    if (at[0] != 0xFF || (at[1] & 0xE0) != 0xE0)
        return 0;
    const int version = (at[1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (at[1] >> 1) & 3;   // 1: III, 2: II
    const int bitrateIndex = at[2] >> 4;
    const int rateIndex = (at[2] >> 2) & 3;
    if (version == 1 || (layer != 1 && layer != 2) || bitrateIndex == 0 || bitrateIndex == 15 ||
        rateIndex == 3)
        return 0;
    const int rate = rates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const int padding = (at[2] >> 1) & 1;
    if (layer == 2) // layer II: the same table for every version here
        return 144000 * layer2Kbps[bitrateIndex] / rate + padding;
    const int kbps = layer3Kbps[version == 3 ? 0 : 1][bitrateIndex];
    return (version == 3 ? 144000 : 72000) * kbps / rate + padding;
}

// The length of the ADTS frame whose header is at, or 0.
int adtsFrameLength(const unsigned char *at)
{
    if (at[0] != 0xFF || (at[1] & 0xF6) != 0xF0)
        return 0;
    const int length = ((at[3] & 0x03) << 11) | (at[4] << 3) | (at[5] >> 5);
    return length > 9 && ((at[2] >> 2) & 0x0F) <= 11 ? length : 0;
}

// Frames in a row that make a kind certain. A stream is often joined in the middle of a frame
// (a server passes its bytes on from wherever the listener came in), and a frame's data may hold
// what looks like a header of another kind, even one that another seems to follow.
constexpr int framesInARow = 3;

int frameLength(Kind kind, const unsigned char *at)
{
    return kind == Kind::Aac ? adtsFrameLength(at) : mpegFrameLength(at);
}

// Whether two headers are of one stream: the same version, layer and sampling rate.
bool sameStream(Kind kind, const unsigned char *a, const unsigned char *b)
{
    const unsigned char rateBits = kind == Kind::Aac ? 0x3C : 0x0C;
    return (a[1] & 0xFE) == (b[1] & 0xFE) && ((a[2] ^ b[2]) & rateBits) == 0;
}

// Where the first frames of a kind start before end, as far as the bytes tell.
struct Frames {
    int certainAt = -1; // framesInARow of them in a row
    int openAt = -1;    // earlier, a frame whose followers are still to come
};

Frames findFrames(Kind kind, const unsigned char *data, int end, int size)
{
    Frames found;
    for (int at = 0; at < end && at + 6 <= size; ++at) {
        int length = frameLength(kind, data + at);
        int inARow = 1;
        for (int frame = at; length && inARow < framesInARow; ++inARow) {
            const int next = frame + length;
            if (next + 6 > size)
                break;
            length =
                sameStream(kind, data + frame, data + next) ? frameLength(kind, data + next) : 0;
            frame = next;
        }
        if (inARow == framesInARow && length) {
            found.certainAt = at;
            return found;
        }
        if (length && found.openAt < 0)
            found.openAt = at;
    }
    return found;
}

// What the first bytes are. Certain frames of the kind the server names win, then certain
// frames of the other kind; an Ogg page wins where no certain frames come before it. Until the
// look is complete, a frame whose followers are still to come keeps the choice open; then it
// counts (a stream shorter than the look), the named kind's first, else the earlier.
Kind sniff(const unsigned char *data, int size, bool complete, Kind named)
{
    if (size >= 3 && std::memcmp(data, "ID3", 3) == 0)
        return Kind::Mp3;
    const void *ogg = size >= 4 ? memmem(data, size, "OggS", 4) : nullptr;
    const int end = ogg ? static_cast<int>(static_cast<const unsigned char *>(ogg) - data) : size;
    const Kind order[2] = {named == Kind::Aac ? Kind::Aac : Kind::Mp3,
                           named == Kind::Aac ? Kind::Mp3 : Kind::Aac};
    Frames found[2];
    for (int i = 0; i < 2; ++i) {
        found[i] = findFrames(order[i], data, end, size);
        if (found[i].certainAt >= 0)
            return order[i];
    }
    if (ogg)
        return Kind::Ogg;
    if (!complete)
        return Kind::Undecided;
    const int firstOpen = found[0].openAt, secondOpen = found[1].openAt;
    if (firstOpen >= 0 && (named == order[0] || secondOpen < 0 || firstOpen <= secondOpen))
        return order[0];
    if (secondOpen >= 0)
        return order[1];
    return Kind::Unknown;
}

eAudioDecoder *makeDecoder(Kind kind, eIOBuffer &input, eIOBuffer &output)
{
    switch (kind) {
    case Kind::Aac:
        return new eAudioDecoderAAC(input, output);
    case Kind::Ogg:
        return new eAudioDecoderOgg(input, output);
    default:
        return new eAudioDecoderMP3(input, output);
    }
}

const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Aac:
        return "AAC";
    case Kind::Ogg:
        return "Ogg";
    case Kind::Mp3:
        return "MP3";
    default:
        return "unknown";
    }
}

// Holds the first bytes back until they tell the format, then hands every call to the decoder
// they name.
class ChoosingDecoder : public eAudioDecoder
{
public:
    ChoosingDecoder(const char *contentType, eIOBuffer &input, eIOBuffer &output)
        : eAudioDecoder(input, output), type(contentType ? contentType : "")
    {
    }
    int decode(int flags, int limit) override
    {
        if (!chosen && !choose())
            return unsupportedStream ? -1 : 0;
        const int produced = chosen->decode(flags, limit);
        format = chosen->format;
        refusedChannels = chosen->refusedChannels;
        return produced;
    }
    void resync() override
    {
        if (chosen)
            chosen->resync();
    }
    int minimumInput() override { return chosen ? chosen->minimumInput() : 1; }
    void setContentType(const char *contentType) override
    {
        if (!chosen)
            type = contentType ? contentType : "";
    }

private:
    bool choose()
    {
        const int size = std::min(input.size(), sniffBytes);
        head.resize(static_cast<size_t>(size));
        input.peek(head.data(), size);
        const bool enough = size >= sniffBytes;
        const Kind named = kindOfType(type.empty() ? nullptr : type.c_str());
        Kind kind = sniff(head.data(), size, enough, named);
        if (kind == Kind::Undecided)
            return false; // more bytes are needed
        if (kind == Kind::Unknown)
            kind = named;
        if (kind == Kind::Unknown) {
            eDebug("[decoder] the stream (%s) is none of MP3, AAC, Ogg",
                   type.empty() ? "no type" : type.c_str());
            unsupportedStream = true;
            return false;
        }
        if (named != Kind::Unknown && named != kind)
            eDebug("[decoder] the server says %s, the stream is %s", type.c_str(), kindName(kind));
        eDebug("[decoder] %s", kindName(kind));
        chosen.reset(makeDecoder(kind, input, output));
        chosen->titleFound.connect(titleFound.make_slot());
        return true;
    }

    std::string type;
    std::vector<unsigned char> head;
    std::unique_ptr<eAudioDecoder> chosen;
};
} // namespace

eAudioDecoder *eAudioDecoder::create(const char *contentType, eIOBuffer &input, eIOBuffer &output)
{
    return new ChoosingDecoder(contentType, input, output);
}

bool eAudioDecoder::decodes(const char *contentType)
{
    return kindOfType(contentType) != Kind::Unknown;
}
