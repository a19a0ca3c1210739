// The player's side of a reconnection: while the source asks for the stream again, what is
// buffered plays on and the status line says so; a stream that comes back gets a decoder of
// its own.
#include <edebug.h>
#include <gettext.h>

#include "playback_display.h"
#include "stream_decoder.h"

// The sound still ahead of the listener: what the output holds and the PCM waiting for it.
int StreamDecoder::bufferedMs()
{
    const long pcmPerSecond = long(dspFormat.sampleRate) * dspFormat.frameBytes();
    int held = audioOutput ? audioOutput->delayMs() : 0;
    if (pcmPerSecond > 0)
        held += (int)(output.size() * 1000LL / pcmPerSecond);
    return held;
}

int StreamDecoder::soundSinceStreamBeganMs()
{
    const long pcmPerSecond =
        long(audioDecoder->format.sampleRate) * audioDecoder->format.frameBytes();
    if (pcmPerSecond <= 0)
        return 0;
    return (int)((pcmDecoded - pcmAtStreamStart) * 1000 / pcmPerSecond);
}

int StreamDecoder::soundAheadMs()
{
    return bufferedMs();
}

void StreamDecoder::streamDropped(const eString &reason, bool first)
{
    if (first) {
        awaitingStream = true;
        eDebug("the stream dropped (%s) with %d ms of sound buffered", reason.c_str(),
               bufferedMs());
        dialog->setStatus(_("Reconnecting..."));
    } else {
        eDebug("reconnection failed: %s", reason.c_str());
        eString text;
        text.sprintf("%s (%s)", _("Reconnecting..."), reason.c_str());
        dialog->setStatus(text);
    }
    showingPlaying = false;
}

// A later connection's stream. It starts from a decoder of its own, so that no frame is made
// of the old stream's end and the new one's start; the output keeps what it holds.
void StreamDecoder::newStreamBegins(const StreamHead &head)
{
    eDebug("%d ms of sound still buffered", bufferedMs());
    awaitingStream = false;
    input.clear();
    useDecoder(eAudioDecoder::create(head.contentType.empty() ? 0 : head.contentType.c_str(), input,
                                     output));
    receiveBatch = 0;
    if (state == Throttled || state == Playing)
        showPlaying();
    else
        dialog->setStatus(_("Buffering..."));
    // The now-playing lines follow the new connection: its name and genre, and the title
    // its metadata will bring.
    streamTitle = "";
    streamUrl = "";
}
