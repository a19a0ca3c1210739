#include "http_source.h"

#include <time.h>

#include <edebug.h>
#include <emainloop.h>
#include <gettext.h>

#include "icy_stream.h"
#include "reconnect_waits.h"
#include "transfer_errors.h"

namespace
{
// A connection that delivered this much sound before it dropped was a working one: the next
// drop is tried again at once rather than after the last wait.
const int steadyStreamMs = 5000;

long long monotonicMs()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}
} // namespace

HttpStreamSource::HttpStreamSource(const char *url)
    : listener(0), audio(0), url(url), connection(0), requestError(0), finished(false),
      streamReceived(false), awaitingStream(false), reconnectTries(0), droppedAtMs(0),
      reconnectTimer(0), refusalTimer(new eTimer(eApp))
{
    refusalTimer->timeout.connect(SigC::slot(*this, &HttpStreamSource::endRefusal));
}

HttpStreamSource::HttpStreamSource(eHTTPConnection *answered)
    : listener(0), audio(0), connection(answered), requestError(0), finished(false),
      streamReceived(false), awaitingStream(false), reconnectTries(0), droppedAtMs(0),
      reconnectTimer(0), refusalTimer(new eTimer(eApp))
{
    refusalTimer->timeout.connect(SigC::slot(*this, &HttpStreamSource::endRefusal));
}

HttpStreamSource::~HttpStreamSource()
{
    if (reconnectTimer)
        delete reconnectTimer;
    delete refusalTimer;
    if (connection)
        delete connection;
}

void HttpStreamSource::prepareRequest(eHTTPConnection *connection)
{
    connection->requestHeaders["User-Agent"] = "Quenlora-mp3/1.0.0";
    connection->requestHeaders["Icy-MetaData"] = "1";
}

void HttpStreamSource::start(SourceListener *listener, eIOBuffer &audio)
{
    this->listener = listener;
    this->audio = &audio;
    if (connection) {
        // Answered already: its receiver is asked for through streamSink.
        connection->transferDone.connect(SigC::slot(*this, &HttpStreamSource::streamingDone));
        listener->sourceConnecting();
        return;
    }
    request(url.c_str());
    if (connection)
        listener->sourceConnecting();
}

// A new connection to address; a failure to make one is the transfer's end.
void HttpStreamSource::request(const char *address)
{
    requestError = 0;
    connection = eHTTPConnection::doRequest(address, eApp, &requestError);
    if (!connection) {
        streamingDone(requestError);
        return;
    }
    connection->transferDone.connect(SigC::slot(*this, &HttpStreamSource::streamingDone));
    connection->createDataSink.connect(SigC::slot(*this, &HttpStreamSource::createStreamSink));
    prepareRequest(connection);
    connection->start();
}

eHTTPDataSource *HttpStreamSource::streamSink()
{
    return createStreamSink(connection);
}

void HttpStreamSource::setReading(bool reading)
{
    if (!connection)
        return;
    if (reading)
        connection->enableRead();
    else
        connection->disableRead();
}

void HttpStreamSource::setReceiveBatch(int bytes)
{
    if (connection)
        connection->setReceiveBatch(bytes);
}

void HttpStreamSource::finish()
{
    finished = true;
    setReading(false);
}

void HttpStreamSource::stop()
{
    finished = true;
    reconnectAddress = "";
    if (reconnectTimer)
        reconnectTimer->stop();
    refusalTimer->stop();
    if (connection) {
        eHTTPConnection *stream = connection;
        connection = 0;
        delete stream;
    }
}

void HttpStreamSource::streamingDone(int result)
{
    refusalTimer->stop(); // a refusal whose body has ended is reported as any end is
    if (isDrop()) {
        dropped(result);
        return;
    }
    if (!result && connection && connection->statusCode == 200) {
        connection = 0;
        listener->streamEnded();
        return;
    }
    const eString text = failureText(result);
    connection = 0;
    listener->streamFailed(text);
}

// A transfer's end that is no stream, in words.
eString HttpStreamSource::failureText(int result)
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

eHTTPDataSource *HttpStreamSource::createStreamSink(eHTTPConnection *connection)
{
    if (connection->statusCode != 200) {
        refuseAnswer();
        return 0;
    }
    const bool again = streamReceived;
    if (again) {
        eDebug("reconnected in %lld ms (try %d)", monotonicMs() - droppedAtMs, reconnectTries);
        awaitingStream = false;
    }
    eDebug("creating the stream sink");
    StreamHead head;
    std::map<eString, eString>::iterator type = connection->responseHeaders.find("content-type");
    if (type != connection->responseHeaders.end())
        head.contentType = type->second;
    scHTTPStream *sink = new scHTTPStream(connection, *audio);
    sink->dataArrived.connect(SigC::slot(*listener, &SourceListener::audioArrived));
    sink->metaDataArrived.connect(SigC::slot(*listener, &SourceListener::metadataArrived));
    head.name = sink->icyName;
    head.genre = sink->icyGenre;
    streamReceived = true;
    listener->streamBegins(head, again);
    return sink;
}

// An answer of another status than 200: its body (an error page, or a server's endless
// filler) is not read as sound.
void HttpStreamSource::refuseAnswer()
{
    refusalText = failureText(0);
    if (streamReceived)
        eDebug("reconnection answered %d (%s)", connection->statusCode,
               connection->reasonText.c_str());
    else
        eDebug("the stream was refused: %s", refusalText.c_str());
    refusalTimer->start(0, true);
}

void HttpStreamSource::endRefusal()
{
    eHTTPConnection *refused = connection;
    if (!refused)
        return;
    connection = 0;
    delete refused;
    if (!reconnectAddress.empty() && streamReceived && !finished) {
        droppedBecause(refusalText);
        return;
    }
    listener->streamFailed(refusalText);
}

void HttpStreamSource::reconnectOnDrop(const char *address)
{
    reconnectAddress = address;
    if (!reconnectTimer) {
        reconnectTimer = new eTimer(eApp);
        reconnectTimer->timeout.connect(SigC::slot(*this, &HttpStreamSource::reconnect));
    }
}

// Once a stream has come, any end of a connection is a drop: the server's close (a live
// stream has no end), a time-out, a broken transfer, and a refusal of a later try. A player
// whose decoder has ended is not helped by another connection.
bool HttpStreamSource::isDrop()
{
    return !reconnectAddress.empty() && streamReceived && !finished;
}

void HttpStreamSource::dropped(int result)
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

void HttpStreamSource::droppedBecause(const eString &reason)
{
    const bool first = !awaitingStream;
    if (first) {
        droppedAtMs = monotonicMs();
        // A connection that played a while was a good one: its loss is tried again at once.
        if (listener->soundSinceStreamBeganMs() >= steadyStreamMs)
            reconnectTries = 0;
        awaitingStream = true;
    }
    listener->streamDropped(reason, first);
    scheduleReconnect();
}

void HttpStreamSource::scheduleReconnect()
{
    const int wait = reconnectWaitSeconds(reconnectTries);
    if (wait)
        eDebug("next try in %d s", wait);
    reconnectTimer->start(wait * 1000, true);
}

void HttpStreamSource::reconnect()
{
    ++reconnectTries;
    eDebug("reconnecting to %s (try %d)", reconnectAddress.c_str(), reconnectTries);
    request(reconnectAddress.c_str());
}
