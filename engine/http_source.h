// The stream source of an internet radio station: an HTTP connection whose body is an ICY
// (SHOUTcast) stream, audio with in-band titles, and, when asked for, a new connection after
// every drop while what is buffered plays on.
#ifndef QUENLORA_ENGINE_HTTP_SOURCE_H
#define QUENLORA_ENGINE_HTTP_SOURCE_H

#include <ehttpconnection.h>
#include <etimer.h>
#include <sigc_compat.h>

#include "stream_source.h"

class HttpStreamSource : public StreamSource, public SigC::Object
{
    SourceListener *listener;
    eIOBuffer *audio;
    eString url;
    // The connection owns the stream's receiver and deletes it; it deletes itself once its
    // transfer has ended.
    eHTTPConnection *connection;
    int requestError;
    bool finished; // the player takes nothing more

    // Reconnection after a drop, when asked for (reconnectOnDrop).
    eString reconnectAddress; // empty: a drop ends the run
    bool streamReceived;      // a connection of this source has delivered the stream
    bool awaitingStream;      // dropped: the next connection's stream has not come yet
    int reconnectTries;       // tries since the last steady connection
    long long droppedAtMs;    // when the stream dropped (monotonic milliseconds)
    eTimer *reconnectTimer;
    // An answer other than 200 is no stream: its connection is ended from the main loop (its
    // body may never end), and the refusal reported, or tried again after a drop.
    eTimer *refusalTimer;
    eString refusalText;

    void request(const char *address);
    void streamingDone(int result);
    eString failureText(int result);
    eHTTPDataSource *createStreamSink(eHTTPConnection *connection);
    void refuseAnswer();
    void endRefusal();
    bool isDrop();
    void dropped(int result);
    void droppedBecause(const eString &reason);
    void scheduleReconnect();
    void reconnect();

    // In-process tests drive single steps of a run.
    friend class StreamDecoderProbe;

public:
    // A connection made by start to url.
    explicit HttpStreamSource(const char *url);
    // A connection made by someone else (the station lookup, which asked for it with
    // prepareRequest) that has answered with the stream: streamSink, once the source has
    // started, gives the receiver to return from its createDataSink.
    explicit HttpStreamSource(eHTTPConnection *answered);
    ~HttpStreamSource();

    eHTTPDataSource *streamSink();
    // From now on a drop of the stream (its end, a time-out, a broken transfer) is followed by
    // a new connection to address, again and again with growing waits.
    void reconnectOnDrop(const char *address);
    // Sets the headers a stream request carries.
    static void prepareRequest(eHTTPConnection *connection);

    void start(SourceListener *listener, eIOBuffer &audio);
    void setReading(bool reading);
    void setReceiveBatch(int bytes);
    void finish();
    void stop();
};

#endif
