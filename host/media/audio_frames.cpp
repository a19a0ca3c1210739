#include "audio_frames.h"

#include <bitstream/mpeg/aac.h>
#include <bitstream/mpeg/mpga.h>

namespace media
{
namespace
{
const char *const aacType = "audio/aac";
const char *const mpegType = "audio/mpeg";

// ADTS's sampling frequencies by index (12 is 7350 Hz, which the decoder does not take).
const int adtsRates[12] = {96000, 88200, 64000, 48000, 44100, 32000,
                           24000, 22050, 16000, 12000, 11025, 8000};
// MPEG-1's rates by index; MPEG-2 halves them, MPEG-2.5 quarters them.
const int mpegRates[3] = {44100, 48000, 32000};

// Twelve bits of sync; layer 0 is ADTS, any other MPEG audio.
bool syncs(const uint8_t *data)
{
    return data[0] == 0xff && (data[1] & 0xf0) == 0xf0;
}

bool startsAdtsFrame(const uint8_t *data)
{
    return syncs(data) && mpga_get_layer(data) == MPGA_LAYER_ADTS &&
           adts_get_sampling_freq(data) < sizeof adtsRates / sizeof adtsRates[0] &&
           adts_get_length(data) > ADTS_HEADER_SIZE;
}

// MPEG audio, whose sync is eleven bits: the twelfth clear is MPEG-2.5.
bool startsMpegFrame(const uint8_t *data)
{
    const bool reservedVersion = mpga_get_mpeg25(data) && mpga_get_id(data);
    const uint8_t bitrate = mpga_get_bitrate_index(data);
    return data[0] == 0xff && (data[1] & 0xe0) == 0xe0 && !reservedVersion &&
           mpga_get_layer(data) != MPGA_LAYER_ADTS && bitrate != 0 &&
           bitrate != MPGA_BITRATE_INVALID &&
           mpga_get_sampling_freq(data) != MPGA_SAMPLERATE_INVALID;
}

const char *layerName(uint8_t layer)
{
    return layer == MPGA_LAYER_3 ? "mp3" : layer == MPGA_LAYER_2 ? "mp2" : "mp1";
}
} // namespace

bool describeFirstFrame(const uint8_t *data, size_t length, eSegmentDemuxer::Result &result)
{
    if (length < frameHeaderBytes)
        return false;
    if (startsAdtsFrame(data)) {
        result.contentType = aacType;
        result.codec = "aac";
        result.sampleRate = adtsRates[adts_get_sampling_freq(data)];
        result.channels = adts_get_channels(data); // 0: told in the stream's own config
        return true;
    }
    if (startsMpegFrame(data)) {
        result.contentType = mpegType;
        result.codec = layerName(mpga_get_layer(data));
        const int shift = mpga_get_id(data) ? 0 : mpga_get_mpeg25(data) ? 2 : 1;
        result.sampleRate = mpegRates[mpga_get_sampling_freq(data)] >> shift;
        result.channels = mpga_get_mode(data) == MPGA_MODE_MONO ? 1 : 2;
        return true;
    }
    return false;
}
} // namespace media
