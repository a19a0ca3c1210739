// libdvbpsi reads the program tables (the PAT, then the PMT of the first program), which name
// the audio's PID and stream type and the PIDs of timed ID3; libbitstream's accessors read the
// headers of the TS and PES packets. An audio PES packet's payload is the audio's frames as they
// stand, a timed ID3 packet's payload an ID3 tag. Only the PIDs the tables name are gathered,
// each PES packet is bounded, and a packet lost on the way (its continuity counter skips) drops
// the PES packet it belonged to rather than handing the decoder a broken frame.
#include "ts_demux.h"

#include <bitstream/mpeg/pes.h>
#include <bitstream/mpeg/ts.h>
#include <dvbpsi/dvbpsi.h>
// dvbpsi's table headers use its descriptor type without including its header.
#include <dvbpsi/descriptor.h>
#include <dvbpsi/pat.h>
#include <dvbpsi/pmt.h>

#include <map>
#include <string>

#include "audio_frames.h"
#include "id3_song.h"

namespace media
{
namespace
{
const uint16_t patPid = 0;
// A PES packet's length field counts to 65,535 bytes; an audio packet is never longer.
const size_t longestPes = 1 << 17;

// Stream types of the PMT (ISO/IEC 13818-1).
const uint8_t mpeg1Audio = 0x03;
const uint8_t mpeg2Audio = 0x04;
const uint8_t adtsAudio = 0x0f;
const uint8_t metadataInPes = 0x15;
const uint8_t privateData = 0x06;

struct CodecName {
    uint8_t code;
    const char *name;
};
// Audio the radio does not decode, by stream type (ATSC's for AC-3 and E-AC-3) ...
const CodecName otherAudioTypes[] = {{0x11, "aac_latm"}, {0x81, "ac3"}, {0x87, "eac3"}};
// ... and, in private data (DVB's way), by descriptor tag.
const CodecName otherAudioDescriptors[] = {{0x6a, "ac3"}, {0x7a, "eac3"}, {0x7b, "dts"}};

const char *nameOf(const CodecName *table, size_t count, uint8_t code)
{
    for (size_t i = 0; i < count; ++i)
        if (table[i].code == code)
            return table[i].name;
    return nullptr;
}

// The codec of an elementary stream the radio does not decode, or null when it is no audio
// this knows.
const char *otherAudioOf(const dvbpsi_pmt_es_t *stream)
{
    if (stream->i_type != privateData)
        return nameOf(otherAudioTypes, std::size(otherAudioTypes), stream->i_type);
    for (const dvbpsi_descriptor_t *d = stream->p_first_descriptor; d; d = d->p_next)
        if (const char *name =
                nameOf(otherAudioDescriptors, std::size(otherAudioDescriptors), d->i_tag))
            return name;
    return nullptr;
}

void ignoreMessage(dvbpsi_t *, const dvbpsi_msg_level_t, const char *) {}

// The reader of one segment.
class TransportStream
{
public:
    explicit TransportStream(eSegmentDemuxer::Result &result) : result(result)
    {
        patReader = dvbpsi_new(ignoreMessage, DVBPSI_MSG_NONE);
        if (patReader && !dvbpsi_pat_attach(patReader, patArrived, this)) {
            dvbpsi_delete(patReader);
            patReader = nullptr;
        }
    }
    ~TransportStream()
    {
        if (pmtReader) {
            dvbpsi_pmt_detach(pmtReader);
            dvbpsi_delete(pmtReader);
        }
        if (patReader) {
            dvbpsi_pat_detach(patReader);
            dvbpsi_delete(patReader);
        }
    }
    TransportStream(const TransportStream &) = delete;
    TransportStream &operator=(const TransportStream &) = delete;

    // One 188-byte packet. libdvbpsi's reader takes a packet it only reads as non-const.
    void push(const uint8_t *packet)
    {
        if (ts_get_transporterror(packet))
            return;
        const uint16_t pid = ts_get_pid(packet);
        if (pid == patPid && patReader)
            dvbpsi_packet_push(patReader, const_cast<uint8_t *>(packet));
        else if (pmtReader && pid == pmtPid)
            dvbpsi_packet_push(pmtReader, const_cast<uint8_t *>(packet));
        else
            gather(pid, packet);
    }

    // After the last packet: what is still gathered ends, and what came out is judged.
    bool finish()
    {
        for (auto &[pid, stream] : streams)
            pesEnds(stream);
        if (!result.problem.empty())
            return false;
        if (audioPid < 0) {
            result.codec = otherAudio;
            result.problem = otherAudio.empty() ? "the segment holds no audio"
                                                : "the segment's audio is " + otherAudio +
                                                      ", which the radio does not decode";
            return false;
        }
        if (result.audio.empty()) {
            result.problem = "the segment holds no audio";
            return false;
        }
        return true;
    }

    bool failed() const { return !result.problem.empty(); }

private:
    // A PID whose PES packets are gathered.
    struct Stream {
        bool audio = false;
        bool open = false; // a PES packet began and is being gathered
        int lastCounter = -1;
        std::string pes;
    };

    static void patArrived(void *self, dvbpsi_pat_t *pat)
    {
        static_cast<TransportStream *>(self)->takePrograms(pat);
        dvbpsi_pat_delete(pat);
    }
    static void pmtArrived(void *self, dvbpsi_pmt_t *pmt)
    {
        static_cast<TransportStream *>(self)->takeStreams(pmt);
        dvbpsi_pmt_delete(pmt);
    }

    // The first program's PMT is read (program 0 is the network table, not a program).
    void takePrograms(const dvbpsi_pat_t *pat)
    {
        if (pmtReader)
            return;
        for (const dvbpsi_pat_program_t *p = pat->p_first_program; p; p = p->p_next) {
            if (p->i_number == 0 || p->i_pid == patPid)
                continue;
            pmtReader = dvbpsi_new(ignoreMessage, DVBPSI_MSG_NONE);
            if (pmtReader && !dvbpsi_pmt_attach(pmtReader, p->i_number, pmtArrived, this)) {
                dvbpsi_delete(pmtReader);
                pmtReader = nullptr;
            }
            pmtPid = p->i_pid;
            return;
        }
    }

    // The audio is the first stream of a type the radio decodes; every timed ID3 stream is read.
    void takeStreams(const dvbpsi_pmt_t *pmt)
    {
        if (audioPid >= 0 || !streams.empty())
            return; // the program's first table holds for the segment
        for (const dvbpsi_pmt_es_t *s = pmt->p_first_es; s; s = s->p_next) {
            if (s->i_pid == pmtPid || s->i_pid == patPid)
                continue;
            if (s->i_type == metadataInPes) {
                streams[s->i_pid].audio = false;
            } else if (audioPid < 0 && (s->i_type == adtsAudio || s->i_type == mpeg1Audio ||
                                        s->i_type == mpeg2Audio)) {
                audioPid = s->i_pid;
                audioType = s->i_type;
                streams[s->i_pid].audio = true;
            } else if (otherAudio.empty()) {
                const char *name = otherAudioOf(s);
                otherAudio = name ? name : "";
            }
        }
    }

    void gather(uint16_t pid, const uint8_t *packet)
    {
        auto found = streams.find(pid);
        if (found == streams.end() || !ts_has_payload(packet) || ts_get_scrambling(packet))
            return;
        Stream &stream = found->second;
        const uint8_t counter = ts_get_cc(packet);
        if (stream.lastCounter >= 0 && ts_check_duplicate(counter, stream.lastCounter))
            return; // sent twice
        const bool lost =
            stream.lastCounter >= 0 && ts_check_discontinuity(counter, stream.lastCounter);
        stream.lastCounter = counter;
        if (lost) {
            stream.open = false;
            stream.pes.clear();
        }
        size_t offset = TS_HEADER_SIZE;
        if (ts_has_adaptation(packet))
            offset += 1 + ts_get_adaptation(packet);
        if (offset >= TS_SIZE)
            return;
        const char *payload = reinterpret_cast<const char *>(packet) + offset;
        const size_t length = TS_SIZE - offset;
        if (ts_get_unitstart(packet)) {
            pesEnds(stream);
            stream.open = true;
            stream.pes.assign(payload, length);
        } else if (stream.open) {
            if (stream.pes.size() + length > longestPes) {
                stream.open = false;
                stream.pes.clear();
                return;
            }
            stream.pes.append(payload, length);
        }
    }

    // A whole PES packet: its payload is audio or a tag.
    void pesEnds(Stream &stream)
    {
        if (!stream.open)
            return;
        stream.open = false;
        const auto *pes = reinterpret_cast<const uint8_t *>(stream.pes.data());
        const size_t size = stream.pes.size();
        if (size < PES_HEADER_SIZE_NOPTS || !pes_validate(pes) || !pes_validate_header(pes))
            return;
        const size_t start = PES_HEADER_SIZE_NOPTS + pes_get_headerlength(pes);
        const size_t told = pes_get_length(pes); // 0: as long as the TS packets carry
        size_t end = size;
        if (told && PES_HEADER_SIZE + told < end)
            end = PES_HEADER_SIZE + told; // the rest is stuffing
        if (start >= end)
            return;
        if (stream.audio)
            takeAudio(pes + start, end - start);
        else {
            const std::string song = songOfId3Tag(pes + start, end - start);
            if (!song.empty())
                result.titles.push_back(song);
        }
    }

    void takeAudio(const uint8_t *frames, size_t length)
    {
        if (result.contentType.empty()) {
            // The stream type tells the decoder; the first frame, when a packet starts with one
            // (as they do), what the log says of it.
            result.contentType = audioType == adtsAudio ? "audio/aac" : "audio/mpeg";
            result.codec = audioType == adtsAudio ? "aac" : "mp3";
            describeFirstFrame(frames, length, result);
        }
        if (result.audio.size() + length > eSegmentDemuxer::mostAudioPerSegment) {
            result.problem = "the segment holds more audio than a segment can";
            return;
        }
        result.audio.append(reinterpret_cast<const char *>(frames), length);
    }

    eSegmentDemuxer::Result &result;
    dvbpsi_t *patReader = nullptr;
    dvbpsi_t *pmtReader = nullptr;
    int pmtPid = -1;
    int audioPid = -1;
    uint8_t audioType = 0;
    std::string otherAudio; // the codec of the first audio stream the radio does not decode
    std::map<uint16_t, Stream> streams;
};

// The next place from which whole packets follow each other, or length.
size_t nextSync(const uint8_t *data, size_t length, size_t from)
{
    for (size_t at = from; at + TS_SIZE <= length; ++at)
        if (ts_validate(data + at) &&
            (at + 2 * TS_SIZE > length || ts_validate(data + at + TS_SIZE)))
            return at;
    return length;
}
} // namespace

bool looksLikeTransportStream(const uint8_t *data, size_t length)
{
    return length >= TS_SIZE && ts_validate(data) &&
           (length < 2 * TS_SIZE || ts_validate(data + TS_SIZE));
}

bool demuxTransportStream(const uint8_t *data, size_t length, eSegmentDemuxer::Result &result)
{
    TransportStream stream(result);
    size_t at = 0;
    while (at + TS_SIZE <= length && !stream.failed()) {
        if (!ts_validate(data + at)) {
            at = nextSync(data, length, at + 1);
            continue;
        }
        stream.push(data + at);
        at += TS_SIZE;
    }
    return stream.finish();
}
} // namespace media
