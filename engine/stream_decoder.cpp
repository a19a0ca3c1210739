#include "stream_decoder.h"

#include <edebug.h>
#include <gettext.h>

#include "icy_stream.h"
#include "playback_display.h"
#include "transfer_errors.h"

StreamDecoder::StreamDecoder(const char *url, PlaybackDisplay *dialog, int minBufferBytes)
    : dialog(dialog), input(inputChunk), output(outputBlock), lock(100)
{
    state = Starting;
    connection = 0;
    requestError = 0;
    decodeTimer = 0;
    refusalTimer = 0;
    outputLossTimer = 0;

    connection = eHTTPConnection::doRequest(url, eApp, &requestError);
    if (!connection) {
        streamingDone(requestError);
    } else {
        connection->transferDone.connect(SigC::slot(*this, &StreamDecoder::streamingDone));
        connection->createDataSink.connect(SigC::slot(*this, &StreamDecoder::createStreamSink));
        prepareRequest(connection);
        connection->start();
        statusText = _("Connecting...");
        dialog->setStatus(statusText);
    }
    prepare(minBufferBytes);
}

StreamDecoder::StreamDecoder(eHTTPConnection *answered, PlaybackDisplay *dialog, int minBufferBytes)
    : dialog(dialog), input(inputChunk), output(outputBlock), lock(100)
{
    state = Starting;
    requestError = 0;
    decodeTimer = 0;
    refusalTimer = 0;
    outputLossTimer = 0;
    connection = answered;
    connection->transferDone.connect(SigC::slot(*this, &StreamDecoder::streamingDone));
    statusText = _("Connecting...");
    dialog->setStatus(statusText);
    prepare(minBufferBytes);
}

void StreamDecoder::prepareRequest(eHTTPConnection *connection)
{
    connection->requestHeaders["User-Agent"] = "Quenlora-mp3/1.0.0";
    connection->requestHeaders["Icy-MetaData"] = "1";
}

eHTTPDataSource *StreamDecoder::streamSink()
{
    return createStreamSink(connection);
}

// The device, the decoder and the buffer bounds: the same whoever made the connection.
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
    receiveBatch = 0;
    playedOut = false;
    awaitingFormatDrain = false;
    segments.clear();
    streamReceived = false;
    awaitingStream = false;
    reconnectTries = 0;
    pcmAtStreamStart = 0;
    droppedAtMs = 0;
    reconnectTimer = 0;
    decodeTimer = new eTimer(eApp);
    decodeTimer->timeout.connect(SigC::slot(*this, &StreamDecoder::decodeMoreHTTP));
    refusalTimer = new eTimer(eApp);
    refusalTimer->timeout.connect(SigC::slot(*this, &StreamDecoder::endRefusal));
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
    if (reconnectTimer)
        delete reconnectTimer;
    delete decodeTimer;
    delete refusalTimer;
    delete outputLossTimer;
    dspSync();
    if (audioOutput)
        delete audioOutput;
    delete[] writeBuffer;
    if (connection)
        delete connection;
    if (audioDecoder)
        delete audioDecoder;
    eDebug("StreamDecoder::~StreamDecoder - start/end");
}

void StreamDecoder::streamingDone(int result)
{
    if (refusalTimer)
        refusalTimer->stop(); // a refusal whose body has ended is reported as any end is
    if (isDrop(result)) {
        dropped(result);
        return;
    }
    if (!result && connection && connection->statusCode == 200) {
        connection = 0;
        if (state == Finished)
            return; // the decoder had ended already: what it left plays out
        state = Finished;
        eDebug("streaming ended");
        playOut();
        return;
    }

    {
        eLocker locker(lock, 100);
        statusText = failureText(result);
        dialog->setError(statusText.c_str());
    }
    connection = 0;
}

// An answer of another status than 200: its body (an error page, or a server's endless
// filler) is not read as sound.
void StreamDecoder::refuseAnswer()
{
    refusalText = failureText(0);
    if (streamReceived)
        eDebug("reconnection answered %d (%s)", connection->statusCode,
               connection->reasonText.c_str());
    else
        eDebug("the stream was refused: %s", refusalText.c_str());
    refusalTimer->start(0, true);
}

void StreamDecoder::endRefusal()
{
    eHTTPConnection *refused = connection;
    if (!refused)
        return;
    connection = 0;
    delete refused;
    if (!reconnectAddress.empty() && streamReceived && state != Finished) {
        droppedBecause(refusalText);
        return;
    }
    eLocker locker(lock, 100);
    statusText = refusalText;
    dialog->setError(statusText.c_str());
}

// A transfer's end that is no stream, in words.
eString StreamDecoder::failureText(int result)
{
    eString text;
    if (!result && connection)
        text.sprintf("error: %d (%s)", connection->statusCode,
                     connection->reasonText.empty() ? _("refused by the server")
                                                    : connection->reasonText.c_str());
    else if (!result)
        text = "unknown";
    else if (result == eHTTPConnection::errorNotResolved)
        text = "Can't resolve hostname!";
    else if (result == eHTTPConnection::errorNoConnection)
        text = "Can't connect!";
    else
        text.sprintf(_("Stream failed: %s"), transferProblem(result));
    return text;
}

eHTTPDataSource *StreamDecoder::createStreamSink(eHTTPConnection *connection)
{
    if (connection->statusCode != 200) {
        refuseAnswer();
        return 0;
    }
    const bool again = streamReceived;
    if (again)
        newStreamArrived(connection);
    eDebug("creating the stream sink");
    std::map<eString, eString>::iterator type = connection->responseHeaders.find("content-type");
    streamType = type == connection->responseHeaders.end() ? eString() : type->second;
    if (!again)
        audioDecoder->setContentType(streamType.empty() ? 0 : streamType.c_str());
    scHTTPStream *sink = new scHTTPStream(connection, input);
    sink->dataArrived.connect(SigC::slot(*this, &StreamDecoder::decodeMoreHTTP));
    sink->metaDataArrived.connect(SigC::slot(*this, &StreamDecoder::metaDataUpdated));
    icyName = sink->icyName;
    icyGenre = sink->icyGenre;
    if (audioOutput && !icyName.empty())
        audioOutput->setTitle(icyName.c_str());
    if (connection->statusCode == 200) {
        streamReceived = true;
        pcmAtStreamStart = pcmDecoded;
    }
    eDebug("%s", _("playing..."));
    if (again)
        showNowPlaying();
    return sink;
}

// A decoder for the run's stream, whose own titles (Ogg comments) show as ICY titles do.
void StreamDecoder::useDecoder(eAudioDecoder *decoder)
{
    if (audioDecoder)
        delete audioDecoder;
    audioDecoder = decoder;
    audioDecoder->titleFound.connect(SigC::slot(*this, &StreamDecoder::titleFound));
}
