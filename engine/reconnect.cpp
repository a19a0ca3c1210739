// Reconnection after a drop: while what is buffered plays on, the same address is asked for
// again, at once and then after growing waits, until a stream answers or the user stops.
#include <time.h>

#include <edebug.h>
#include <gettext.h>

#include "icy_stream.h"
#include "playback_display.h"
#include "stream_decoder.h"
#include "transfer_errors.h"

namespace
{
// The waits before each try after a drop, in seconds; the last one repeats.
const int reconnectWaits[] = {0, 1, 2, 4, 8, 16, 30};
const int reconnectWaitCount = sizeof reconnectWaits / sizeof reconnectWaits[0];

long long monotonicMs()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}
} // namespace

void StreamDecoder::reconnectOnDrop(const char *address)
{
    reconnectAddress = address;
    if (!reconnectTimer) {
        reconnectTimer = new eTimer(eApp);
        reconnectTimer->timeout.connect(SigC::slot(*this, &StreamDecoder::reconnect));
    }
}

// Once a stream has come, any end of a connection is a drop: the server's close (a live
// stream has no end), a time-out, a broken transfer, and a refusal of a later try. A decoder
// that has ended is not helped by another connection.
bool StreamDecoder::isDrop(int)
{
    return !reconnectAddress.empty() && streamReceived && state != Finished;
}

// The sound still ahead of the listener: what the output holds and the PCM waiting for it.
int StreamDecoder::bufferedMs()
{
    const long pcmPerSecond = long(dspFormat.sampleRate) * dspFormat.frameBytes();
    int held = audioOutput ? audioOutput->delayMs() : 0;
    if (pcmPerSecond > 0)
        held += (int)(output.size() * 1000L / pcmPerSecond);
    return held;
}

void StreamDecoder::dropped(int result)
{
    eString reason;
    if (!result && connection && connection->statusCode == 200)
        reason = _("the server ended the stream");
    else if (result < 0)
        reason = transferProblem(result); // "Reconnecting... (connection refused)"
    else
        reason = failureText(result);
    connection = 0; // it deletes itself, with the sink
    droppedBecause(reason);
}

void StreamDecoder::droppedBecause(const eString &reason)
{
    if (!awaitingStream) {
        droppedAtMs = monotonicMs();
        // A connection that played a while was a good one: its loss is tried again at once.
        const long pcmPerSecond =
            long(audioDecoder->format.sampleRate) * audioDecoder->format.frameBytes();
        if (pcmPerSecond > 0 &&
            (pcmDecoded - pcmAtStreamStart) * 1000 / pcmPerSecond >= steadyStreamMs)
            reconnectTries = 0;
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
    scheduleReconnect();
}

void StreamDecoder::scheduleReconnect()
{
    const int index = reconnectTries < reconnectWaitCount ? reconnectTries : reconnectWaitCount - 1;
    const int waitMs = reconnectWaits[index] * 1000;
    if (waitMs)
        eDebug("next try in %d s", reconnectWaits[index]);
    reconnectTimer->start(waitMs, true);
}

void StreamDecoder::reconnect()
{
    ++reconnectTries;
    eDebug("reconnecting to %s (try %d)", reconnectAddress.c_str(), reconnectTries);
    requestError = 0;
    connection = eHTTPConnection::doRequest(reconnectAddress.c_str(), eApp, &requestError);
    if (!connection) {
        dropped(requestError);
        return;
    }
    connection->transferDone.connect(SigC::slot(*this, &StreamDecoder::streamingDone));
    connection->createDataSink.connect(SigC::slot(*this, &StreamDecoder::createStreamSink));
    prepareRequest(connection);
    connection->start();
}

// A later connection's answer. A stream starts from a decoder of its own, so that no frame is
// made of the old stream's end and the new one's start; the output keeps what it holds.
void StreamDecoder::newStreamArrived(eHTTPConnection *connection)
{
    eDebug("reconnected in %lld ms (try %d), %d ms of sound still buffered",
           monotonicMs() - droppedAtMs, reconnectTries, bufferedMs());
    awaitingStream = false;
    input.clear();
    std::map<eString, eString>::iterator type = connection->responseHeaders.find("content-type");
    useDecoder(eAudioDecoder::create(
        type == connection->responseHeaders.end() ? 0 : type->second.c_str(), input, output));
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
