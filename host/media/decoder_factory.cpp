// The decoder for a stream, chosen by what it is: its first bytes where they tell (a format's
// frames in a row, its mark such as an Ogg page, an ID3 tag), else what its server says; the
// formats are those of the table in formats.cpp.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "decoders.h"
#include "edebug.h"
#include "eiobuffer.h"
#include "formats.h"

namespace
{
using media::Format;

// The bytes looked at before the server's type decides alone.
constexpr int sniffBytes = 8192;

// What the first bytes told: a format, not yet (more bytes are needed), or none.
const Format undecidedMark{};
const Format *const undecided = &undecidedMark;

// An ID3 tag leads MP3 files served as streams.
const Format &mp3 = media::formats[0];

// Frames in a row that make a format certain. A stream is often joined in the middle of a
// frame (a server passes its bytes on from wherever the listener came in), and a frame's data
// may hold what looks like a header of another format, even one that another seems to follow.
constexpr int framesInARow = 3;

// Where the first frames of a format start before end, as far as the bytes tell.
struct Frames {
    int certainAt = -1; // framesInARow of them in a row
    int openAt = -1;    // earlier, a frame whose followers are still to come
};

Frames findFrames(const Format &format, const unsigned char *data, int end, int size)
{
    Frames found;
    for (int at = 0; at < end && at + 6 <= size; ++at) {
        int length = format.frameLength(data + at);
        int inARow = 1;
        for (int frame = at; length && inARow < framesInARow; ++inARow) {
            const int next = frame + length;
            if (next + 6 > size)
                break;
            length =
                format.sameStream(data + frame, data + next) ? format.frameLength(data + next) : 0;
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

// What the first bytes are. Certain frames of the format the server names win, then certain
// frames of the others; a format's mark (an Ogg page) wins where no certain frames come
// before it. Until the look is complete, a frame whose followers are still to come keeps the
// choice open; then it counts (a stream shorter than the look): the named format's first,
// else the earliest.
const Format *sniff(const unsigned char *data, int size, bool complete, const Format *named)
{
    if (size >= 3 && std::memcmp(data, "ID3", 3) == 0)
        return &mp3;
    const Format *marked = nullptr;
    int end = size;
    for (int i = 0; i < media::formatCount; ++i) {
        const Format &format = media::formats[i];
        if (!format.mark || size < 4)
            continue;
        const void *at = memmem(data, static_cast<size_t>(end), format.mark, strlen(format.mark));
        if (at) {
            end = static_cast<int>(static_cast<const unsigned char *>(at) - data);
            marked = &format;
        }
    }
    // The formats of frames, the one named first.
    std::vector<const Format *> order;
    if (named && named->frameLength)
        order.push_back(named);
    for (int i = 0; i < media::formatCount; ++i)
        if (media::formats[i].frameLength && &media::formats[i] != named)
            order.push_back(&media::formats[i]);
    std::vector<Frames> found;
    for (const Format *format : order) {
        found.push_back(findFrames(*format, data, end, size));
        if (found.back().certainAt >= 0)
            return format;
    }
    if (marked)
        return marked;
    if (!complete)
        return undecided;
    const Format *earliest = nullptr;
    int earliestAt = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        if (found[i].openAt < 0)
            continue;
        if (order[i] == named)
            return named;
        if (!earliest || found[i].openAt < earliestAt) {
            earliest = order[i];
            earliestAt = found[i].openAt;
        }
    }
    return earliest;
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
        refusedRate = chosen->refusedRate;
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
        const Format *named = media::formatOfType(type.empty() ? nullptr : type.c_str());
        const Format *format = sniff(head.data(), size, enough, named);
        if (format == undecided)
            return false; // more bytes are needed
        if (!format)
            format = named;
        if (!format) {
            eDebug("[decoder] the stream (%s) is none of the formats the radio decodes",
                   type.empty() ? "no type" : type.c_str());
            unsupportedStream = true;
            return false;
        }
        if (named && named != format)
            eDebug("[decoder] the server says %s, the stream is %s", type.c_str(), format->name);
        eDebug("[decoder] %s", format->name);
        chosen.reset(format->make(input, output));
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
    return media::formatOfType(contentType) != nullptr;
}

bool eAudioDecoder::decodesCodec(const char *codecName)
{
    return media::formatOfCodec(codecName) != nullptr;
}

bool eAudioDecoder::looksLikeAudio(const char *data, int length)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    if (length >= 3 && std::memcmp(data, "ID3", 3) == 0)
        return true;
    for (int i = 0; i < media::formatCount; ++i) {
        const Format &format = media::formats[i];
        if (format.mark && length >= static_cast<int>(strlen(format.mark)) &&
            std::memcmp(data, format.mark, strlen(format.mark)) == 0)
            return true;
        if (format.frameLength && length >= looksLikeAudioBytes && format.frameLength(bytes))
            return true;
    }
    return false;
}
