#include "stream_decoder.h"

#include <edebug.h>
#include <gettext.h>

#include "playback_display.h"

StreamDecoder::StreamDecoder(StreamSource *source, PlaybackDisplay *dialog, int minBufferBytes)
    : dialog(dialog), source(source), input(inputChunk), output(outputBlock), lock(100)
{
    state = Starting;
    // A source that fails at once reports it here (in words, through the window alone), before
    // the device is opened.
    source->start(this, input);
    prepare(minBufferBytes);
}

// The device, the decoder and the buffer bounds.
void StreamDecoder::prepare(int minBufferBytes)
{
    dspFormat.sampleRate = 0;
    dspFormat.channels = 0;
    dspFormat.sampleFormat = AudioFormat::SampleUnknown;
    dspFormat.setupPending = 1;
    dspRequested = dspFormat;
    showingPlaying = false;
    compressedDecoded = 0;
    pcmDecoded = 0;
    pcmAtStreamStart = 0;
    awaitingStream = false;
    receiveBatch = 0;
    playedOut = false;
    awaitingFormatDrain = false;
    segments.clear();
    decodeTimer = new eTimer(eApp);
    decodeTimer->timeout.connect(SigC::slot(*this, &StreamDecoder::decodeMore));
    outputLossTimer = new eTimer(eApp);
    outputLossTimer->timeout.connect(SigC::slot(*this, &StreamDecoder::endForLostOutput));
    writeBuffer = new char[writeSize];
    audioOutput = eAudioOutput::create();
    if (!audioOutput->open()) {
        eDebug("output failed! (%s)", audioOutput->error().c_str());
        if (!audioOutput->isBoxDevice())
            outputFailure = audioOutput->error();
        delete audioOutput;
        audioOutput = 0;
        state = NoDevice;
    } else {
        audioOutput->ready.connect(SigC::slot(*this, &StreamDecoder::outputReady));
        audioOutput->failed.connect(SigC::slot(*this, &StreamDecoder::outputLost));
        audioOutput->drained.connect(SigC::slot(*this, &StreamDecoder::outputDrained));
    }

    audioDecoder = 0;
    useDecoder(eAudioDecoder::create(0, input, output));

    highWaterMark = outputHighWater;
    // Playing starts only below the mark: a larger (hand-edited) setting would never play.
    if (minBufferBytes >= highWaterMark) {
        eDebug("minimum buffer %d is not below %d: using %d", minBufferBytes, highWaterMark,
               highWaterMark - 1);
        minBufferBytes = highWaterMark - 1;
    }
    this->minBufferBytes = minBufferBytes;
}

StreamDecoder::~StreamDecoder()
{
    delete decodeTimer;
    delete outputLossTimer;
    dspSync();
    if (audioOutput)
        delete audioOutput;
    delete[] writeBuffer;
    // The source goes before the decoder whose input it fills.
    delete source;
    if (audioDecoder)
        delete audioDecoder;
    eDebug("StreamDecoder::~StreamDecoder - start/end");
}

void StreamDecoder::sourceConnecting()
{
    statusText = _("Connecting...");
    dialog->setStatus(statusText);
}

void StreamDecoder::streamEnded()
{
    if (state == Finished)
        return; // the decoder had ended already: what it left plays out
    state = Finished;
    eDebug("streaming ended");
    playOut();
}

void StreamDecoder::streamFailed(const eString &reason)
{
    eLocker locker(lock, 100);
    statusText = reason;
    dialog->setError(statusText.c_str());
}

void StreamDecoder::streamBegins(const StreamHead &head, bool again)
{
    if (again)
        newStreamBegins(head);
    streamType = head.contentType;
    if (!again)
        audioDecoder->setContentType(streamType.empty() ? 0 : streamType.c_str());
    icyName = head.name;
    icyGenre = head.genre;
    if (audioOutput && !icyName.empty())
        audioOutput->setTitle(icyName.c_str());
    pcmAtStreamStart = pcmDecoded;
    eDebug("%s", _("playing..."));
    if (again)
        showNowPlaying();
}

void StreamDecoder::audioArrived()
{
    decodeMore();
}

// A decoder for the run's stream, whose own titles (Ogg comments) show as ICY titles do.
void StreamDecoder::useDecoder(eAudioDecoder *decoder)
{
    if (audioDecoder)
        delete audioDecoder;
    audioDecoder = decoder;
    audioDecoder->titleFound.connect(SigC::slot(*this, &StreamDecoder::titleFound));
}
