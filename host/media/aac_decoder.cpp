// eAudioDecoderAAC: ADTS frames are found in the input by their sync word and length, each
// whole frame is handed to libfaad2, and its PCM (16-bit, native byte order, at the rate and
// channels the frame decodes to: SBR doubles the rate, PS makes two channels of one) appended.
#include <neaacdec.h>

#include <algorithm>
#include <vector>

#include "decoders.h"
#include "edebug.h"
#include "eiobuffer.h"

namespace
{
// Input that yields no frame for this long is not an AAC stream (or has lost it for good).
constexpr long junkLimit = 65536;
// An ADTS header: 7 bytes, 9 with its CRC.
constexpr size_t headerBytes = 7;
constexpr size_t crcBytes = 2;

bool isSync(const unsigned char *at)
{
    // 12 bits of sync, MPEG-2 or -4, layer 0.
    return at[0] == 0xFF && (at[1] & 0xF6) == 0xF0;
}

// The whole frame's length from its header, or 0 when the header cannot be one.
size_t frameLength(const unsigned char *header)
{
    const size_t length =
        (size_t(header[3] & 0x03) << 11) | (size_t(header[4]) << 3) | (header[5] >> 5);
    const bool withCrc = !(header[1] & 0x01);
    const size_t smallest = headerBytes + (withCrc ? crcBytes : 0) + 1;
    const int rateIndex = (header[2] >> 2) & 0x0F;
    if (length < smallest || rateIndex > 11)
        return 0;
    return length;
}

// What a decoder is set up for: the header's profile, rate index and channel configuration.
// A stream may change them (a programme in mono after one in stereo); faad then needs setting
// up again.
int configurationOf(const unsigned char *header)
{
    return (header[2] & 0xFD) << 2 | header[3] >> 6;
}
} // namespace

struct eAudioDecoderAAC::Engine {
    NeAACDecHandle handle = nullptr;
    bool initialised = false;
    int configuration = -1;             // of the frame the decoder was set up with
    std::vector<unsigned char> pending; // taken from the input, not decoded yet
    size_t front = 0;                   // bytes of pending already used
    long junk = 0;                      // bytes since the last frame that gave sound
    bool exhausted = false;
    // A frame decoded in a new format after the call had produced PCM: the next call's.
    std::vector<char> held;
    AudioFormat heldFormat{};
    // The call stopped at the PCM one call may make: whole frames wait in pending.
    bool more = false;

    Engine() { open(); }
    ~Engine() { close(); }
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    void open()
    {
        handle = NeAACDecOpen();
        NeAACDecConfigurationPtr config = NeAACDecGetCurrentConfiguration(handle);
        config->outputFormat = FAAD_FMT_16BIT;
        config->downMatrix = 0;
        NeAACDecSetConfiguration(handle, config);
        initialised = false;
    }
    void close()
    {
        if (handle)
            NeAACDecClose(handle);
        handle = nullptr;
    }
    // A decoder of its own for what follows: faad keeps its set-up, and what a failed set-up
    // allocated, until it is closed.
    void reopen()
    {
        close();
        open();
    }
    void drop(size_t bytes, bool isJunk)
    {
        front += bytes;
        if (isJunk)
            junk += static_cast<long>(bytes);
    }
};

eAudioDecoderAAC::eAudioDecoderAAC(eIOBuffer &input, eIOBuffer &output)
    : eAudioDecoder(input, output), engine(std::make_unique<Engine>())
{
}

eAudioDecoderAAC::~eAudioDecoderAAC() = default;

int eAudioDecoderAAC::minimumInput()
{
    return engine->held.empty() && !engine->more ? 1 : 0; // partial frames are kept here
}

void eAudioDecoderAAC::resync()
{
    engine->reopen();
    engine->pending.clear();
    engine->front = 0;
    engine->junk = 0;
    engine->exhausted = false;
    engine->held.clear();
    engine->more = false;
}

int eAudioDecoderAAC::decode(int, int limit)
{
    Engine &e = *engine;
    if (e.exhausted || !e.handle)
        return -1;
    // Frames left by a call that stopped early come before more input.
    const int take = e.more ? 0 : std::min(limit, input.size());
    e.more = false;
    if (take > 0) {
        const size_t had = e.pending.size();
        e.pending.resize(had + take);
        input.read(e.pending.data() + had, take);
    }

    int produced = 0;
    if (!e.held.empty()) {
        format = e.heldFormat;
        output.write(e.held.data(), static_cast<int>(e.held.size()));
        produced += static_cast<int>(e.held.size());
        e.held.clear();
    }
    while (e.pending.size() - e.front >= headerBytes) {
        if (produced >= pcmPerCall) {
            e.more = true;
            break;
        }
        unsigned char *at = e.pending.data() + e.front;
        const size_t left = e.pending.size() - e.front;
        if (!isSync(at)) {
            e.drop(1, true);
            continue;
        }
        const size_t length = frameLength(at);
        if (!length) {
            e.drop(1, true);
            continue;
        }
        if (left < length)
            break; // the rest of the frame comes later
        if (e.initialised && configurationOf(at) != e.configuration) {
            eDebug("[AAC] the stream's configuration changed: the decoder is set up again");
            e.reopen();
        }
        if (!e.initialised) {
            unsigned long rate = 0;
            unsigned char channels = 0;
            if (NeAACDecInit(e.handle, at, length, &rate, &channels) < 0) {
                e.reopen(); // the next try must not add to what this one left
                e.drop(1, true);
                continue;
            }
            e.initialised = true;
            e.configuration = configurationOf(at);
        }
        NeAACDecFrameInfo info{};
        void *samples = NeAACDecDecode(e.handle, &info, at, length);
        if (info.error) {
            eDebug("[AAC] frame skipped: %s", NeAACDecGetErrorMessage(info.error));
            e.drop(length, true);
            continue;
        }
        e.drop(info.bytesconsumed ? std::min<size_t>(info.bytesconsumed, length) : length, false);
        if (samples && info.samples > 0 && info.channels > maxChannels) {
            if (!refusedChannels)
                eDebug("[AAC] a stream of %d channels is not played", info.channels);
            refusedChannels = info.channels;
            e.junk += static_cast<long>(length);
            continue;
        }
        if (samples && info.samples > 0 && !playableRate((long)info.samplerate)) {
            if (!refusedRate)
                eDebug("[AAC] a stream at %lu Hz is not played", info.samplerate);
            refusedRate = (long)info.samplerate;
            e.junk += static_cast<long>(length);
            continue;
        }
        if (samples && info.samples > 0) {
            const int bytes = static_cast<int>(info.samples * sizeof(short));
            e.junk = 0;
            if (format.sampleRate != static_cast<int32_t>(info.samplerate) ||
                format.channels != info.channels) {
                const AudioFormat decoded{static_cast<int32_t>(info.samplerate), info.channels,
                                          AudioFormat::SampleS16, 0};
                eDebug("[AAC] format %lu Hz, %d channel(s)%s%s", info.samplerate, info.channels,
                       info.sbr == 1 || info.sbr == 2 ? ", SBR" : "", info.ps ? ", PS" : "");
                if (produced > 0) {
                    // This call's PCM is in the old format; the frame starts the next call.
                    const char *bytesAt = static_cast<const char *>(samples);
                    e.held.assign(bytesAt, bytesAt + bytes);
                    e.heldFormat = decoded;
                    break;
                }
                format = decoded;
            }
            output.write(samples, bytes);
            produced += bytes;
        }
    }
    // What was used goes; a partial frame waits at the front.
    e.pending.erase(e.pending.begin(), e.pending.begin() + static_cast<long>(e.front));
    e.front = 0;

    if (e.junk > junkLimit) {
        eDebug("[AAC] no frame in %ld bytes: giving up", e.junk);
        e.exhausted = true;
        return produced ? produced : -1;
    }
    return produced;
}
