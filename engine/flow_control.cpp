// The regulator between network, decoder and audio output. It runs after every delivery of
// network data and after every write to the output, and makes at most one decode call per run.
#include <edebug.h>
#include <gettext.h>

#include "quenlo_dialog.h"
#include "stream_decoder.h"

void StreamDecoder::checkFlow(int flags)
{
    int inSize = input.size();
    int outSize = output.size();
    // Buffering that overflows the mark in one go must still start the device (below).
    bool wasBuffering = false;

    if (!outSize) {
        if (state == Finished) {
            endOfPlayback();
            return;
        }
        if (state != Buffering) {
            state = Buffering;
            if (audioOutput)
                audioOutput->stop();
            showBuffering();
        }
    }

    if (outSize > highWaterMark) {
        // Finished is final: what is left plays out, nothing changes the state any more.
        if (state != Throttled && state != Finished) {
            if (connection)
                connection->disableRead();
            wasBuffering = state == Buffering;
            state = Throttled;
        }
    }

    if (outSize < highWaterMark) {
        int produced = 0;
        if (audioDecoder->minimumInput() <= inSize) {
            SigC::Signal1<void, unsigned int> newStreamId;
            newStreamId.connect(SigC::slot(*this, &StreamDecoder::newAudioStreamIdFound));
            produced = audioDecoder->decode(flags, decodeLimit, &newStreamId);
            if (produced > 0) {
                compressedDecoded += inSize - input.size();
                pcmDecoded += produced;
            }
            if (produced < 0) {
                state = Finished;
                eDebug("Stream ended");
                // Nothing more can be decoded: reading on would only fill the input.
                if (connection)
                    connection->disableRead();
                if (audioDecoder->unsupportedStream)
                    showUnsupported();
                else
                    playOut();
            }
        }
        if (state != Finished && outSize + produced < highWaterMark) {
            if (state == Throttled)
                state = Playing;
            if (connection)
                connection->enableRead();
        }
    }

    if ((state == Buffering || wasBuffering) && outSize > minBufferBytes) {
        showPlaying();
        if (state == Buffering)
            state = Playing;
        if (audioOutput)
            audioOutput->start();
        else
            dialog->setStatus(_("Error /dev/sound/dsp not found..."));
    }
}

// The run's last PCM plays out, however little it is; the first empty output then ends it.
void StreamDecoder::playOut()
{
    if (!audioOutput)
        return;
    // Sound that waited for the minimum buffer is heard now.
    if (output.size() && !audioOutput->isStarted())
        showPlaying();
    audioOutput->start();
}

// A stream of no format decoded here: nothing of it reaches the output.
void StreamDecoder::showUnsupported()
{
    // The type as the server sent it, made safe for the status line.
    eString type;
    for (unsigned i = 0; i < streamType.size() && i < maxShownTypeLength; ++i) {
        const unsigned char c = streamType[i];
        type += c < 0x20 || c == 0x7F ? '?' : (char)c;
    }
    if (type.empty())
        type = _("none given");
    eString text;
    text.sprintf(_("Unsupported stream format: %s"), type.c_str());
    eDebug("%s", text.c_str());
    dialog->setStatus(text);
    playedOut = true; // the run ends here, without "Stream ended."
}

void StreamDecoder::endOfPlayback()
{
    if (audioOutput)
        audioOutput->stop();
    if (playedOut)
        return;
    playedOut = true;
    eDebug("ok, everything played..");
    dialog->setStatus(_("Stream ended."));
    showingPlaying = false;
}

// The status line says "Buffering..." only where the listener hears nothing: before the first
// sound, and once the output has played out what it held. While the device still plays, a
// turn of the regulator into buffering is only logged.
void StreamDecoder::showBuffering()
{
    // Before the first sound the output holds nothing.
    int held = audioOutput ? audioOutput->delayMs() : 0;
    if (awaitingStream) {
        // The status line keeps "Reconnecting..."; the log tells when the sound stops.
        eDebug("buffering; the output plays %d ms more while the stream is away", held);
        if (held > 0)
            audioOutput->watchDrain();
        return;
    }
    if (held > 0) {
        eDebug("buffering; the output still plays %d ms", held);
        audioOutput->watchDrain();
        return;
    }
    eDebug("buffering");
    dialog->setStatus(_("Buffering..."));
    showingPlaying = false;
}

void StreamDecoder::showPlaying()
{
    if (showingPlaying) {
        eDebug("playing");
        return;
    }
    dialog->setStatus(_("Playing..."));
    showingPlaying = !!audioOutput;
}

void StreamDecoder::outputDrained()
{
    if (awaitingStream) {
        eDebug("the output has run dry while the stream is away");
        return;
    }
    if (state == Buffering && showingPlaying) {
        eDebug("the output has run dry");
        dialog->setStatus(_("Buffering..."));
        showingPlaying = false;
    }
}

void StreamDecoder::decodeMoreHTTP()
{
    checkFlow(0);
    adjustReceiveBatch();
}

void StreamDecoder::adjustReceiveBatch()
{
    const long pcmPerSecond =
        long(audioDecoder->format.sampleRate) * audioDecoder->format.frameBytes();
    if (!connection || !audioOutput || pcmPerSecond <= 0 || pcmDecoded <= 0)
        return;
    const long aheadMs = audioOutput->delayMs() + output.size() * 1000L / pcmPerSecond;
    int wanted = receiveBatch;
    if (aheadMs >= batchCushionMs) {
        const long long streamPerSecond = pcmPerSecond * compressedDecoded / pcmDecoded;
        wanted = (int)(streamPerSecond * batchStreamMs / 1000);
        if (wanted > largestReceiveBatch)
            wanted = largestReceiveBatch;
    } else if (aheadMs < batchCushionMs / 2) {
        wanted = 0;
    }
    // The stream's rate wavers: a batch is changed only when it is off by a quarter or more.
    const int change = wanted > receiveBatch ? wanted - receiveBatch : receiveBatch - wanted;
    if (change > 0 && (!wanted || !receiveBatch || change * 4 >= receiveBatch)) {
        eDebug("%d ms ahead of the listener: reading %d bytes at a time", (int)aheadMs, wanted);
        receiveBatch = wanted;
        connection->setReceiveBatch(wanted);
    }
}

void StreamDecoder::outputReady(int)
{
    // The format of the PCM at the front of output: an earlier stream's until it has gone.
    const AudioFormat &format = previousPcmBytes > 0 ? previousFormat : audioDecoder->format;
    // A decoder new to a reconnected stream knows no format yet: what is set up stays.
    const bool formatKnown = format.sampleRate > 0;
    if (dspFormat.setupPending || (formatKnown && (dspFormat.sampleRate != format.sampleRate ||
                                                   dspFormat.channels != format.channels))) {
        dspFormat = format;
        audioOutput->configure(dspFormat);
    }
    int wanted = writeSize;
    if (previousPcmBytes > 0 && previousPcmBytes < wanted)
        wanted = previousPcmBytes;
    int length = output.peek(writeBuffer, wanted);
    int taken = audioOutput->write(writeBuffer, length);
    if (taken > 0) {
        output.skip(taken);
        previousPcmBytes = previousPcmBytes > taken ? previousPcmBytes - taken : 0;
    }
    checkFlow(0);
}

// The output may have stopped itself (the sound server ended): the run goes on without it,
// and the status line says why.
void StreamDecoder::outputLost(const char *reason)
{
    eDebug("output failed! (%s)", reason);
    eString text;
    text.sprintf("%s: %s", _("Audio output failed"), reason);
    dialog->setStatus(text);
    showingPlaying = false;
}

void StreamDecoder::dspSync()
{
    eDebug("dspSync");
    if (audioOutput && !audioOutput->reset())
        eDebug("output reset failed (%s)", audioOutput->error().c_str());
}
