// The PulseAudio backend (PipeWire answers it too). libpulse's threaded loop runs the
// connection; the hand-over to the main loop is the host's LoopWakeup: the library's thread
// pokes it when the stream wants data or the server is lost, and the main loop runs everything
// else. Nothing waits in a loop of its own.
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

#include "backend.h"
#include "eaudiooutput.h"
#include "edebug.h"
#include "emainloop.h"
#include "loop_wakeup.h"

namespace audio
{

namespace
{
const char *const applicationName = "Quenlora";
// How long the server may take to answer (the connection, a sink query, a new stream) before
// the output counts as not there, or as lost.
constexpr pa_usec_t answerTimeoutUs = 3 * PA_USEC_PER_SEC;
// The stream's target latency: a few hundred milliseconds.
constexpr pa_usec_t targetLatencyUs = 500 * PA_USEC_PER_MSEC;
// The server asks for more once this much has played: half the target, so that the main loop
// is woken a few times a second and never runs late.
constexpr pa_usec_t requestUs = targetLatencyUs / 2;
// Playback starts (and restarts after running dry) once this much is written.
constexpr pa_usec_t startLatencyUs = 20 * PA_USEC_PER_MSEC;

// Holds the threaded loop's lock for a scope.
class Locked
{
public:
    explicit Locked(pa_threaded_mainloop *loop) : loop(loop) { pa_threaded_mainloop_lock(loop); }
    ~Locked() { pa_threaded_mainloop_unlock(loop); }

private:
    pa_threaded_mainloop *loop;
};

bool isFinal(pa_context_state_t state)
{
    return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}

class PulseOutput : public eAudioOutput
{
public:
    explicit PulseOutput(std::string sink) : sink(std::move(sink))
    {
        // The server asks for sound in batches of its own, and its buffer is the server's.
        setPaced(false);
    }

    ~PulseOutput() override
    {
        if (loop) {
            {
                Locked locked(loop);
                dropStream();
                if (context) {
                    pa_context_disconnect(context);
                    pa_context_unref(context);
                }
            }
            pa_threaded_mainloop_stop(loop);
            pa_threaded_mainloop_free(loop);
        }
        wake.reset();
    }

private:
    bool openDevice() override
    {
        wake = std::make_unique<LoopWakeup>([this] { woken(); });
        std::string error;
        if (!wake->open(error)) {
            setError("PulseAudio: " + error);
            return false;
        }

        loop = pa_threaded_mainloop_new();
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), applicationName);
        pa_context_set_state_callback(context, &PulseOutput::contextChanged, this);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            pa_threaded_mainloop_start(loop) < 0) {
            setError(eString("PulseAudio: ") + pa_strerror(pa_context_errno(context)));
            return false;
        }
        Locked locked(loop);
        if (!waitForContext())
            return false;
        return sink.empty() || sinkExists();
    }

    // Under the lock: waits until done() holds; false when the server has not brought that
    // about in time (a server that hangs must not hang the radio).
    bool waitFor(const std::function<bool()> &done)
    {
        pa_mainloop_api *api = pa_threaded_mainloop_get_api(loop);
        timeval deadline{};
        pa_gettimeofday(&deadline);
        pa_timeval_add(&deadline, answerTimeoutUs);
        bool timedOut = false;
        struct Timeout {
            pa_threaded_mainloop *loop;
            bool *flag;
        } timeout{loop, &timedOut};
        pa_time_event *timer = api->time_new(
            api, &deadline,
            [](pa_mainloop_api *, pa_time_event *, const timeval *, void *data) {
                auto *t = static_cast<Timeout *>(data);
                *t->flag = true;
                pa_threaded_mainloop_signal(t->loop, 0);
            },
            &timeout);
        while (!done() && !timedOut)
            pa_threaded_mainloop_wait(loop);
        api->time_free(timer);
        return !timedOut || done();
    }

    // Under the lock: until the server has answered, refused, or the time is up.
    bool waitForContext()
    {
        pa_context_state_t state = PA_CONTEXT_UNCONNECTED;
        const bool answered = waitFor([&] {
            state = pa_context_get_state(context);
            return state == PA_CONTEXT_READY || isFinal(state);
        });
        if (state == PA_CONTEXT_READY)
            return true;
        setError(!answered ? eString("PulseAudio: the server does not answer")
                           : eString("PulseAudio: ") + pa_strerror(pa_context_errno(context)));
        return false;
    }

    // Under the lock.
    bool sinkExists()
    {
        struct Query {
            pa_threaded_mainloop *loop;
            int found = -1; // -1 not yet, 0 no, 1 yes
        } query{loop};
        pa_operation *operation = pa_context_get_sink_info_by_name(
            context, sink.c_str(),
            [](pa_context *, const pa_sink_info *info, int eol, void *data) {
                auto *q = static_cast<Query *>(data);
                if (info)
                    q->found = 1;
                else if (eol && q->found < 0)
                    q->found = 0;
                pa_threaded_mainloop_signal(q->loop, 0);
            },
            &query);
        const bool answered = waitFor([&] {
            return !operation || query.found >= 0 ||
                   pa_operation_get_state(operation) != PA_OPERATION_RUNNING;
        });
        if (operation) {
            pa_operation_cancel(operation); // no late answer writes to the query
            pa_operation_unref(operation);
        }
        if (query.found == 1)
            return true;
        setError(answered ? eString("PulseAudio has no sink named '") + sink + "'"
                          : eString("PulseAudio: the server does not answer"));
        return false;
    }

    void configureDevice(AudioFormat &format) override
    {
        Locked locked(loop);
        dropStream();
        pa_sample_spec sampleSpec{PA_SAMPLE_S16NE, static_cast<uint32_t>(format.sampleRate),
                                  static_cast<uint8_t>(format.channels)};
        if (!pa_sample_spec_valid(&sampleSpec)) {
            eDebug("PulseAudio cannot play %d Hz, %d channels", format.sampleRate, format.channels);
            loseLater("PulseAudio cannot play the stream's format");
            return;
        }
        pa_proplist *properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "music");
        stream = pa_stream_new_with_proplist(context, streamName().c_str(), &sampleSpec, nullptr,
                                             properties);
        pa_proplist_free(properties);
        if (!stream) {
            loseLater(eString("PulseAudio: ") + pa_strerror(pa_context_errno(context)));
            return;
        }
        pa_stream_set_state_callback(stream, &PulseOutput::streamChanged, this);
        pa_stream_set_write_callback(stream, &PulseOutput::wantsData, this);
        pa_buffer_attr buffer{};
        buffer.maxlength = static_cast<uint32_t>(-1);
        buffer.tlength = static_cast<uint32_t>(pa_usec_to_bytes(targetLatencyUs, &sampleSpec));
        buffer.prebuf = static_cast<uint32_t>(pa_usec_to_bytes(startLatencyUs, &sampleSpec));
        buffer.minreq = static_cast<uint32_t>(pa_usec_to_bytes(requestUs, &sampleSpec));
        buffer.fragsize = static_cast<uint32_t>(-1);
        pa_cvolume volume;
        pa_cvolume_set(&volume, sampleSpec.channels, pa_sw_volume_from_linear(gain));
        // No timing updates: the delay is estimated from what was written (this base's), which
        // spares the connection a request ten times a second.
        const auto flags = PA_STREAM_ADJUST_LATENCY;
        if (pa_stream_connect_playback(stream, sink.empty() ? nullptr : sink.c_str(), &buffer,
                                       flags, &volume, nullptr) < 0) {
            loseLater(eString("PulseAudio: ") + pa_strerror(pa_context_errno(context)));
            return;
        }
        pa_stream_state_t state = PA_STREAM_CREATING;
        if (!waitFor([&] { return (state = pa_stream_get_state(stream)) != PA_STREAM_CREATING; })) {
            loseLater("PulseAudio: the server does not answer");
            return;
        }
        if (state != PA_STREAM_READY) {
            loseLater(eString("PulseAudio refused the stream: ") +
                      pa_strerror(pa_context_errno(context)));
            return;
        }
        eDebug("PulseAudio stream '%s' set up for %d Hz, %d channels on %s", streamName().c_str(),
               format.sampleRate, format.channels, pa_stream_get_device_name(stream));
    }

    void watchDevice(bool on) override
    {
        if (on)
            poke();
    }

    int writeDevice(const void *pcm, int bytes) override
    {
        Locked locked(loop);
        if (!stream || pa_stream_get_state(stream) != PA_STREAM_READY)
            return lossPending ? -1 : 0;
        const size_t room = pa_stream_writable_size(stream);
        const size_t frame = pa_frame_size(pa_stream_get_sample_spec(stream));
        size_t take = std::min(room, static_cast<size_t>(bytes));
        take -= take % frame;
        if (!take)
            return 0;
        if (pa_stream_write(stream, pcm, take, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            setError(eString("PulseAudio write: ") + pa_strerror(pa_context_errno(context)));
            return -1;
        }
        return static_cast<int>(take);
    }

    bool resetDevice() override
    {
        Locked locked(loop);
        if (stream && pa_stream_get_state(stream) == PA_STREAM_READY)
            if (pa_operation *flush = pa_stream_flush(stream, nullptr, nullptr))
                pa_operation_unref(flush);
        return true;
    }

    void titleDevice(const char *newTitle) override
    {
        title = newTitle;
        Locked locked(loop);
        if (stream && pa_stream_get_state(stream) == PA_STREAM_READY)
            if (pa_operation *rename =
                    pa_stream_set_name(stream, streamName().c_str(), nullptr, nullptr))
                pa_operation_unref(rename);
    }

    bool applyVolume(double newGain) override
    {
        gain = newGain;
        Locked locked(loop);
        if (stream && pa_stream_get_state(stream) == PA_STREAM_READY) {
            pa_cvolume volume;
            pa_cvolume_set(&volume, pa_stream_get_sample_spec(stream)->channels,
                           pa_sw_volume_from_linear(gain));
            if (pa_operation *set = pa_context_set_sink_input_volume(
                    context, pa_stream_get_index(stream), &volume, nullptr, nullptr))
                pa_operation_unref(set);
        }
        return true;
    }

    std::string streamName() const { return title.empty() ? applicationName : title; }

    // Under the lock.
    void dropStream()
    {
        if (!stream)
            return;
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }

    // Under the lock, possibly on the library's thread: the main loop reports it.
    void loseLater(const eString &reason)
    {
        if (!lossPending)
            lossReason = reason;
        lossPending = true;
        poke();
    }

    void poke() { wake->poke(); }

    // On the main loop.
    void woken()
    {
        bool lost, room;
        eString reason;
        {
            Locked locked(loop);
            lost = lossPending;
            reason = lossReason;
            room = !stream || (pa_stream_get_state(stream) == PA_STREAM_READY &&
                               pa_stream_writable_size(stream) > 0);
        }
        if (lost) {
            lose(reason);
            return;
        }
        if (!isStarted() || !room)
            return; // the stream's write callback wakes us when it wants more
        deviceReady();
        Locked locked(loop);
        // Level-triggered, like a descriptor: while there is room, ready comes again.
        if (isStarted() && stream && pa_stream_get_state(stream) == PA_STREAM_READY &&
            pa_stream_writable_size(stream) > 0)
            poke();
    }

    // The library's thread, under the lock.
    static void contextChanged(pa_context *context, void *data)
    {
        auto *self = static_cast<PulseOutput *>(data);
        const pa_context_state_t state = pa_context_get_state(context);
        if (isFinal(state) && self->stream)
            self->loseLater(eString("the PulseAudio server went away: ") +
                            pa_strerror(pa_context_errno(context)));
        pa_threaded_mainloop_signal(self->loop, 0);
    }
    static void streamChanged(pa_stream *stream, void *data)
    {
        auto *self = static_cast<PulseOutput *>(data);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            self->loseLater(eString("the PulseAudio stream ended: ") +
                            pa_strerror(pa_context_errno(self->context)));
        pa_threaded_mainloop_signal(self->loop, 0);
    }
    static void wantsData(pa_stream *, size_t, void *data)
    {
        static_cast<PulseOutput *>(data)->poke();
    }

    std::string sink;
    std::string title;
    double gain = 1.0;
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    pa_stream *stream = nullptr;
    std::unique_ptr<LoopWakeup> wake;
    // Set on either thread under the lock; reported on the main loop.
    bool lossPending = false;
    eString lossReason;
};

bool answers(const std::string &)
{
    PulseOutput probe("");
    return probe.open();
}

eAudioOutput *make(const std::string &sink)
{
    return new PulseOutput(sink);
}

const Backend backend{"pulse", answers, make};
} // namespace

} // namespace audio

extern "C" __attribute__((visibility("default"))) const audio::Backend *quenlora_audio_backend()
{
    return &audio::backend;
}
