#include "pcm_converter.h"

#include <dlfcn.h>
#include <soxr.h>

#include <algorithm>
#include <cstring>

#include "edebug.h"

namespace audio
{

namespace
{
// Room beyond mostFramesOut for the filter's own delay at a call.
constexpr size_t extraFramesOut = 256;

// libsoxr, loaded the first time a card needs it: most runs never do, and it brings OpenMP's
// runtime with it.
struct Soxr {
    decltype(&::soxr_create) create = nullptr;
    decltype(&::soxr_process) process = nullptr;
    decltype(&::soxr_clear) clear = nullptr;
    decltype(&::soxr_delete) destroy = nullptr;
    decltype(&::soxr_io_spec) ioSpec = nullptr;
    decltype(&::soxr_quality_spec) qualitySpec = nullptr;
    decltype(&::soxr_runtime_spec) runtimeSpec = nullptr;

    Soxr()
    {
        void *library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            eDebug("no resampler: %s", dlerror());
            return;
        }
        create = reinterpret_cast<decltype(create)>(dlsym(library, "soxr_create"));
        process = reinterpret_cast<decltype(process)>(dlsym(library, "soxr_process"));
        clear = reinterpret_cast<decltype(clear)>(dlsym(library, "soxr_clear"));
        destroy = reinterpret_cast<decltype(destroy)>(dlsym(library, "soxr_delete"));
        ioSpec = reinterpret_cast<decltype(ioSpec)>(dlsym(library, "soxr_io_spec"));
        qualitySpec = reinterpret_cast<decltype(qualitySpec)>(dlsym(library, "soxr_quality_spec"));
        runtimeSpec = reinterpret_cast<decltype(runtimeSpec)>(dlsym(library, "soxr_runtime_spec"));
    }
    bool loaded() const
    {
        return create && process && clear && destroy && ioSpec && qualitySpec && runtimeSpec;
    }

    static constexpr const char *fileName = "libsoxr.so.0";
};

Soxr &soxrLibrary()
{
    static Soxr loaded;
    return loaded;
}
} // namespace

PcmConverter::PcmConverter(int fromRate, int fromChannels, int toRate, int toChannels)
    : fromRate(fromRate), fromChannels(fromChannels), toRate(toRate), toChannels(toChannels)
{
    if (fromRate == toRate)
        return;
    const Soxr &soxr = soxrLibrary();
    if (!soxr.loaded())
        return;
    const soxr_io_spec_t io = soxr.ioSpec(SOXR_INT16_I, SOXR_INT16_I);
    const soxr_quality_spec_t quality = soxr.qualitySpec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr.runtimeSpec(1);
    soxr_error_t error = nullptr;
    resampler = soxr.create(fromRate, toRate, static_cast<unsigned>(toChannels), &error, &io,
                            &quality, &runtime);
    if (error) {
        eDebug("the resampler cannot be made: %s", error);
        resampler = nullptr;
    }
}

PcmConverter::~PcmConverter()
{
    if (resampler)
        soxrLibrary().destroy(resampler);
}

void PcmConverter::clear()
{
    if (resampler)
        soxrLibrary().clear(resampler);
}

long PcmConverter::convert(const int16_t *pcm, long frames, std::vector<char> &out)
{
    // A stream's rate far below the device's must not make a call's output grow with the
    // ratio: the input taken is cut to what makes mostFramesOut.
    if (resampler) {
        const long fitting =
            static_cast<long>(static_cast<long long>(mostFramesOut) * fromRate / toRate);
        frames = std::min(frames, std::max(1L, fitting));
    }
    // The channels first: mono is copied to every channel, many become one as their mean,
    // others keep the channels both have (silence in the rest).
    const int16_t *source = pcm;
    if (fromChannels != toChannels) {
        mapped.assign(static_cast<size_t>(frames) * toChannels, 0);
        for (long f = 0; f < frames; ++f) {
            const int16_t *in = pcm + f * fromChannels;
            int16_t *to = mapped.data() + f * toChannels;
            if (fromChannels == 1) {
                std::fill(to, to + toChannels, in[0]);
            } else if (toChannels == 1) {
                long sum = 0;
                for (int c = 0; c < fromChannels; ++c)
                    sum += in[c];
                to[0] = static_cast<int16_t>(sum / fromChannels);
            } else {
                std::copy(in, in + std::min(fromChannels, toChannels), to);
            }
        }
        source = mapped.data();
    }
    const size_t frameBytes = static_cast<size_t>(toChannels) * sizeof(int16_t);
    if (!resampler) {
        const char *bytes = reinterpret_cast<const char *>(source);
        out.insert(out.end(), bytes, bytes + frames * frameBytes);
        return frames;
    }
    // The resampler holds back what does not fit, and gives it at the next call.
    const size_t room = static_cast<size_t>(mostFramesOut) + extraFramesOut;
    resampled.resize(room * toChannels);
    size_t used = 0, madeInAll = 0;
    while (used < static_cast<size_t>(frames) && madeInAll < static_cast<size_t>(mostFramesOut)) {
        size_t taken = 0, made = 0;
        const soxr_error_t error =
            soxrLibrary().process(resampler, source + used * toChannels, frames - used, &taken,
                                  resampled.data(), room - madeInAll, &made);
        if (error) {
            eDebug("resampling failed: %s", error);
            return frames;
        }
        const char *bytes = reinterpret_cast<const char *>(resampled.data());
        out.insert(out.end(), bytes, bytes + made * frameBytes);
        used += taken;
        madeInAll += made;
        if (!taken && !made)
            break;
    }
    // Input the resampler took nothing of is handed over again; none at all would stall the
    // caller, so the call counts as having taken it.
    return used ? static_cast<long>(used) : frames;
}

} // namespace audio
