// The box's OSS device file: a non-blocking descriptor, written when poll says it has room.
// On a box, and under the aoss and padsp wrappers, which intercept open, ioctl, poll and
// write on its path, this is the whole sound system.
#include "oss_output.h"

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
        setError(systemError());
        return false;
    }
    notifier = std::make_unique<eSocketNotifier>(eApp, fd, eSocketNotifier::Write, false);
    notifier->activated.connect(sigc::mem_fun(*this, &OssOutput::writable));
    return true;
}

void OssOutput::configureDevice(AudioFormat &format)
{
    int ossFormat = ossCodeOf(format.sampleFormat);
    if (ioctl(fd, SNDCTL_DSP_SPEED, &format.sampleRate) < 0)
        eDebug("SNDCTL_DSP_SPEED failed (%m)");
    if (ioctl(fd, SNDCTL_DSP_CHANNELS, &format.channels) < 0)
        eDebug("SNDCTL_DSP_CHANNELS failed (%m)");
    if (ioctl(fd, SNDCTL_DSP_SETFMT, &ossFormat) < 0)
        eDebug("SNDCTL_DSP_SETFMT failed (%m)");
    else
        format.sampleFormat = sampleFormatOf(ossFormat);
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

int OssOutput::writeDevice(const void *pcm, int bytes)
{
    for (;;) {
        const ssize_t done = ::write(fd, pcm, bytes);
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
    const AudioFormat &format = configured();
    const long perSecond = long(format.sampleRate) * format.frameBytes();
    return perSecond > 0 ? static_cast<int>(bytes * 1000L / perSecond) : 0;
}

bool OssOutput::resetDevice()
{
    if (ioctl(fd, SNDCTL_DSP_RESET) < 0) {
        eDebug("SNDCTL_DSP_RESET failed (%m)");
        setError(systemError());
        return false;
    }
    return true;
}

} // namespace audio
