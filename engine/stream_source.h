// A playback run is a stream source and a player. The source gets the stream's bytes (over
// HTTP with ICY framing and reconnection, or any other way) and hands the player audio bytes,
// with what it knows of their format, and the titles it finds; the player decodes, regulates
// and feeds the output. A new kind of source implements StreamSource and reports to its
// SourceListener; the player (StreamDecoder) is not touched.
#ifndef QUENLORA_ENGINE_STREAM_SOURCE_H
#define QUENLORA_ENGINE_STREAM_SOURCE_H

#include <eiobuffer.h>
#include <estring.h>

// What a source knows of the stream when it begins: its format hint and the station's words.
struct StreamHead {
    eString contentType; // as the server sent it; empty when none was given
    eString name;        // the station's name, when the source tells one
    eString genre;
};

// The player's side: what a source reports, always from the main loop.
class SourceListener
{
public:
    virtual ~SourceListener() {}
    // The source is asking for the stream.
    virtual void sourceConnecting() = 0;
    // The stream begins (again: after a drop); its audio bytes follow.
    virtual void streamBegins(const StreamHead &head, bool again) = 0;
    // Audio bytes have been appended to the buffer the player gave the source.
    virtual void audioArrived() = 0;
    // In-band metadata of the stream ("StreamTitle='...';StreamUrl='...';").
    virtual void metadataArrived(eString text) = 0;
    // The stream has dropped and the source is trying again (first: the first try since the
    // stream went), with the reason in words.
    virtual void streamDropped(const eString &reason, bool first) = 0;
    // The stream has come to its end; what was received plays out.
    virtual void streamEnded() = 0;
    // The stream could not be had, or failed for good: why, in words.
    virtual void streamFailed(const eString &reason) = 0;
    // The sound the stream gave since it last began, in milliseconds: a source that had a
    // steady stream tries again at once after a drop.
    virtual int soundSinceStreamBeganMs() = 0;
    // The sound decoded and not heard yet, in milliseconds (in the output buffer and the
    // device): a source that knows where in its audio a title begins shows it that much later.
    virtual int soundAheadMs() = 0;
};

class StreamSource
{
public:
    virtual ~StreamSource() {}
    // Starts getting the stream: audio bytes go into audio, reports to listener.
    virtual void start(SourceListener *listener, eIOBuffer &audio) = 0;
    // Reads on, or holds back while the player has enough (a held source is never timed out).
    virtual void setReading(bool reading) = 0;
    // The player wakes for at least this many bytes at a time (0: for every delivery).
    virtual void setReceiveBatch(int bytes) = 0;
    // The player takes nothing more: reading stops, and no later connection is made.
    virtual void finish() = 0;
    // The stream is let go at once (its server counts no listener); nothing more is reported.
    virtual void stop() = 0;
};

#endif
