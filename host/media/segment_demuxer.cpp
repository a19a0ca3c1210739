// Loading the segment demuxers' libraries: they lie beside the host's own library (in the build
// tree and where both are installed). The one for transport streams and packed audio is loaded
// at the first HLS stream, the one for fragmented MP4 (libavformat's, far larger) at the first
// segment of fragmented MP4; both are kept.
#include <dlfcn.h>

#include <cstring>
#include <memory>

#include <edebug.h>
#include <esegmentdemuxer.h>

namespace
{
const char *const segmentLibrary = "libquenlora-hls.so";
const char *const mp4Library = "libquenlora-hls-mp4.so";

// The boxes a fragmented MP4 segment or its init section begins with.
const char *const isoBoxes[] = {"ftyp", "styp", "moof", "moov", "sidx", "emsg", "prft"};
const size_t boxHeaderBytes = 8;

bool isFragmentedMp4(const char *data, size_t length)
{
    if (!data || length < boxHeaderBytes)
        return false;
    for (const char *box : isoBoxes)
        if (memcmp(data + 4, box, 4) == 0)
            return true;
    return false;
}

std::string besideHostLibrary(const char *fileName)
{
    Dl_info info;
    if (!dladdr(reinterpret_cast<void *>(&eSegmentDemuxer::create), &info) || !info.dli_fname)
        return fileName;
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? fileName : path.substr(0, slash + 1) + fileName;
}

// A demuxer from the library, or null with the reason in error.
std::unique_ptr<eSegmentDemuxer> load(const char *library, std::string &error)
{
    const std::string path = besideHostLibrary(library);
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        error = std::string("cannot load the HLS demultiplexer: ") + (why ? why : path);
        return nullptr;
    }
    auto entry = reinterpret_cast<QuenloraSegmentDemuxerEntry>(
        dlsym(handle, QUENLORA_SEGMENT_DEMUXER_ENTRY));
    if (!entry) {
        error = path + " is no HLS demultiplexer";
        return nullptr;
    }
    return std::unique_ptr<eSegmentDemuxer>(entry());
}

// Hands each segment to the library for its container.
class ContainerRouter : public eSegmentDemuxer
{
public:
    explicit ContainerRouter(std::unique_ptr<eSegmentDemuxer> segments)
        : segments(std::move(segments))
    {
    }

    bool demux(const char *init, size_t initLength, const char *data, size_t length,
               Result &result) override
    {
        const bool mp4 =
            initLength ? isFragmentedMp4(init, initLength) : isFragmentedMp4(data, length);
        if (!mp4)
            return segments->demux(init, initLength, data, length, result);
        if (!mp4Demuxer && !mp4Missing) {
            std::string error;
            mp4Demuxer = load(mp4Library, error);
            if (!mp4Demuxer) {
                eDebug("HLS: %s", error.c_str());
                mp4Missing = true;
            }
        }
        if (!mp4Demuxer) {
            result = Result();
            result.problem = "fragmented MP4 cannot be played here (its demultiplexer is missing)";
            return false;
        }
        return mp4Demuxer->demux(init, initLength, data, length, result);
    }

private:
    std::unique_ptr<eSegmentDemuxer> segments;
    std::unique_ptr<eSegmentDemuxer> mp4Demuxer;
    bool mp4Missing = false;
};
} // namespace

eSegmentDemuxer *eSegmentDemuxer::create(std::string &error)
{
    std::unique_ptr<eSegmentDemuxer> segments = load(segmentLibrary, error);
    return segments ? new ContainerRouter(std::move(segments)) : nullptr;
}
