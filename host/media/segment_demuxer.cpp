// Loading the segment demuxer's library: it lies beside the host's own library (in the build
// tree and where both are installed), and is loaded once, at the first HLS stream, and kept.
#include <dlfcn.h>

#include <esegmentdemuxer.h>

namespace
{
const char *const libraryName = "libquenlora-hls.so";

std::string besideHostLibrary(const char *fileName)
{
    Dl_info info;
    if (!dladdr(reinterpret_cast<void *>(&eSegmentDemuxer::create), &info) || !info.dli_fname)
        return fileName;
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? fileName : path.substr(0, slash + 1) + fileName;
}
} // namespace

eSegmentDemuxer *eSegmentDemuxer::create(std::string &error)
{
    static QuenloraSegmentDemuxerEntry entry = nullptr;
    if (!entry) {
        const std::string path = besideHostLibrary(libraryName);
        void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char *why = dlerror();
            error = std::string("cannot load the HLS demultiplexer: ") + (why ? why : path);
            return nullptr;
        }
        entry = reinterpret_cast<QuenloraSegmentDemuxerEntry>(
            dlsym(handle, QUENLORA_SEGMENT_DEMUXER_ENTRY));
        if (!entry) {
            error = path + " is no HLS demultiplexer";
            return nullptr;
        }
    }
    return entry();
}
