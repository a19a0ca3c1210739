// The segment demuxer (libavformat's demultiplexers behind our entry point) over any bytes: the
// first two bytes tell how many of the rest are an init section. It never takes more than a
// segment may give, and says why when nothing came out.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <esegmentdemuxer.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static eSegmentDemuxer *demuxer = [] {
        std::string error;
        eSegmentDemuxer *loaded = eSegmentDemuxer::create(error);
        if (!loaded) {
            fprintf(stderr, "segment demux: %s\n", error.c_str());
            abort();
        }
        return loaded;
    }();
    if (size < 2)
        return 0;
    const size_t told = (size_t)data[0] << 8 | data[1];
    const size_t initLength = told < size - 2 ? told : size - 2;
    const char *init = reinterpret_cast<const char *>(data + 2);
    const char *segment = init + initLength;
    eSegmentDemuxer::Result result;
    const bool ok = demuxer->demux(initLength ? init : nullptr, initLength, segment,
                                   size - 2 - initLength, result);
    if (result.audio.size() > eSegmentDemuxer::mostAudioPerSegment + 65536)
        abort();
    if (ok && result.contentType != "audio/aac" && result.contentType != "audio/mpeg") {
        fprintf(stderr, "segment demux: audio of type '%s'\n", result.contentType.c_str());
        abort();
    }
    if (!ok && result.problem.empty()) {
        fprintf(stderr, "segment demux: no audio and no problem said\n");
        abort();
    }
    return 0;
}
