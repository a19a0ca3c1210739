// The regulator between network, decoder and audio output. It runs after every delivery of
// network data and after every write to the output, and makes at most one decode call per run.
#include <edebug.h>
#include <gettext.h>

#include "playback_display.h"
#include "stream_decoder.h"

void StreamDecoder::checkFlow(int flags)
{
    int inSize = input.size();
    int outSize = output.size();
    // Buffering that overflows the mark in one go must still start the device (below).
    bool wasBuffering = false;

    if (!outSize) {
        // The end plays once the decoder has made all it can: a call that stopped at the PCM
        // one call may make has its next one due.
        if (state == Finished && !decodeTimer->isActive()) {
            endOfPlayback();
            return;
        }
        if (state != Buffering && state != Finished) {
            state = Buffering;
            if (audioOutput)
                audioOutput->stop();
            showBuffering();
        }
    }

    if (outSize > highWaterMark) {
        // Finished is final: what is left plays out, nothing changes the state any more.
        if (state != Throttled && state != Finished) {
            source->setReading(false);
            wasBuffering = state == Buffering;
            state = Throttled;
        }
    }

    // Every segment of the table in use: the next call's PCM may be of a format of its own,
    // so decoding waits until the device has played the front one.
    const bool segmentsFull = segments.full();
    if (outSize < highWaterMark) {
        int produced = 0;
        if (!segmentsFull && audioDecoder->minimumInput() <= inSize) {
            produced = audioDecoder->decode(flags, decodeLimit);
            if (produced > 0) {
                compressedDecoded += inSize - input.size();
                pcmDecoded += produced;
                segments.added(produced, audioDecoder->format);
            }
            if (produced < 0) {
                state = Finished;
                eDebug("Stream ended");
                // Nothing more can be decoded: reading on would only fill the input.
                source->finish();
                if (!pcmDecoded)
                    showNoSound();
                else
                    playOut();
            }
        }
        const bool roomForSound = outSize + produced < highWaterMark;
        if (state != Finished && roomForSound) {
            if (state == Throttled)
                state = Playing;
            source->setReading(input.size() < inputHighWater);
        }
        // Sound the decoder holds back, or input it has not taken, is decoded in the next
        // turn of the loop.
        if (produced > 0 && roomForSound && audioDecoder->minimumInput() <= input.size())
            decodeTimer->start(0, true);
    }

    if ((state == Buffering || wasBuffering) && (outSize > minBufferBytes || segmentsFull)) {
        showPlaying();
        if (state == Buffering)
            state = Playing;
        if (audioOutput)
            audioOutput->start();
        else
            showNoOutput();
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

// A stream that ended, or that the decoder gave up on, before any sound: why.
void StreamDecoder::showNoSound()
{
    if (audioDecoder->unsupportedStream) {
        showUnsupported();
        return;
    }
    eString text;
    if (audioDecoder->refusedRate) {
        eString rate;
        rate.sprintf(_("%ld Hz"), audioDecoder->refusedRate);
        text.sprintf(_("Unsupported stream format: %s"), rate.c_str());
    } else if (audioDecoder->refusedChannels) {
        eString channels;
        channels.sprintf(_("%d channels"), audioDecoder->refusedChannels);
        text.sprintf(_("Unsupported stream format: %s"), channels.c_str());
    } else {
        text = _("No audio found in the stream.");
    }
    eDebug("%s", text.c_str());
    dialog->setStatus(text);
    showingPlaying = false;
    playedOut = true; // the run ends here, without "Stream ended."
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
    if (!pcmDecoded) {
        showNoSound();
        return;
    }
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
    if (awaitingFormatDrain) {
        audioOutput->start(); // its next event sets the device up for the new format
        return;
    }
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

void StreamDecoder::decodeMore()
{
    checkFlow(0);
    adjustReceiveBatch();
}

void StreamDecoder::adjustReceiveBatch()
{
    const long pcmPerSecond =
        long(audioDecoder->format.sampleRate) * audioDecoder->format.frameBytes();
    if (!audioOutput || pcmPerSecond <= 0 || pcmDecoded <= 0)
        return;
    const long long aheadMs = audioOutput->delayMs() + output.size() * 1000LL / pcmPerSecond;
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
        source->setReceiveBatch(wanted);
    }
}

void StreamDecoder::outputReady(int)
{
    // The format of the PCM at the front of output (before any PCM: the decoder's).
    const AudioFormat &format = segments.front() ? *segments.front() : audioDecoder->format;
    // A device that answers another format than the one asked for is not asked again at
    // every write: only a new format of the stream sets it up again, once the device has
    // played out the last track's end in the old one.
    if (dspRequested.setupPending || dspRequested.sampleRate != format.sampleRate ||
        dspRequested.channels != format.channels) {
        if (!dspRequested.setupPending && audioOutput->delayMs() > 0) {
            audioOutput->stop(); // no events while it plays out: drained starts it again
            if (!awaitingFormatDrain) {
                awaitingFormatDrain = true;
                eDebug("a new format: the device plays out %d ms first", audioOutput->delayMs());
                audioOutput->watchDrain();
            }
            return;
        }
        awaitingFormatDrain = false;
        dspRequested = format;
        dspFormat = format;
        audioOutput->configure(dspFormat);
    }
    int wanted = writeSize;
    const int frontLimit = segments.frontLimit();
    if (frontLimit >= 0 && frontLimit < wanted)
        wanted = frontLimit;
    if (frontLimit >= 0 && wanted < format.frameBytes()) {
        // Part of a frame before the next format (a device took part of one): no device takes
        // it alone, and waiting for it would never end.
        output.skip(wanted);
        segments.taken(wanted);
        wanted = 0;
    }
    int length = output.peek(writeBuffer, wanted);
    int taken = audioOutput->write(writeBuffer, length);
    if (taken > 0) {
        output.skip(taken);
        segments.taken(taken);
    }
    checkFlow(0);
    // A batch sized for a louder passage may take many seconds to fill in a quiet one, and
    // no delivery comes meanwhile to lower it: the sound running low does.
    if (receiveBatch > 0)
        adjustReceiveBatch();
}

// The output could not be opened: the box's words for its own device, the output's own
// reason for any other.
void StreamDecoder::showNoOutput()
{
    if (outputFailure.empty()) {
        dialog->setStatus(_("Error /dev/sound/dsp not found..."));
        return;
    }
    eString text;
    text.sprintf("%s: %s", _("Audio output failed"), outputFailure.c_str());
    dialog->setStatus(text);
}

// The output has stopped itself for good (the sound server ended): the run ends, from the
// main loop rather than inside the output's own signal.
void StreamDecoder::outputLost(const char *reason)
{
    eDebug("output failed! (%s)", reason);
    outputLossText.sprintf("%s: %s", _("Audio output failed"), reason);
    showingPlaying = false;
    outputLossTimer->start(0, true);
}

// Nothing more can be heard: the stream is let go at once, so that no data waits unread and
// its server counts no listener, and no reconnection follows.
void StreamDecoder::endForLostOutput()
{
    state = Finished;
    decodeTimer->stop();
    source->stop();
    input.clear();
    eDebug("the run ends: its audio output is lost");
    dialog->playbackEnded(outputLossText);
}

void StreamDecoder::dspSync()
{
    eDebug("dspSync");
    if (audioOutput && !audioOutput->reset())
        eDebug("output reset failed (%s)", audioOutput->error().c_str());
}
