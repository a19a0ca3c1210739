// The box's OSS device file: a non-blocking descriptor, written when poll says it has room.
// On a box, and under the aoss and padsp wrappers, which intercept open, ioctl, poll and
// write on its path, this is the whole sound system.
#include "oss_output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/soundcard.h>
#include <unistd.h>

#include "box_path_setup.h"
#include "boxpath.h"
#include "edebug.h"

namespace audio
{

namespace
{
int ossCodeOf(int32_t sampleFormat)
{
    return sampleFormat == AudioFormat::SampleS16 ? AFMT_S16_NE : 0;
}

int32_t sampleFormatOf(int ossCode)
{
    return ossCode == AFMT_S16_NE ? AudioFormat::SampleS16 : AudioFormat::SampleUnknown;
}

eString systemError()
{
    return eString(strerror(errno));
}

// The stream's PCM converted in one write at most, so that what waits for the device stays
// small.
constexpr int convertedPerWrite = 16384;
} // namespace

OssOutput::~OssOutput()
{
    notifier.reset();
    if (fd >= 0)
        ::close(fd);
}

bool OssOutput::openDevice()
{
    const eString path = boxPath(boxpaths::audioDevice);
    delayUntold = false;
    fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (lastResortReason.empty())
            setError(systemError());
        else
            setError(lastResortReason + " (" + path + ": " + systemError() + ")");
        return false;
    }
    notifier = std::make_unique<eSocketNotifier>(eApp, fd, eSocketNotifier::Write, false);
    notifier->activated.connect(sigc::mem_fun(*this, &OssOutput::writable));
    return true;
}

// A device may answer another rate or channel count than the stream's (many cards play 48 kHz
// only): the PCM is converted to what it answered, and the caller keeps writing the stream's.
void OssOutput::configureDevice(AudioFormat &format)
{
    deviceFormat = format;
    int ossFormat = ossCodeOf(format.sampleFormat);
    if (ioctl(fd, SNDCTL_DSP_SPEED, &deviceFormat.sampleRate) < 0)
        eDebug("SNDCTL_DSP_SPEED failed (%m)");
    if (ioctl(fd, SNDCTL_DSP_CHANNELS, &deviceFormat.channels) < 0)
        eDebug("SNDCTL_DSP_CHANNELS failed (%m)");
    if (ioctl(fd, SNDCTL_DSP_SETFMT, &ossFormat) < 0)
        eDebug("SNDCTL_DSP_SETFMT failed (%m)");
    else
        format.sampleFormat = deviceFormat.sampleFormat = sampleFormatOf(ossFormat);

    converter.reset();
    pending.clear();
    const bool answeredOther =
        deviceFormat.sampleRate != format.sampleRate || deviceFormat.channels != format.channels;
    if (!answeredOther)
        return;
    if (deviceFormat.sampleRate <= 0 || deviceFormat.channels <= 0 ||
        format.sampleFormat != AudioFormat::SampleS16) {
        eDebug("the device answered %d Hz, %d channel(s): played as it is", deviceFormat.sampleRate,
               deviceFormat.channels);
        deviceFormat = format;
        return;
    }
    eDebug("the device plays %d Hz, %d channel(s): the stream's %d Hz, %d channel(s) are "
           "converted",
           deviceFormat.sampleRate, deviceFormat.channels, format.sampleRate, format.channels);
    converter = std::make_unique<PcmConverter>(format.sampleRate, format.channels,
                                               deviceFormat.sampleRate, deviceFormat.channels);
    if (!converter->ok()) {
        converter.reset();
        format = deviceFormat; // the caller sees what the device plays
    }
}

void OssOutput::watchDevice(bool on)
{
    if (on)
        notifier->start();
    else
        notifier->stop();
}

void OssOutput::writable(int events)
{
    if (events & (POLLERR | POLLNVAL)) {
        lose("the audio device reports an error");
        return;
    }
    deviceReady();
}

// Bytes the device took (0: it takes none now), or -1 on an error.
int OssOutput::writeSome(const void *data, size_t bytes)
{
    for (;;) {
        const ssize_t done = ::write(fd, data, bytes);
        if (done >= 0)
            return static_cast<int>(done);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        setError(systemError());
        return -1;
    }
}

// What the device has not taken of the converted PCM: the bytes left, or -1 on an error.
int OssOutput::writePending()
{
    while (!pending.empty()) {
        const int done = writeSome(pending.data(), pending.size());
        if (done < 0)
            return -1;
        if (done == 0)
            break;
        pending.erase(pending.begin(), pending.begin() + done);
    }
    return static_cast<int>(pending.size());
}

int OssOutput::writeDevice(const void *pcm, int bytes)
{
    if (converter) {
        // The stream's whole frames are taken once the device has had all of the last ones.
        const int left = writePending();
        if (left != 0)
            return left < 0 ? -1 : 0;
        const AudioFormat &stream = configured();
        const int frameBytes = stream.channels * static_cast<int>(sizeof(int16_t));
        const long frames = std::min(bytes, convertedPerWrite) / frameBytes;
        if (frames <= 0)
            return 0;
        const long taken = converter->convert(static_cast<const int16_t *>(pcm), frames, pending);
        if (writePending() < 0)
            return -1;
        return static_cast<int>(taken * frameBytes);
    }
    return writeSome(pcm, static_cast<size_t>(bytes));
}

int OssOutput::deviceDelayMs()
{
    // A sound card (and the wrappers that stand in for one) tells what it still holds. What
    // else takes the PCM (a pipe to a player, a file) cannot: there the estimate holds.
    int bytes = 0;
    if (delayUntold)
        return 0;
    if (ioctl(fd, SNDCTL_DSP_GETODELAY, &bytes) < 0) {
        delayUntold = errno == ENOTTY || errno == EINVAL;
        return 0;
    }
    // The device counts in its own format; converted PCM it has not taken yet is ahead too.
    bytes += static_cast<int>(pending.size());
    const long perSecond = long(deviceFormat.sampleRate) * deviceFormat.frameBytes();
    return perSecond > 0 ? static_cast<int>(bytes * 1000LL / perSecond) : 0;
}

bool OssOutput::resetDevice()
{
    pending.clear();
    if (converter)
        converter->clear();
    if (ioctl(fd, SNDCTL_DSP_RESET) < 0) {
        eDebug("SNDCTL_DSP_RESET failed (%m)");
        setError(systemError());
        return false;
    }
    return true;
}

} // namespace audio
