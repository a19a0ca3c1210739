// One playback run of one stream: the HTTP request, the ICY sink, the audio decoder and the
// audio output, regulated so that none of them waits on another.
#ifndef QUENLORA_ENGINE_STREAM_DECODER_H
#define QUENLORA_ENGINE_STREAM_DECODER_H

#include <set>

#include <eaudiodecoder.h>
#include <eaudiooutput.h>
#include <ehttpconnection.h>
#include <eiobuffer.h>
#include <elock.h>
#include <emainloop.h>
#include <estring.h>
#include <etimer.h>
#include <sigc_compat.h>

#include "format_segments.h"

class PlaybackDisplay;

class StreamDecoder : public SigC::Object
{
public:
    // Playback states.
    enum { Starting, NoDevice, Buffering, Throttled, Playing, Finished };
    // The PCM the output buffer holds above which network reads stop.
    static const int outputHighWater = 262144;
    // The output buffer grows in steps of outputBlock, the input buffer in steps of inputChunk.
    // Steps well below the high-water mark keep the memory the buffer takes near what it holds:
    // in steps of the mark itself, a buffer that filled to it kept three such blocks resident.
    static const int outputBlock = 32768;
    static const int inputChunk = 8192;
    // The most PCM one device event takes from the output buffer.
    static const int writeSize = 65536;
    // The compressed bytes one decode call may consume.
    static const int decodeLimit = 16384;
    // The compressed bytes waiting for the decoder above which network reads stop: a decoder
    // takes no more while the sound of what it has is beyond what one call may make.
    static const int inputHighWater = 65536;
    // Once this much audio is ahead of the listener, the connection wakes the box for half a
    // second of stream at a time rather than for every packet; below half of it, for every one.
    static const int batchCushionMs = 1500;
    static const int batchStreamMs = 500;
    static const int largestReceiveBatch = 16384;
    // A connection that delivered this much sound before it dropped was a working one: the
    // next drop is tried again at once rather than after the last wait.
    static const int steadyStreamMs = 5000;
    // The most of a Content-Type the status line shows.
    static const unsigned maxShownTypeLength = 64;

private:
    int state;
    int highWaterMark;  // output bytes above which network reads are disabled
    int minBufferBytes; // output bytes to exceed before the device is started
    int requestError;
    PlaybackDisplay *dialog;
    eAudioDecoder *audioDecoder;
    eIOBuffer input;  // compressed bytes from the sink
    eIOBuffer output; // PCM for the device
    // The connection owns the stream's receiver and deletes it: the run keeps no pointer to
    // it, only what it told (the station's name and genre).
    eHTTPConnection *connection;
    eString icyName;
    eString icyGenre;
    eString statusText;
    eLock lock;
    eString streamTitle;
    eString streamUrl;
    // The unknown metadata pairs logged so far: a server repeats them in every block, and
    // each is logged once (up to maxLoggedTags of them).
    std::set<eString> loggedTags;
    enum { maxLoggedTags = 64 };
    eString streamType;        // the stream's Content-Type, as its server sent it
    AudioFormat dspFormat;     // what the device answered to its last set-up
    AudioFormat dspRequested;  // what that set-up asked for: a new one only when this changes
    FormatSegments segments;   // the formats of the PCM in output
    eAudioOutput *audioOutput; // null when the device could not be opened
    eString outputFailure;     // why, when it is not the box's device file
    char *writeBuffer;         // one device event's PCM, whole frames in one piece
    bool showingPlaying;       // the status line says "Playing..."
    // Compressed bytes decoded and the PCM they gave: the stream's rate in bytes per second
    // of sound, whatever the codec.
    long long compressedDecoded;
    long long pcmDecoded;
    int receiveBatch; // what the connection was last asked to wait for
    bool playedOut;   // "ok, everything played.." has been logged
    // The PCM at the front is of a new format, and the device plays out the old one's end
    // before it is set up again (a set-up drops what the device holds).
    bool awaitingFormatDrain;

    // Reconnection after a drop, when asked for (reconnectOnDrop).
    eString reconnectAddress; // empty: a drop ends the run
    bool streamReceived;      // a connection of this run has delivered the stream
    bool awaitingStream;      // dropped: the next connection's stream has not come yet
    int reconnectTries;       // tries since the last steady connection
    long long pcmAtStreamStart;
    long long droppedAtMs; // when the stream dropped (monotonic milliseconds)
    eTimer *reconnectTimer;
    // A decode call that stopped at the PCM one call may make goes on from the main loop, so
    // that the loop turns in between.
    eTimer *decodeTimer;
    // An answer other than 200 is no stream: its connection is ended from the main loop (its
    // body may never end), and the refusal reported, or tried again after a drop.
    eTimer *refusalTimer;
    eString refusalText;
    // A lost output ends the run from the main loop, outside the output's own signal.
    eTimer *outputLossTimer;
    eString outputLossText;

    void prepare(int minBufferBytes);
    void streamingDone(int result);
    eString failureText(int result);
    eHTTPDataSource *createStreamSink(eHTTPConnection *connection);
    void playOut();
    void endOfPlayback();

    bool isDrop(int result);
    void dropped(int result);
    void droppedBecause(const eString &reason);
    void refuseAnswer();
    void endRefusal();
    void scheduleReconnect();
    void reconnect();
    void newStreamArrived(eHTTPConnection *connection);
    int bufferedMs();

    void checkFlow(int flags);
    void adjustReceiveBatch();
    void decodeMoreHTTP();
    void outputReady(int what);
    void dspSync();
    void showNoOutput();
    void outputLost(const char *reason);
    void endForLostOutput();
    void outputDrained();
    void showPlaying();
    void showBuffering();

    void metaDataUpdated(eString text);
    void logUnknownTag(const eString &key, const eString &value);
    void titleFound(const char *title);
    void useDecoder(eAudioDecoder *decoder);
    void showUnsupported();
    void showNoSound();
    void showNowPlaying();

    // In-process tests drive single steps of a run.
    friend class StreamDecoderProbe;

public:
    // Plays the stream at url.
    StreamDecoder(const char *url, PlaybackDisplay *dialog, int minBufferBytes);
    // Plays the stream that answered on a connection made by someone else (the station lookup,
    // which asked for it with prepareRequest), from inside its createDataSink: the run takes the
    // connection over, and streamSink gives the receiver to return there.
    StreamDecoder(eHTTPConnection *answered, PlaybackDisplay *dialog, int minBufferBytes);
    virtual ~StreamDecoder();

    eHTTPDataSource *streamSink();
    // From now on a drop of the stream (its end, a time-out, a broken transfer) is followed by
    // a new connection to address, again and again with growing waits, while what is
    // buffered plays on.
    void reconnectOnDrop(const char *address);
    // Sets the headers a stream request carries.
    static void prepareRequest(eHTTPConnection *connection);
};

#endif
